// Binding a system DLL's function on its first call instead of at load.
//
// The loader maps and initialises every imported DLL, and all the DLLs those
// import, before the program's first instruction runs; for DLLs the first
// window does not need (networking, trust, common controls) that was most
// of the time from the process's start to its first frame. A library lists
// such functions once, in a source of its own:
//
//   VARNO_LAZY_IMPORT(L"wininet.dll", InternetOpenW, 20)
//
// which defines the import slot the compiler's calls already go through
// (the "__imp_" symbol of a dllimport function), set at first to a thunk,
// and the stub that headers without dllimport call, a jump through it.
// The first call loads the DLL from the system folder only, stores the real
// address in the slot and forwards the call; later calls go straight to the
// DLL. The last argument is the 32-bit stack size of the arguments, part of
// the slot's name there, and checked against the declaration.
//
// A function listed here must be listed nowhere else (the slot is defined
// once); code calling it needs nothing of this header. A target linking the
// DLL's import library itself must name it after the library that lists the
// function, or the import library's copy of the slot comes first and the
// two collide.
//
// Threads: any thread may make the first call. The slot is one aligned
// pointer, written with an interlocked exchange and read by the callers'
// indirect call; two first calls at once both resolve, to the same address.
#ifndef BASE_WIN32_LAZY_IMPORT_H_
#define BASE_WIN32_LAZY_IMPORT_H_

#include <windows.h>

namespace base {

// The function's address, also stored in *slot. A DLL or function that is
// missing ends the process: these are the system's own, and a call through
// a null slot could not go on either.
void* ResolveLazyImport(const wchar_t* dll, const char* function, void** slot);

template <typename Fn, typename Tag>
struct LazyImportThunk;

template <typename R, typename... Args, typename Tag>
struct LazyImportThunk<R(WINAPI*)(Args...), Tag> {
  static R WINAPI Call(Args... args) {
    using Fn = R(WINAPI*)(Args...);
    auto function =
        reinterpret_cast<Fn>(ResolveLazyImport(Tag::kDll, Tag::kFunction, reinterpret_cast<void**>(Tag::Slot())));
    return function(args...);
  }
};

template <typename R, typename... Args>
constexpr int StackArgumentBytes(R(WINAPI*)(Args...)) {
  return (0 + ... + static_cast<int>((sizeof(Args) + 3) / 4 * 4));
}

}  // namespace base

#ifdef _WIN64
#define VARNO_IMPORT_SLOT_NAME(function, bytes) "__imp_" #function
#define VARNO_IMPORT_STUB_NAME(function, bytes) #function
#define VARNO_IMPORT_STUB_JUMP(function, bytes) "jmp *" VARNO_IMPORT_SLOT_NAME(function, bytes) "(%rip)"
#else
#define VARNO_IMPORT_SLOT_NAME(function, bytes) "__imp__" #function "@" #bytes
#define VARNO_IMPORT_STUB_NAME(function, bytes) "_" #function "@" #bytes
#define VARNO_IMPORT_STUB_JUMP(function, bytes) "jmp *" VARNO_IMPORT_SLOT_NAME(function, bytes)
#endif

#define VARNO_LAZY_IMPORT(dll, function, bytes)                                                                 \
  extern "C" decltype(&::function) varno_lazy_slot_##function __asm__(VARNO_IMPORT_SLOT_NAME(function, bytes)); \
  namespace {                                                                                                   \
  struct LazyImportTag_##function {                                                                             \
    static constexpr const wchar_t* kDll = dll;                                                                 \
    static constexpr const char* kFunction = #function;                                                         \
    static decltype(&::function)* Slot() { return &varno_lazy_slot_##function; }                                \
  };                                                                                                            \
  }                                                                                                             \
  static_assert(sizeof(void*) == 8 ||                                                                           \
                    base::StackArgumentBytes(static_cast<decltype(&::function)>(nullptr)) == (bytes),           \
                #function ": the argument bytes do not match its declaration");                                 \
  decltype(&::function) varno_lazy_slot_##function =                                                           \
      &base::LazyImportThunk<decltype(&::function), LazyImportTag_##function>::Call;                           \
  __asm__(".section .text$varno_lazy_" #function ",\"x\"\n"                                                  \
          ".globl " VARNO_IMPORT_STUB_NAME(function, bytes) "\n" VARNO_IMPORT_STUB_NAME(function, bytes) ":\n" \
          VARNO_IMPORT_STUB_JUMP(function, bytes) "\n"                                                          \
          ".text\n");

#endif  // BASE_WIN32_LAZY_IMPORT_H_
