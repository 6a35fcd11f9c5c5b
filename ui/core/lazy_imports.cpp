// System functions the first frame does not need, bound on first call
// (see base/win32/lazy_import.h).
#include <windows.h>

#include <commctrl.h>

#include "base/win32/lazy_import.h"

VARNO_LAZY_IMPORT(L"comctl32.dll", InitCommonControls, 0)
