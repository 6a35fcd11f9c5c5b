#include "base/win32/lazy_import.h"

#include <cstdlib>
#include <string>

namespace base {

namespace {

HMODULE LoadSystemLibrary(const wchar_t* dll) {
  // By name, so that the program's manifest still redirects common controls
  // to version 6; searched in the system folder only.
  if (HMODULE module = ::LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return module;
  if (::GetLastError() != ERROR_INVALID_PARAMETER) return nullptr;
  // A Windows 7 without the search-path update knows no such flag: name the
  // system folder outright rather than search the program's own.
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, length) + L"\\" + dll;
  return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

void* ResolveLazyImport(const wchar_t* dll, const char* function, void** slot) {
  // The caller's last error is kept: a first call of WSAGetLastError or
  // GetLastError's peers must read what came before, not the loading's.
  const DWORD last_error = ::GetLastError();
  HMODULE module = LoadSystemLibrary(dll);
  void* address = module ? reinterpret_cast<void*>(::GetProcAddress(module, function)) : nullptr;
  if (!address) {
    ::OutputDebugStringA("lazy import: a system function is missing");
    std::abort();
  }
  ::InterlockedExchangePointer(slot, address);
  ::SetLastError(last_error);
  return address;
}

}  // namespace base
