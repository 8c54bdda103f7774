// Case folding, compares, the last error, counters and the reset of all state.
#include "win32/internal.h"

namespace win32::detail {

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
test::Counters counters;
} // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldLower(a[i]) != FoldLower(b[i])) return false;
    return true;
}

bool ListingLess(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(FoldUpper(a[i]));
        auto y = static_cast<unsigned char>(FoldUpper(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

bool WildcardMatch(std::string_view pattern, std::string_view text) {
    size_t p = 0, t = 0;
    size_t starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() &&
            (pattern[p] == '?' || FoldLower(pattern[p]) == FoldLower(text[t]))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (starP != std::string_view::npos) {
            // Let the last '*' take one more character and try again.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

test::Counters& MutableCounters() { return counters; }

} // namespace win32::detail

using namespace win32::detail;

extern "C" {

DWORD WINAPI GetLastError(void) { return lastError; }
void WINAPI SetLastError(DWORD code) { lastError = code; }

// Folds to lower case, as the C run-time does, so that the order of '_' and
// the letters is the run-time's.
int _strnicmp(const char* a, const char* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        int x = static_cast<unsigned char>(FoldLower(a[i]));
        int y = static_cast<unsigned char>(FoldLower(b[i]));
        if (x != y) return x - y;
        if (x == 0) return 0;
    }
    return 0;
}

int _stricmp(const char* a, const char* b) { return _strnicmp(a, b, static_cast<size_t>(-1)); }

} // extern "C"

namespace win32::test {

void Reset() {
    ResetFileSystem();
    ResetFind();
    ResetRegistry();
    ResetModules();
    ResetDialog();
    MutableCounters() = Counters{};
}

Counters Calls() { return MutableCounters(); }

} // namespace win32::test
