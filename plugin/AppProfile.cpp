// Application profiles: loading, value expansion and the choice of the
// profile an import uses.
#include "plugin/AppProfile.h"

#include "plugin/Paths.h"
#include "plugin/Settings.h"

#include "win32/windows.h"

#include <cstring>
#include <set>
#include <utility>

namespace {

constexpr DWORD RegistryBufferSize = 260;

// Copies text from left to right and replaces each reference with the named value, itself expanded
// by recursion. The shared set marked holds the names now being expanded; a marked or unknown name
// adds nothing. With A=x${B} and B=y${A}, expanding A's value with A marked gives "xy".
std::string ExpandMarked(const std::string& text, const std::map<std::string, std::string>& values,
                         std::set<std::string>& marked) {
    // The settings file is the user's own: a value made to grow by doubling
    // references (X2=${X1}${X1}, ...) is allowed to; only cycles are cut.
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '$') {
            out += c;
            ++i;
            continue;
        }
        // A '$' at the very end introduces nothing and is kept: "5$" stays "5$".
        if (i + 1 == text.size()) {
            out += '$';
            break;
        }
        const char next = text[i + 1];
        if (next == '$') {
            out += '$';
            i += 2;
        } else if (next == '{' || next == '(') {
            // Either bracket closes either form, so "${A)" names A. The first closing bracket
            // counts, so names do not nest: "${A${B}}" looks up "A${B" and leaves the last "}" as
            // text.
            const size_t close = text.find_first_of("})", i + 2);
            // What was copied before it is still returned: "ab${C" gives "ab".
            if (close == std::string::npos) break; // an open reference ends the value
            const std::string name = text.substr(i + 2, close - i - 2);
            auto it = values.find(name);
            if (it != values.end() && !marked.contains(name)) {
                // The name stays marked only while its own value is expanded. Without the erase,
                // the second half of "${A}-${A}" would come out empty.
                marked.insert(name);
                out += ExpandMarked(it->second, values, marked);
                marked.erase(name);
            }
            i = close + 1;
        } else {
            // A '$' before any other character is dropped together with it: "a$bc" gives "ac".
            i += 2;
        }
    }
    return out;
}

// The length test comes first, so a text shorter than the prefix never matches; an empty prefix
// matches every text.
bool NoCasePrefix(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           _strnicmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// The full path in the platform's "pretty" case; none when it does not fit.
std::optional<std::string> PrettyFullPath(const std::string& path, bool addBackslash) {
    auto full = GetFullPath(path);
    if (!full) return std::nullopt;
    char buffer[MAX_PATH] = {};
    std::memcpy(buffer, full->path.c_str(), full->path.size() + 1);
    // The closing backslash makes a root end at a folder boundary: "C:\Game\" is no prefix of
    // "C:\Games\a.nif", while "C:\Game" would be.
    if (addBackslash && !PathAddBackslashA(buffer)) return std::nullopt;
    PathMakePrettyA(buffer);
    return std::string(buffer);
}

} // namespace

AppProfile::AppProfile(std::string name) : Name(std::move(name)) {}

// A missing key and an empty value both give "", so a caller cannot tell them apart.
std::string AppProfile::GetString(const std::string& key) const {
    auto it = Values.find(key);
    return it == Values.end() ? std::string() : it->second;
}

// A key written with nothing after it counts as not set and gives the default.
bool AppProfile::GetBool(const std::string& key, bool defaultValue) const {
    auto it = Values.find(key);
    if (it == Values.end() || it->second.empty()) return defaultValue;
    return ParseBool(it->second, defaultValue);
}

