// The network, trust and hashing functions, bound on first call (see
// base/win32/lazy_import.h): none is needed before the wizard's first frame,
// and loading their DLLs at start-up cost it some 40 ms.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <bcrypt.h>
#include <softpub.h>
#include <wincrypt.h>
#include <winhttp.h>
#include <wintrust.h>

#include "base/win32/lazy_import.h"

// Each line below defines the function's import slot, a first-call thunk and a stub. The number is
// the argument bytes on 32-bit, with every argument rounded up to 4: WinHttpAddRequestHeaders'
// handle, string pointer and two DWORDs give 16, and htons' one u_short still counts (2 + 3) / 4 *
// 4 = 4. A wrong count fails the static_assert on 32-bit builds and is ignored on 64-bit ones. The
// first call to WSAGetLastError still reads the error from before its DLL was loaded, because
// ResolveLazyImport saves and restores the thread's last error.
VARNO_LAZY_IMPORT(L"winhttp.dll", WinHttpAddRequestHeaders, 16)
VARNO_LAZY_IMPORT(L"winhttp.dll", WinHttpCloseHandle, 4)
VARNO_LAZY_IMPORT(L"winhttp.dll", WinHttpConnect, 16)
VARNO_LAZY_IMPORT(L"winhttp.dll", WinHttpOpen, 20)
VARNO_LAZY_IMPORT(L"winhttp.dll", WinHttpOpenRequest, 28)
VARNO_LAZY_IMPORT(L"winhttp.dll", WinHttpQueryDataAvailable, 8)
VARNO_LAZY_IMPORT(L"winhttp.dll", WinHttpQueryHeaders, 24)
VARNO_LAZY_IMPORT(L"winhttp.dll", WinHttpReadData, 16)
VARNO_LAZY_IMPORT(L"winhttp.dll", WinHttpReceiveResponse, 8)
VARNO_LAZY_IMPORT(L"winhttp.dll", WinHttpSendRequest, 28)
VARNO_LAZY_IMPORT(L"winhttp.dll", WinHttpSetTimeouts, 20)

VARNO_LAZY_IMPORT(L"ws2_32.dll", FreeAddrInfoW, 4)
VARNO_LAZY_IMPORT(L"ws2_32.dll", GetAddrInfoW, 16)
VARNO_LAZY_IMPORT(L"ws2_32.dll", WSACleanup, 0)
VARNO_LAZY_IMPORT(L"ws2_32.dll", WSAGetLastError, 0)
VARNO_LAZY_IMPORT(L"ws2_32.dll", WSAStartup, 8)
VARNO_LAZY_IMPORT(L"ws2_32.dll", closesocket, 4)
VARNO_LAZY_IMPORT(L"ws2_32.dll", connect, 12)
VARNO_LAZY_IMPORT(L"ws2_32.dll", gethostbyname, 4)
VARNO_LAZY_IMPORT(L"ws2_32.dll", htons, 4)
VARNO_LAZY_IMPORT(L"ws2_32.dll", inet_addr, 4)
VARNO_LAZY_IMPORT(L"ws2_32.dll", ioctlsocket, 12)
VARNO_LAZY_IMPORT(L"ws2_32.dll", recv, 16)
VARNO_LAZY_IMPORT(L"ws2_32.dll", select, 20)
VARNO_LAZY_IMPORT(L"ws2_32.dll", send, 16)
VARNO_LAZY_IMPORT(L"ws2_32.dll", setsockopt, 20)
VARNO_LAZY_IMPORT(L"ws2_32.dll", socket, 12)

VARNO_LAZY_IMPORT(L"wintrust.dll", WinVerifyTrust, 12)
VARNO_LAZY_IMPORT(L"wintrust.dll", WTHelperGetProvSignerFromChain, 16)
VARNO_LAZY_IMPORT(L"wintrust.dll", WTHelperProvDataFromStateData, 4)
VARNO_LAZY_IMPORT(L"crypt32.dll", CertGetNameStringW, 24)

VARNO_LAZY_IMPORT(L"bcrypt.dll", BCryptCloseAlgorithmProvider, 8)
VARNO_LAZY_IMPORT(L"bcrypt.dll", BCryptCreateHash, 28)
VARNO_LAZY_IMPORT(L"bcrypt.dll", BCryptDestroyHash, 4)
VARNO_LAZY_IMPORT(L"bcrypt.dll", BCryptFinishHash, 16)
VARNO_LAZY_IMPORT(L"bcrypt.dll", BCryptHashData, 16)
VARNO_LAZY_IMPORT(L"bcrypt.dll", BCryptOpenAlgorithmProvider, 16)
