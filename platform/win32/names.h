// The project's own names beside the Windows functions, on Linux (with the
// stand-in) and on Windows alike.
#pragma once

#include <string>

namespace win32 {

// The native path of a Windows path, for handing a host path to the C++
// standard library. The empty text when the path cannot be mapped (an
// unmapped drive, a network path). On Windows a Windows path is native.
#ifdef _WIN32
inline std::string NativePath(const std::string& windowsPath) { return windowsPath; }
#else
std::string NativePath(const std::string& windowsPath);
#endif

// A loadable module's string resources on Linux: the module exports an array
// of these under the name StringTableSymbol, ended by an entry whose text is
// null, and LoadLibraryA reads it for LoadStringA. On Windows the strings are
// the module's resources.
struct StringResource {
    unsigned id;
    const char* text;
};
inline constexpr char StringTableSymbol[] = "Win32StringTable";

// GetProcAddress's result as the function type the caller knows it has.
// FARPROC is a function type of its own on Windows; the detour through the
// type without parameters and result tells the compiler the cast is meant.
template <class F, class P> F ProcAddress(P address) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(address));
}

} // namespace win32
