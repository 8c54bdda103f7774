// The registry: an in-memory tree, empty at start, that tests and the
// command-line host fill. Key and value names are case-insensitive.
#include "win32/internal.h"
#include "win32/regtext.h"

#include <cstring>
#include <map>
#include <memory>

namespace win32::detail {

namespace {

// Orders names byte by byte after folding case, a shorter name before a longer one that it begins.
// Names that differ only in case are equivalent, so the maps below find, replace and erase entries
// whatever the case asked for. The bytes compare as unsigned, which puts those above 127 after
// ASCII where char is signed too.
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
    // Each key owns its subkeys, so erasing one entry frees the whole tree below it. The spelling
    // kept is that of the first creation.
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
// Keyed by the address of the OpenKey it owns, which is also the handle callers hold; the address
// stays unique as long as the entry exists.
std::map<HKEY, std::unique_ptr<OpenKey>> openKeys;

bool IsPredefined(HKEY key) {
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE ||
           key == HKEY_USERS || key == HKEY_CURRENT_CONFIG;
}

// Drops empty components, so "\A\\B\" gives {"A", "B"} and "" gives an empty list, which stands
// for the hive itself.
std::vector<std::string> SplitKeyPath(std::string_view path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty()) parts.push_back(std::move(part));
            // A moved-from string has no specified content, so it is cleared before the next
            // component is gathered.
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

// Walks down without creating anything; null when the hive or a component is missing. The pointer
// holds only until that key or one above it is removed.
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
        // A new name gets an empty slot here, filled on the next line, so no null child stays in
        // the tree; existing keys keep their content.
        auto& child = k->children[part];
        if (!child) child = std::make_unique<RegKey>();
        k = child.get();
    }
    return *k;
}

void Remove(HKEY hive, const std::string& path) {
    std::vector<std::string> parts = SplitKeyPath(path);
    // A path with no components removes the hive with all it holds.
    if (parts.empty()) {
        hives.erase(hive);
        return;
    }
    // Copied, because pop_back destroys the element that back() refers to.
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
    // Any handle not in the table fails here, before it is ever dereferenced.
    auto it = openKeys.find(key);
    if (it == openKeys.end()) return false;
    hive = it->second->hive;
    path = it->second->path;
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

// A handle is made only for a key that exists now. If the key is removed later the handle stays
// open, queries through it give ERROR_FILE_NOT_FOUND, and they work again once the path is
// recreated.
LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
    ++MutableCounters().regOpenKey;
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    HKEY hive;
    std::vector<std::string> path;
    if (!Locate(key, hive, path)) return ERROR_INVALID_HANDLE;
    for (auto& part : SplitKeyPath(subKey ? subKey : ""))
        path.push_back(std::move(part));
    // Even a predefined key with no subkey is not found until something has been created in its
    // hive.
    if (!Find(hive, path)) return ERROR_FILE_NOT_FOUND;
    auto open = std::make_unique<OpenKey>(OpenKey{hive, std::move(path)});
    // Taken before the move; moving the unique_ptr leaves the object at the same address.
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
    // Without a size pointer the call only reports that the value exists, and its type.
    if (!dataSize) return ERROR_SUCCESS;
    // The caller's capacity is saved before the real size overwrites it. For a 5-byte value and a
    // capacity of 3, the caller gets 5 and ERROR_MORE_DATA, with the buffer untouched.
    DWORD given = *dataSize;
    *dataSize = static_cast<DWORD>(v.bytes.size());
    if (!data) return ERROR_SUCCESS;
    if (given < v.bytes.size()) return ERROR_MORE_DATA;
    // Copies just the stored bytes: a REG_SZ stored without its terminating zero arrives without
    // one.
    std::memcpy(data, v.bytes.data(), v.bytes.size());
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
    if (IsPredefined(key)) return ERROR_SUCCESS;
    // Erasing frees the OpenKey, so closing the same handle twice gives ERROR_INVALID_HANDLE.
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
    // The length of size() + 1 takes in the zero that c_str() guarantees: "abc" is stored as 4
    // bytes.
    SetRaw(hive, key, name, REG_SZ, std::string_view(text.c_str(), text.size() + 1));
}

void SetDefault(HKEY hive, const std::string& key, const std::string& text) {
    SetString(hive, key, "", text);
}

void SetDword(HKEY hive, const std::string& key, const std::string& name, DWORD value) {
    char bytes[4];
    // Low byte first on any host: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    SetRaw(hive, key, name, REG_DWORD, std::string_view(bytes, 4));
}

void Clear() { ResetRegistry(); }

int OpenHandles() { return static_cast<int>(openKeys.size()); }

namespace {
// The in-memory registry as what a ".reg" text changes.
struct InMemory : regtext::Target {
    void CreateKey(HKEY hive, const std::string& key) override { Create(hive, key); }
    void RemoveKey(HKEY hive, const std::string& key) override { Remove(hive, key); }
    void SetValue(HKEY hive, const std::string& key, const std::string& name, DWORD type,
                  const std::string& bytes) override {
        // The parser has already added a text's terminating zero, so the bytes go in as they are.
        Create(hive, key).values[name] = RegValue{type, bytes};
    }
    void RemoveValue(HKEY hive, const std::string& key, const std::string& name) override {
        // Uses Find, not Create, so that removing a value never brings a missing key into being.
        if (RegKey* k = Find(hive, SplitKeyPath(key))) k->values.erase(name);
    }
};
} // namespace

bool LoadText(std::string_view text, std::string* error) {
    InMemory target;
    return regtext::Load(text, target, error);
}

bool LoadFile(const std::string& path, std::string* error) {
    InMemory target;
    // The converted path opens the file; the path as given appears in errors.
    return regtext::LoadFile(win32::NativePath(path), path, target, error);
}

} // namespace win32::test::Registry