// The order of the passes matters: registry text may itself hold references and %NAME% parts, and
// references may bring in %NAME% parts, so the environment comes last. A bracketed registry form
// that only appears through a reference is not read. The typed fields are copies taken at the end;
// changing Values later does not change them.
void AppProfile::Load(const std::string& settingsPath) {
    std::map<std::string, std::string> values = ReadIniSection(Name.c_str(), settingsPath);
    for (auto& [key, value] : values)
        value = ExpandRegistryValue(value);
    // In place and in key order: an earlier key is seen expanded, a later one
    // as the registry left it (and expanded by the reference itself).
    for (auto& [key, value] : values) {
        // With A=1, B=${A}2 and C=${B}3, B becomes "12" and then C "123". Only mapped values are
        // assigned, never keys, so the loop's iterator stays valid.
        std::string expanded = ExpandReferences(value, values, key);
        value = std::move(expanded);
    }
    for (auto& [key, value] : values)
        value = ExpandEnvironment(value);
    Values = std::move(values);

    RootPath = GetString("RootPath");
    RootPaths = SplitList(GetString("RootPaths"), ";");
    TextureSearchPaths = SplitList(GetString("TextureSearchPaths"), ";");
    TextureExtensions = SplitList(GetString("TextureExtensions"), ";");
    TextureRootPaths = SplitList(GetString("TextureRootPaths"), ";");
    Skeleton = GetString("Skeleton");
    // The field's present value serves as the default, so a section without the key leaves the
    // field as it was.
    UseSkeleton = GetBool("UseSkeleton", UseSkeleton);
    GoToSkeletonBindPosition = GetBool("GoToSkeletonBindPosition", GoToSkeletonBindPosition);
}

// File and roots go through the same normalisation before they are compared. A root that cannot be
// resolved or fails FileExists is passed over, and the next is tried. Only RootPaths counts here,
// not RootPath.
bool AppProfile::HoldsFile(const std::string& fileName) const {
    auto full = PrettyFullPath(fileName, false);
    if (!full) return false;
    for (const auto& entry : RootPaths) {
        auto root = PrettyFullPath(entry, true);
        // File names on this platform ignore case, so the roots do too.
        if (root && FileExists(*root) && NoCasePrefix(*full, *root)) return true;
    }
    return false;
}

// Without a settings file the list stays as it is. Otherwise profiles already loaded keep their
// values and only new names are appended, unless Reparse is set: then the list is emptied first,
// which ends the life of every profile pointer handed out before.
void LoadAppProfiles(Interface* ip) {
    const std::string path = SettingsFilePath(ip);
    if (!FileExists(path)) return;
    if (ReadIniBool("System", "Reparse", false, path) || AppProfileList.empty())
        AppProfileList.clear();
    for (const auto& name :
         SplitList(ReadIniString("System", "KnownApplications", "", path), ";")) {
        // Also drops repeats within the setting: "A;B;A" makes two profiles.
        if (FindAppProfile(name)) continue;
        AppProfileList.emplace_back(name);
        AppProfileList.back().Load(path);
    }
}

// Names must match exactly, case included. The pointer leads into AppProfileList and holds until
// that profile is removed.
AppProfile* FindAppProfile(const std::string& name) {
    for (auto& profile : AppProfileList)
        if (profile.Name == name) return &profile;
    return nullptr;
}

AppProfile* SelectAppProfile(const std::string& currentApp, const std::string& fileName) {
    AppProfile* chosen = nullptr;
    if (_stricmp(currentApp.c_str(), "AUTO") != 0) {
        chosen = FindAppProfile(currentApp);
    } else {
        // The first profile in list order wins, so where roots overlap, the order of
        // KnownApplications decides.
        for (auto& profile : AppProfileList)
            if (profile.HoldsFile(fileName)) {
                chosen = &profile;
                break;
            }
    }
    if (!chosen && !AppProfileList.empty()) chosen = &AppProfileList.front();
    return chosen;
}

