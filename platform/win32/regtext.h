// The ".reg"-style registry text that tests and the command-line host load
// (the format is described at win32::test::Registry::LoadText), parsed into
// the steps that loading it takes. Shared by the Linux stand-in, which
// applies them to its in-memory registry, and the Windows test hive, which
// applies them through the registry functions.
#pragma once

#include "win32/windows.h"

#include <string>
#include <string_view>
#include <vector>

namespace win32::regtext {

struct Step {
    enum Kind { CreateKey, RemoveKey, SetValue, RemoveValue };
    Kind kind = CreateKey;
    HKEY hive = nullptr;
    std::string key;   // '\'-separated, below the hive
    std::string name;  // value name; "" is the default value
    DWORD type = REG_NONE;
    std::string bytes; // the value's data exactly as stored
};

// All or nothing: false, with the error naming the line, when any line is
// wrong, and then no step is given.
bool Parse(std::string_view text, std::vector<Step>& steps, std::string& error);

// A registry that the steps change.
class Target {
public:
    virtual void CreateKey(HKEY hive, const std::string& key) = 0;
    virtual void RemoveKey(HKEY hive, const std::string& key) = 0;
    virtual void SetValue(HKEY hive, const std::string& key, const std::string& name, DWORD type,
                          const std::string& bytes) = 0;
    virtual void RemoveValue(HKEY hive, const std::string& key, const std::string& name) = 0;

protected:
    ~Target() = default;
};

// Parses the whole text, then takes its steps in order; on a parse error
// nothing is taken and the error (when asked for) names the line.
bool Load(std::string_view text, Target& target, std::string* error);
// The same with the text of a file; `shown` is the path an error names.
bool LoadFile(const std::string& nativePath, const std::string& shown, Target& target,
              std::string* error);

} // namespace win32::regtext
