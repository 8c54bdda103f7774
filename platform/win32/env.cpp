// %NAME% expansion from the process environment. Windows names are
// case-insensitive, so a name missing in its exact case is looked up without.
#include "win32/internal.h"

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace win32::detail {

namespace {

std::optional<std::string> Variable(const std::string& name) {
    if (const char* v = std::getenv(name.c_str())) return std::string(v);
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq && EqualNoCase(std::string_view(*e, eq - *e), name)) return std::string(eq + 1);
    }
    return std::nullopt;
}

} // namespace

} // namespace win32::detail

using namespace win32::detail;

extern "C" {

DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size) {
    ++MutableCounters().expandEnvironmentStrings;
    if (!source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string_view s = source;
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        size_t open = s.find('%', i);
        size_t close = open == std::string_view::npos ? open : s.find('%', open + 1);
        if (close == std::string_view::npos) {
            out += s.substr(i);
            break;
        }
        out += s.substr(i, open - i);
        std::string name(s.substr(open + 1, close - open - 1));
        auto value = name.empty() ? std::nullopt : Variable(name);
        // An unknown name is copied with both '%'.
        out += value ? *value : std::string(s.substr(open, close - open + 1));
        i = close + 1;
    }
    DWORD needed = static_cast<DWORD>(out.size() + 1);
    // Too small a buffer is left untouched; the caller asks again with the size.
    if (destination && needed <= size) std::memcpy(destination, out.c_str(), needed);
    return needed;
}

} // extern "C"
