/*
 * Turns registry text into a list of steps and plays them on a Target. Parse joins continued
 * lines, tracks the current hive and key from the section lines, and hands each value line to
 * ParseValueLine, which appends one step. Load applies the steps only after the whole text has
 * parsed, so a bad last line leaves the target untouched. LoadFile reads a file into memory and
 * goes through Load. The helpers report failure by their result, and Parse alone adds the line
 * number to a message.
 */
#include "win32/regtext.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <utility>

namespace win32::regtext {

namespace {

// Folds ASCII letters only, independent of the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Takes the long and short hive names in any case, but only as a whole; null means unknown, which
// Parse reports as an error.
HKEY HiveByName(std::string_view name) {
    static const std::pair<const char*, HKEY> names[] = {
        {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {"HKCR", HKEY_CLASSES_ROOT},
        {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {"HKCU", HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {"HKLM", HKEY_LOCAL_MACHINE},
        {"HKEY_USERS", HKEY_USERS},
        {"HKU", HKEY_USERS},
        {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
        {"HKCC", HKEY_CURRENT_CONFIG}};
    for (const auto& [n, h] : names)
        if (SameNoCase(n, name)) return h;
    return nullptr;
}

std::string TrimLine(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    size_t b = s.find_first_not_of(" \t");
    return b == std::string::npos ? "" : s.substr(b);
}

// A quoted text at s[i] with \\ and \" escapes; i ends after the closing quote.
bool ReadQuoted(const std::string& s, size_t& i, std::string& out) {
    if (i >= s.size() || s[i] != '"') return false;
    out.clear();
    for (++i; i < s.size(); ++i) {
        // A backslash takes the next character literally, whatever it is, so an escaped quote
        // doesn't end the text: "a\" is unterminated.
        if (s[i] == '\\' && i + 1 < s.size()) {
            out += s[++i];
        } else if (s[i] == '"') {
            ++i;
            return true;
        } else {
            out += s[i];
        }
    }
    return false;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// At most 16 digits, so the value fits 64 bits and the multiplication can't overflow. Callers
// check for narrower ranges themselves.
bool ParseHexNumber(std::string_view s, uint64_t& value) {
    if (s.empty() || s.size() > 16) return false;
    value = 0;
    for (char c : s) {
        int d = HexDigit(c);
        if (d < 0) return false;
        value = value * 16 + static_cast<uint64_t>(d);
    }
    return true;
}

// Reads comma-separated bytes of one or two digits: "1,ff" gives 01 FF. Blanks are skipped even
// between digits, so "a b" is the single byte AB.
bool ParseHexBytes(std::string_view s, std::string& bytes) {
    bytes.clear();
    std::string item;
    auto flush = [&]() {
        uint64_t v;
        // No bytes at all is a valid, empty value. Once a byte has been read an empty item fails,
        // so a trailing comma as in "01," is an error.
        if (item.empty() && bytes.empty()) return true;
        if (item.size() > 2 || !ParseHexNumber(item, v)) return false;
        bytes += static_cast<char>(v);
        item.clear();
        return true;
    };
    for (char c : s) {
        if (c == ' ' || c == '\t') continue;
        if (c == ',') {
            if (item.empty() || !flush()) return false;
        } else {
            item += c;
        }
    }
    return flush();
}

// The line must not be empty, since line[0] is read at once; Parse skips empty lines. The step
// arrives with hive and key set, and is added to the list only when the whole line is good.
bool ParseValueLine(const std::string& line, Step step, std::vector<Step>& steps,
                    std::string& error) {
    size_t i = 0;
    // '@' leaves step.name empty, which is the default value's name.
    if (line[0] == '@') {
        i = 1;
    } else if (!ReadQuoted(line, i, step.name)) {
        error = "value name expected";
        return false;
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    if (i >= line.size() || line[i] != '=') {
        error = "'=' expected";
        return false;
    }
    std::string data = TrimLine(line.substr(i + 1));
    // Only a bare - removes the value; a quoted "-" is ordinary text.
    if (data == "-") {
        step.kind = Step::RemoveValue;
        steps.push_back(std::move(step));
        return true;
    }
    step.kind = Step::SetValue;
    if (!data.empty() && data[0] == '"') {
        size_t j = 0;
        std::string text;
        // The closing quote must be the last character, so anything after it fails as well.
        if (!ReadQuoted(data, j, text) || j != data.size()) {
            error = "unterminated text";
            return false;
        }
        step.type = REG_SZ;
        // The terminating zero is part of the stored data: "ab" takes 3 bytes.
        step.bytes = text + '\0';
    } else if (data.compare(0, 6, "dword:") == 0) {
        uint64_t v;
        // ParseHexNumber allows 16 digits, so the range is checked here: 100000000 is refused,
        // while leading zeros do no harm.
        if (!ParseHexNumber(data.substr(6), v) || v > 0xFFFFFFFFu) {
            error = "bad dword";
            return false;
        }
        step.type = REG_DWORD;
        step.bytes.assign(4, '\0');
        for (int b = 0; b < 4; ++b)
            step.bytes[b] = static_cast<char>(v >> (8 * b));
    } else if (data.compare(0, 4, "hex:") == 0 || data.compare(0, 4, "hex(") == 0) {
        uint64_t type = REG_BINARY;
        size_t colon = data.find(':');
        if (data[3] == '(') {
            // The ')' must stand directly before the first colon. In "hex(7):41,00" close is 5 and
            // colon 6, so the type is the text between, 7.
            size_t close = data.find(')');
            if (close == std::string::npos || close + 1 != colon ||
                !ParseHexNumber(data.substr(4, close - 4), type) || type > 0xFFFFFFFFu) {
                error = "bad hex type";
                return false;
            }
        }
        if (!ParseHexBytes(data.substr(colon + 1), step.bytes)) {
            error = "bad hex bytes";
            return false;
        }
        step.type = static_cast<DWORD>(type);
    } else {
        error = "unknown value data";
        return false;
    }
    steps.push_back(std::move(step));
    return true;
}

} // namespace

bool Parse(std::string_view text, std::vector<Step>& steps, std::string& error) {
    // Steps gather here and reach the caller only at the end, so a failure leaves the caller's
    // list as it was.
    std::vector<Step> parsed;
    std::istringstream in{std::string(text)};
    std::string raw;
    int lineNumber = 0;
    HKEY hive = nullptr; // none before the first key line
    std::string key;
    bool first = true;
    while (std::getline(in, raw)) {
        // An error in a continued value names the line where the value starts, while lineNumber
        // runs on over the joined lines.
        int start = ++lineNumber;
        std::string line = TrimLine(raw);
        // Hex data may continue on the next lines after a trailing '\'.
        while (!line.empty() && line.back() == '\\' && line.find("=hex") != std::string::npos &&
               std::getline(in, raw)) {
            ++lineNumber;
            // Dropping the '\' joins the pieces: "01,\" followed by "02" reads as "01,02". The
            // joined line may end in '\' again and go on.
            line.pop_back();
            line += TrimLine(raw);
        }
        // A header counts only as the first line that is neither blank nor a comment; later it is
        // parsed like any other line and fails.
        if (first && (line == "REGEDIT4" || line.rfind("Windows Registry Editor", 0) == 0)) {
            first = false;
            continue;
        }
        if (line.empty() || line[0] == ';') continue;
        first = false;
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(start) + ": " + what;
            return false;
        };
        if (line[0] == '[') {
            if (line.back() != ']') return fail("']' expected");
            bool remove = line.size() > 1 && line[1] == '-';
            // Cuts off the brackets and the '-' of a removal. "[-HKCU\A\B]" gives "HKCU\A\B", then
            // hive HKCU and key "A\B"; with no backslash the key is empty and means the hive
            // itself.
            std::string path = line.substr(remove ? 2 : 1, line.size() - (remove ? 3 : 2));
            size_t slash = path.find('\\');
            hive = HiveByName(path.substr(0, slash));
            if (!hive) return fail("unknown hive");
            key = slash == std::string::npos ? "" : path.substr(slash + 1);
            Step step;
            step.kind = remove ? Step::RemoveKey : Step::CreateKey;
            step.hive = hive;
            step.key = key;
            parsed.push_back(std::move(step));
            // A removed key can't take values, so value lines fail until the next section opens a
            // key.
            if (remove) hive = nullptr;
            continue;
        }
        if (!hive) return fail("value outside a key");
        Step step;
        step.hive = hive;
        step.key = key;
        std::string what;
        if (!ParseValueLine(line, std::move(step), parsed, what)) return fail(what);
    }
    steps = std::move(parsed);
    return true;
}

bool Load(std::string_view text, Target& target, std::string* error) {
    std::vector<Step> steps;
    std::string what;
    if (!Parse(text, steps, what)) {
        if (error) *error = what;
        return false;
    }
    // Order matters: a removal followed by a section for the same key leaves that key fresh and
    // empty.
    for (const auto& step : steps) {
        switch (step.kind) {
        case Step::CreateKey: target.CreateKey(step.hive, step.key); break;
        case Step::RemoveKey: target.RemoveKey(step.hive, step.key); break;
        case Step::SetValue:
            target.SetValue(step.hive, step.key, step.name, step.type, step.bytes);
            break;
        case Step::RemoveValue: target.RemoveValue(step.hive, step.key, step.name); break;
        }
    }
    return true;
}

bool LoadFile(const std::string& nativePath, const std::string& shown, Target& target,
              std::string* error) {
    // Binary mode passes the bytes on unchanged; TrimLine takes off the '\r' of Windows line ends.
    std::ifstream in(nativePath, std::ios::binary);
    if (nativePath.empty() || !in) {
        if (error) *error = "cannot open " + shown;
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    return Load(all.str(), target, error);
}

} // namespace win32::regtext
