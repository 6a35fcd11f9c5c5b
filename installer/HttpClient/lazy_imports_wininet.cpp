// WinINet's functions, bound on first call (see base/win32/lazy_import.h);
// apart from the others because its header and WinHTTP's clash.
#include <windows.h>

#include <wininet.h>

#include "base/win32/lazy_import.h"

VARNO_LAZY_IMPORT(L"wininet.dll", HttpAddRequestHeadersA, 16)
VARNO_LAZY_IMPORT(L"wininet.dll", HttpOpenRequestW, 32)
VARNO_LAZY_IMPORT(L"wininet.dll", HttpQueryInfoA, 20)
VARNO_LAZY_IMPORT(L"wininet.dll", HttpQueryInfoW, 20)
VARNO_LAZY_IMPORT(L"wininet.dll", HttpSendRequestW, 20)
VARNO_LAZY_IMPORT(L"wininet.dll", InternetCloseHandle, 4)
VARNO_LAZY_IMPORT(L"wininet.dll", InternetConnectW, 32)
VARNO_LAZY_IMPORT(L"wininet.dll", InternetOpenW, 20)
VARNO_LAZY_IMPORT(L"wininet.dll", InternetQueryOptionW, 16)
VARNO_LAZY_IMPORT(L"wininet.dll", InternetReadFile, 16)
VARNO_LAZY_IMPORT(L"wininet.dll", InternetSetOptionW, 16)
