// INI files with the Windows buffer rules. The file is parsed anew on every
// call, as Windows rereads it, so a test may rewrite it between calls.
#include "win32/internal.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace win32::detail {

namespace {

struct IniSection {
    std::string name;
    std::vector<std::string> lines; // trimmed, empty lines left out
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}

std::optional<std::vector<IniSection>> ReadIni(LPCSTR fileName) {
    if (!fileName) return std::nullopt;
    std::string native = win32::NativePath(fileName);
    if (native.empty() || NativeIsDirectory(native)) return std::nullopt;
    std::ifstream in(native, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);

    std::vector<IniSection> sections;
    std::istringstream lines(text);
    std::string raw;
    while (std::getline(lines, raw)) {
        std::string line = Trim(raw);
        if (line.empty()) continue;
        if (line[0] == '[') {
            // The name between the brackets as written: a section "[ B]" is
            // the section " B".
            size_t close = line.find(']');
            sections.push_back(
                {line.substr(1, close == std::string::npos ? std::string::npos : close - 1), {}});
        } else if (!sections.empty()) {
            sections.back().lines.push_back(line);
        }
    }
    return sections;
}

// The first section of that name: a repeated section is never read.
const IniSection* FindSection(const std::vector<IniSection>& sections, std::string_view name) {
    for (const auto& s : sections)
        if (EqualNoCase(s.name, name)) return &s;
    return nullptr;
}

bool IsEntry(const std::string& line) {
    return line[0] != ';' && line.find('=') != std::string::npos;
}

std::string KeyOf(const std::string& line) { return Trim(line.substr(0, line.find('='))); }

std::string ValueOf(const std::string& line) {
    std::string v = Trim(line.substr(line.find('=') + 1));
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
        v = v.substr(1, v.size() - 2);
    return v;
}

DWORD CopyText(const std::string& text, LPSTR buffer, DWORD size) {
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

// "a\0b\0\0". When it does not fit, it is cut, still ends with two zeros, and
// the result is size - 2.
DWORD CopyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
    std::string all;
    for (const auto& s : items) {
        all += s;
        all += '\0';
    }
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    if (all.size() + 1 <= size) {
        std::memcpy(buffer, all.data(), all.size());
        buffer[all.size()] = '\0';
        if (all.empty()) buffer[1] = '\0';
        return static_cast<DWORD>(all.size());
    }
    std::memcpy(buffer, all.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

std::string DefaultOf(LPCSTR text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

} // namespace

} // namespace win32::detail

using namespace win32::detail;

extern "C" {

DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer,
                                      DWORD size, LPCSTR fileName) {
    ++MutableCounters().getPrivateProfileString;
    if (!buffer || size == 0) return 0;
    auto ini = ReadIni(fileName);
    if (!section || !key) {
        // The names of all sections, or of all keys of one section.
        std::vector<std::string> names;
        if (ini && !section) {
            for (const auto& s : *ini)
                if (FindSection(*ini, s.name) == &s) names.push_back(s.name);
        } else if (ini) {
            if (const IniSection* s = FindSection(*ini, section))
                for (const auto& line : s->lines)
                    if (IsEntry(line)) names.push_back(KeyOf(line));
        }
        return CopyList(names, buffer, size);
    }
    if (ini)
        if (const IniSection* s = FindSection(*ini, section))
            for (const auto& line : s->lines)
                if (IsEntry(line) && EqualNoCase(KeyOf(line), key))
                    return CopyText(ValueOf(line), buffer, size);
    return CopyText(DefaultOf(defaultText), buffer, size);
}

DWORD WINAPI GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName) {
    ++MutableCounters().getPrivateProfileSection;
    if (!buffer || size == 0) return 0;
    auto ini = ReadIni(fileName);
    const IniSection* s = ini && section ? FindSection(*ini, section) : nullptr;
    // Every line, comments and lines without '=' included: the reader's own
    // filtering must cope with them.
    return CopyList(s ? s->lines : std::vector<std::string>{}, buffer, size);
}

} // extern "C"
