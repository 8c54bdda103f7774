// The registry: an in-memory tree, empty at start, that tests and the
// command-line host fill. Key and value names are case-insensitive.
#include "win32/internal.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

namespace win32::detail {

namespace {

struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const {
        size_t n = a.size() < b.size() ? a.size() : b.size();
        for (size_t i = 0; i < n; ++i) {
            auto x = static_cast<unsigned char>(FoldLower(a[i]));
            auto y = static_cast<unsigned char>(FoldLower(b[i]));
            if (x != y) return x < y;
        }
        return a.size() < b.size();
    }
};

struct RegValue {
    DWORD type = REG_NONE;
    std::string bytes;
};

struct RegKey {
    std::map<std::string, std::unique_ptr<RegKey>, NoCaseLess> children;
    std::map<std::string, RegValue, NoCaseLess> values;
};

// An open key remembers its path, not the node, so that a test that clears
// the registry leaves no dangling handle.
struct OpenKey {
    HKEY hive;
    std::vector<std::string> path;
};

std::map<HKEY, RegKey> hives;
std::map<HKEY, std::unique_ptr<OpenKey>> openKeys;

bool IsPredefined(HKEY key) {
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE ||
           key == HKEY_USERS || key == HKEY_CURRENT_CONFIG;
}

std::vector<std::string> SplitKeyPath(std::string_view path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty()) parts.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

RegKey* Find(HKEY hive, const std::vector<std::string>& path) {
    auto h = hives.find(hive);
    if (h == hives.end()) return nullptr;
    RegKey* k = &h->second;
    for (const auto& part : path) {
        auto it = k->children.find(part);
        if (it == k->children.end()) return nullptr;
        k = it->second.get();
    }
    return k;
}

RegKey& Create(HKEY hive, const std::string& path) {
    RegKey* k = &hives[hive];
    for (const auto& part : SplitKeyPath(path)) {
        auto& child = k->children[part];
        if (!child) child = std::make_unique<RegKey>();
        k = child.get();
    }
    return *k;
}

void Remove(HKEY hive, const std::string& path) {
    std::vector<std::string> parts = SplitKeyPath(path);
    if (parts.empty()) {
        hives.erase(hive);
        return;
    }
    std::string last = parts.back();
    parts.pop_back();
    if (RegKey* parent = Find(hive, parts)) parent->children.erase(last);
}

// The hive and the path below it of an open or predefined key.
bool Locate(HKEY key, HKEY& hive, std::vector<std::string>& path) {
    if (IsPredefined(key)) {
        hive = key;
        path.clear();
        return true;
    }
    auto it = openKeys.find(key);
    if (it == openKeys.end()) return false;
    hive = it->second->hive;
    path = it->second->path;
    return true;
}

// ---------------------------------------------------------------------------
// The ".reg" text.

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
        if (EqualNoCase(n, name)) return h;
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
    c = FoldLower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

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

bool ParseHexBytes(std::string_view s, std::string& bytes) {
    bytes.clear();
    std::string item;
    auto flush = [&]() {
        uint64_t v;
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

using Operation = std::function<void()>;

bool ParseValueLine(const std::string& line, HKEY hive, const std::string& key,
                    std::vector<Operation>& ops, std::string& error) {
    size_t i = 0;
    std::string name;
    if (line[0] == '@') {
        i = 1;
    } else if (!ReadQuoted(line, i, name)) {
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
    if (data == "-") {
        ops.push_back([=] {
            if (RegKey* k = Find(hive, SplitKeyPath(key))) k->values.erase(name);
        });
        return true;
    }
    RegValue value;
    if (!data.empty() && data[0] == '"') {
        size_t j = 0;
        std::string text;
        if (!ReadQuoted(data, j, text) || j != data.size()) {
            error = "unterminated text";
            return false;
        }
        value = {REG_SZ, text + '\0'};
    } else if (data.compare(0, 6, "dword:") == 0) {
        uint64_t v;
        if (!ParseHexNumber(data.substr(6), v) || v > 0xFFFFFFFFu) {
            error = "bad dword";
            return false;
        }
        std::string bytes(4, '\0');
        for (int b = 0; b < 4; ++b)
            bytes[b] = static_cast<char>(v >> (8 * b));
        value = {REG_DWORD, bytes};
    } else if (data.compare(0, 4, "hex:") == 0 || data.compare(0, 4, "hex(") == 0) {
        uint64_t type = REG_BINARY;
        size_t colon = data.find(':');
        if (data[3] == '(') {
            size_t close = data.find(')');
            if (close == std::string::npos || close + 1 != colon ||
                !ParseHexNumber(data.substr(4, close - 4), type) || type > 0xFFFFFFFFu) {
                error = "bad hex type";
                return false;
            }
        }
        std::string bytes;
        if (!ParseHexBytes(data.substr(colon + 1), bytes)) {
            error = "bad hex bytes";
            return false;
        }
        value = {static_cast<DWORD>(type), bytes};
    } else {
        error = "unknown value data";
        return false;
    }
    ops.push_back([=] { Create(hive, key).values[name] = value; });
    return true;
}

bool ParseRegText(std::string_view text, std::vector<Operation>& ops, std::string& error) {
    std::istringstream in{std::string(text)};
    std::string raw;
    int lineNumber = 0;
    HKEY hive = nullptr; // none before the first key line
    std::string key;
    bool first = true;
    while (std::getline(in, raw)) {
        int start = ++lineNumber;
        std::string line = TrimLine(raw);
        // Hex data may continue on the next lines after a trailing '\'.
        while (!line.empty() && line.back() == '\\' && line.find("=hex") != std::string::npos &&
               std::getline(in, raw)) {
            ++lineNumber;
            line.pop_back();
            line += TrimLine(raw);
        }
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
            std::string path = line.substr(remove ? 2 : 1, line.size() - (remove ? 3 : 2));
            size_t slash = path.find('\\');
            hive = HiveByName(path.substr(0, slash));
            if (!hive) return fail("unknown hive");
            key = slash == std::string::npos ? "" : path.substr(slash + 1);
            HKEY h = hive;
            std::string k = key;
            if (remove) {
                ops.push_back([=] { Remove(h, k); });
                hive = nullptr;
            } else {
                ops.push_back([=] { Create(h, k); });
            }
            continue;
        }
        if (!hive) return fail("value outside a key");
        std::string what;
        if (!ParseValueLine(line, hive, key, ops, what)) return fail(what);
    }
    return true;
}

} // namespace

void ResetRegistry() {
    hives.clear();
    openKeys.clear();
}

} // namespace win32::detail

using namespace win32::detail;

extern "C" {

LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
    ++MutableCounters().regOpenKey;
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    HKEY hive;
    std::vector<std::string> path;
    if (!Locate(key, hive, path)) return ERROR_INVALID_HANDLE;
    for (auto& part : SplitKeyPath(subKey ? subKey : ""))
        path.push_back(std::move(part));
    if (!Find(hive, path)) return ERROR_FILE_NOT_FOUND;
    auto open = std::make_unique<OpenKey>(OpenKey{hive, std::move(path)});
    HKEY handle = reinterpret_cast<HKEY>(open.get());
    openKeys[handle] = std::move(open);
    *result = handle;
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                                LPDWORD dataSize) {
    ++MutableCounters().regQueryValue;
    HKEY hive;
    std::vector<std::string> path;
    if (!Locate(key, hive, path)) return ERROR_INVALID_HANDLE;
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    RegKey* k = Find(hive, path);
    if (!k) return ERROR_FILE_NOT_FOUND;
    auto it = k->values.find(valueName ? valueName : "");
    if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
    const RegValue& v = it->second;
    if (type) *type = v.type;
    if (!dataSize) return ERROR_SUCCESS;
    DWORD given = *dataSize;
    *dataSize = static_cast<DWORD>(v.bytes.size());
    if (!data) return ERROR_SUCCESS;
    if (given < v.bytes.size()) return ERROR_MORE_DATA;
    std::memcpy(data, v.bytes.data(), v.bytes.size());
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
    if (IsPredefined(key)) return ERROR_SUCCESS;
    return openKeys.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

} // extern "C"

namespace win32::test::Registry {

void CreateKey(HKEY hive, const std::string& key) { Create(hive, key); }

void SetRaw(HKEY hive, const std::string& key, const std::string& name, DWORD type,
            std::string_view bytes) {
    Create(hive, key).values[name] = RegValue{type, std::string(bytes)};
}

void SetString(HKEY hive, const std::string& key, const std::string& name,
               const std::string& text) {
    SetRaw(hive, key, name, REG_SZ, std::string_view(text.c_str(), text.size() + 1));
}

void SetDefault(HKEY hive, const std::string& key, const std::string& text) {
    SetString(hive, key, "", text);
}

void SetDword(HKEY hive, const std::string& key, const std::string& name, DWORD value) {
    char bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    SetRaw(hive, key, name, REG_DWORD, std::string_view(bytes, 4));
}

void Clear() { ResetRegistry(); }

int OpenHandles() { return static_cast<int>(openKeys.size()); }

bool LoadText(std::string_view text, std::string* error) {
    std::vector<Operation> ops;
    std::string what;
    if (!ParseRegText(text, ops, what)) {
        if (error) *error = what;
        return false;
    }
    for (auto& op : ops)
        op();
    return true;
}

bool LoadFile(const std::string& path, std::string* error) {
    std::string native = win32::NativePath(path);
    std::ifstream in(native, std::ios::binary);
    if (native.empty() || !in) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    return LoadText(all.str(), error);
}

} // namespace win32::test::Registry
