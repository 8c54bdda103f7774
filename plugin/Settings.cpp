// The settings readers. The platform's INI functions do the file work; the
// parsing here never depends on the process locale, since the host may run
// with a decimal comma.
#include "plugin/Settings.h"

#include "win32/windows.h"

#include <charconv>
#include <cstring>
#include <vector>

namespace {

// A longer value is cut to its first 1023 characters, the last place being the terminator's.
constexpr DWORD IniBufferSize = 1024;
constexpr DWORD SectionBufferStart = 2048;

// A fixed ASCII set, because isspace depends on the locale and is undefined for a negative char
// other than EOF.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The raw value, or none when the platform answered with an empty text.
bool ReadRaw(const char* section, const char* key, const std::string& defaultText,
             const std::string& path, std::string& out) {
    char buffer[IniBufferSize];
    // A missing key or file gives defaultText back, so 0 means that the text itself was empty; the
    // callers then return their own default.
    DWORD n = GetPrivateProfileStringA(section, key, defaultText.c_str(), buffer, IniBufferSize,
                                       path.c_str());
    if (n == 0) return false;
    out.assign(buffer, std::min<DWORD>(n, IniBufferSize - 1));
    return true;
}

} // namespace

char FoldLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string FoldLower(std::string text) {
    for (char& c : text)
        c = FoldLower(c);
    return text;
}

// Works in place and returns its argument, so calls can be nested; text of spaces alone becomes
// empty.
std::string& TrimSpaces(std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsSpace(text[begin]))
        ++begin;
    while (end > begin && IsSpace(text[end - 1]))
        --end;
    text = text.substr(begin, end - begin);
    return text;
}

// A null ip or an overlong path gives "", which FileExists rejects, so the importer's numeric and
// boolean settings take their defaults.
std::string SettingsFilePath(Interface* ip) {
    if (!ip) return "";
    const TCHAR* dir = ip->GetDir(9);
    return CombinePath(dir ? dir : "", SettingsFileName);
}

// An empty value counts as a missing one: Key= with nothing after it still gives defaultValue.
std::string ReadIniString(const char* section, const char* key, const std::string& defaultValue,
                          const std::string& path) {
    std::string value;
    return ReadRaw(section, key, defaultValue, path, value) ? value : defaultValue;
}

// Digits are tried before words, and only the leading run counts: "007" and "-2x" are true, "0.5"
// is false because the run ends at the point. " Yes " is true, while "+" or "maybe" gives
// defaultValue.
bool ParseBool(const std::string& text, bool defaultValue) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    size_t digits = i;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) ++digits;
    if (digits < text.size() && IsDigit(text[digits])) {
        // A number: 0 is false and any other (1 above all) true; what follows it is ignored.
        for (; digits < text.size() && IsDigit(text[digits]); ++digits)
            if (text[digits] != '0') return true;
        return false;
    }
    std::string word = text;
    word = FoldLower(TrimSpaces(word));
    if (word == "true" || word == "yes" || word == "on") return true;
    if (word == "false" || word == "no" || word == "off") return false;
    return defaultValue;
}

// The number is rebuilt rather than parsed from text directly, since from_chars takes neither
// leading spaces nor a plus sign: " +1.5e3x" is collected as "1.5e3" and gives 1500.
float ParseFloat(const std::string& text, float defaultValue) {
    // Only the plain decimal form: sign, digits, point, digits, exponent. The
    // longest such prefix is the number; the rest of the text is ignored.
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    std::string number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') number += '-';
        ++i;
    }
    // Counts digits on both sides of the point, so ".5" and "5." are numbers while "." and "-"
    // give defaultValue.
    size_t mantissaDigits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++mantissaDigits)
        number += text[i];
    if (i < text.size() && text[i] == '.') {
        number += text[i++];
        for (; i < text.size() && IsDigit(text[i]); ++i, ++mantissaDigits)
            number += text[i];
    }
    if (mantissaDigits == 0) return defaultValue;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        // Held apart until a digit follows, so that "2em" or "2e+" still reads as 2.
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
        if (j < text.size() && IsDigit(text[j])) {
            for (; j < text.size() && IsDigit(text[j]); ++j)
                exponent += text[j];
            number += exponent;
        }
    }
    float value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                        std::chars_format::general);
    (void)end;
    // Out of a float's range: no usable number.
    return error == std::errc() ? value : defaultValue;
}

// Six significant digits keep the text short: 131.9f is written "131.9". Like from_chars, to_chars
// ignores the locale, so ParseFloat can read the result back under a decimal comma.
std::string FormatFloat(float value) {
    char buffer[64];
    auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

bool ReadIniBool(const char* section, const char* key, bool defaultValue, const std::string& path) {
    std::string value;
    // The default travels as text, so a missing key comes back as "1" or "0" and passes through
    // ParseBool like a stored value.
    if (!ReadRaw(section, key, defaultValue ? "1" : "0", path, value)) return defaultValue;
    return ParseBool(value, defaultValue);
}

float ReadIniFloat(const char* section, const char* key, float defaultValue,
                   const std::string& path) {
    std::string value;
    if (!ReadRaw(section, key, FormatFloat(defaultValue), path, value)) return defaultValue;
    return ParseFloat(value, defaultValue);
}

// The platform returns the section as NUL-terminated lines with one more NUL at the end. A missing
// section gives 0 characters and so an empty map.
std::map<std::string, std::string> ReadIniSection(const char* section, const std::string& path) {
    std::vector<char> buffer(SectionBufferStart);
    DWORD n = 0;
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        n = GetPrivateProfileSectionA(section, buffer.data(), size, path.c_str());
        // A full buffer comes back as size - 2: the section may be longer.
        if (n != size - 2) break;
        // Doubled and read again from the start: 2046 characters in a buffer of 2048 lead to a
        // second try with 4096.
        buffer.assign(buffer.size() * 2, '\0');
    }
    std::map<std::string, std::string> result;
    const char* p = buffer.data();
    const char* end = buffer.data() + std::min<size_t>(n, buffer.size());
    while (p < end && *p) {
        const size_t length = strnlen(p, static_cast<size_t>(end - p));
        std::string line(p, length);
        p += length + 1;
        TrimSpaces(line);
        if (line.empty() || line[0] == ';') continue;
        // Split at the first equals sign, so "a=b=c" gives key "a" and value "b=c".
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        // A repeated key keeps its last value. Keys retain their case, so "Key" and "key" are two
        // entries.
        result[TrimSpaces(key)] = TrimSpaces(value);
    }
    return result;
}