// For ";a;;b" split at ";", the empty pieces before "a" and between the semicolons are skipped,
// leaving "a" and "b".
std::vector<std::string> SplitList(const std::string& text, const std::string& delimiters) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(delimiters, start);
        // Without a further delimiter the piece runs to the end of the text; start then becomes
        // size + 1, which ends the loop.
        if (end == std::string::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::optional<HKEY> RegistryHiveByName(const std::string& name) {
    if (name == "HKLM" || name == "HKEY_LOCAL_MACHINE") return HKEY_LOCAL_MACHINE;
    if (name == "HKCU" || name == "HKEY_CURRENT_USER") return HKEY_CURRENT_USER;
    if (name == "HKCR" || name == "HKEY_CLASSES_ROOT") return HKEY_CLASSES_ROOT;
    return std::nullopt;
}

// "[HKLM\Software\Foo]="Path"" opens Software\Foo under HKLM and reads the value Path. Text that
// does not start with '[' comes back untrimmed, while a bracketed form that cannot be read gives
// "".
std::string ExpandRegistryValue(const std::string& text) {
    if (text.empty()) return "";
    std::string trimmed = text;
    TrimSpaces(trimmed);
    if (trimmed.empty() || trimmed[0] != '[') return text;
    const size_t close = trimmed.find(']', 1);
    if (close == std::string::npos) return "";
    const std::string keyPath = trimmed.substr(1, close - 1);
    std::string valueName = trimmed.substr(close + 1);
    // The marks are stripped in a fixed order, one of each: '=', then '@', then a quote at either
    // end. If nothing is left, the empty name asks for the key's default value.
    if (!valueName.empty() && valueName.front() == '=') valueName.erase(0, 1);
    if (!valueName.empty() && valueName.front() == '@') valueName.erase(0, 1);
    if (!valueName.empty() && (valueName.front() == '"' || valueName.front() == '\''))
        valueName.erase(0, 1);
    if (!valueName.empty() && (valueName.back() == '"' || valueName.back() == '\''))
        valueName.pop_back();
    TrimSpaces(valueName);

    const size_t backslash = keyPath.find('\\');
    if (backslash == std::string::npos) return "";
    auto hive = RegistryHiveByName(keyPath.substr(0, backslash));
    if (!hive) return "";
    HKEY key = nullptr;
    if (RegOpenKeyExA(*hive, keyPath.substr(backslash + 1).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return "";
    char data[RegistryBufferSize] = {};
    DWORD type = 0;
    DWORD size = RegistryBufferSize;
    std::string result;
    // size goes in as the buffer's capacity and comes back as the byte count. Data longer than the
    // buffer makes the query fail, and result stays empty.
    if (RegQueryValueExA(key, valueName.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(data),
                         &size) == ERROR_SUCCESS &&
        size > 0) {
        // Stored data need not end with a zero: read no further than its size.
        result.assign(data, strnlen(data, std::min<DWORD>(size, RegistryBufferSize)));
    }
    RegCloseKey(key);
    return result;
}

// Nothing is marked at the start, so a value that names itself is entered once: "${A}" with
// A=x${A} gives "x".
std::string ExpandReferences(const std::string& text,
                             const std::map<std::string, std::string>& values) {
    std::set<std::string> marked;
    return ExpandMarked(text, values, marked);
}

std::string ExpandReferences(const std::string& text,
                             const std::map<std::string, std::string>& values,
                             const std::string& ownKey) {
    std::set<std::string> marked{ownKey};
    return ExpandMarked(text, values, marked);
}

std::string ExpandEnvironment(const std::string& text) {
    // Sized by asking first; a variable that grows between the calls makes
    // the second call ask for more, and then it is asked again.
    DWORD needed = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
    // After four tries, or when a call fails, the text is returned unexpanded.
    for (int attempt = 0; attempt < 4 && needed > 0; ++attempt) {
        std::string buffer(needed, '\0');
        const DWORD n = ExpandEnvironmentStringsA(text.c_str(), buffer.data(), needed);
        if (n == 0) break;
        if (n <= needed) {
            // needed counts the closing zero too, so the string is cut at the first zero.
            buffer.resize(strnlen(buffer.data(), buffer.size()));
            return buffer;
        }
        needed = n;
    }
    return text;
}
