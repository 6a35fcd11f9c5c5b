// System functions the first frame does not need, bound on first call (see
// base/win32/lazy_import.h).
#include <windows.h>

#include <nb30.h>
#include <oleauto.h>

#include "base/win32/lazy_import.h"

VARNO_LAZY_IMPORT(L"netapi32.dll", Netbios, 4)
VARNO_LAZY_IMPORT(L"version.dll", GetFileVersionInfoSizeW, 8)
VARNO_LAZY_IMPORT(L"version.dll", GetFileVersionInfoW, 16)
VARNO_LAZY_IMPORT(L"version.dll", VerQueryValueA, 16)
VARNO_LAZY_IMPORT(L"oleaut32.dll", SysAllocStringLen, 8)
VARNO_LAZY_IMPORT(L"oleaut32.dll", SysFreeString, 4)
VARNO_LAZY_IMPORT(L"oleaut32.dll", SysStringLen, 4)
VARNO_LAZY_IMPORT(L"oleaut32.dll", VariantInit, 4)
