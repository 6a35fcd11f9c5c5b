#include "base/win32/lazy_import.h"

#include <windows.h>

#include <thread>
#include <vector>

#include "gtest/gtest.h"

// Nothing else in this test program calls into version.dll.
VARNO_LAZY_IMPORT(L"version.dll", GetFileVersionInfoSizeW, 8)

namespace {

HMODULE ModuleAt(const void* address) {
  HMODULE module = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(address), &module);
  return module;
}

}  // namespace

// The slot starts at the program's own thunk; first calls racing on several
// threads all reach the DLL and agree; afterwards the slot holds the DLL's
// own function, the one GetProcAddress names.
TEST(LazyImportTest, FirstCallsFromManyThreadsBindTheSlotToTheSystemFunction) {
  const HMODULE self = ::GetModuleHandleW(nullptr);
  ASSERT_EQ(self, ModuleAt(reinterpret_cast<const void*>(varno_lazy_slot_GetFileVersionInfoSizeW)));

  wchar_t kernel32[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(kernel32, MAX_PATH);
  ASSERT_GT(length, 0u);
  wcscpy_s(kernel32 + length, MAX_PATH - length, L"\\kernel32.dll");

  std::vector<DWORD> sizes(8, 0);
  std::vector<std::thread> threads;
  for (DWORD& size : sizes) threads.emplace_back([&size, &kernel32] {
    DWORD handle = 0;
    size = ::GetFileVersionInfoSizeW(kernel32, &handle);
  });
  for (std::thread& thread : threads) thread.join();

  const HMODULE version = ::GetModuleHandleW(L"version.dll");
  ASSERT_NE(nullptr, version);
  auto direct = reinterpret_cast<decltype(&::GetFileVersionInfoSizeW)>(
      reinterpret_cast<void*>(::GetProcAddress(version, "GetFileVersionInfoSizeW")));
  ASSERT_NE(nullptr, direct);
  EXPECT_EQ(direct, varno_lazy_slot_GetFileVersionInfoSizeW);
  DWORD handle = 0;
  const DWORD expected = direct(kernel32, &handle);
  EXPECT_GT(expected, 0u);
  for (DWORD size : sizes) EXPECT_EQ(expected, size);
  // Later calls go through the bound slot.
  EXPECT_EQ(expected, ::GetFileVersionInfoSizeW(kernel32, &handle));
}
