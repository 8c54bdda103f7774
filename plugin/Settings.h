// The settings file and its readers. Every value is read as text through the
// platform's INI functions; booleans and floats are parsed from that text
// independently of the process locale.
#pragma once

#include "plugin/Paths.h"

#include "host/sdk.h"

#include <map>
#include <string>

inline constexpr char SettingsFileName[] = "Corvanne.ini";

// The settings file in the host's plug-in configuration folder; "" when the
// path does not fit, so that the file counts as missing.
std::string SettingsFilePath(Interface* ip);

// The value, cut to 1023 characters; the default for a missing or empty value.
std::string ReadIniString(const char* section, const char* key, const std::string& defaultValue,
                          const std::string& path);
bool ReadIniBool(const char* section, const char* key, bool defaultValue, const std::string& path);
float ReadIniFloat(const char* section, const char* key, float defaultValue,
                   const std::string& path);
// Every "key=value" line of the section, both trimmed; a later key replaces an
// earlier one. Empty for a missing section or file.
std::map<std::string, std::string> ReadIniSection(const char* section, const std::string& path);

// A value parsed as the boolean readers parse it; the default when the text
// is not a boolean.
bool ParseBool(const std::string& text, bool defaultValue);
// A value parsed as a decimal float; the default when the text is no number.
float ParseFloat(const std::string& text, float defaultValue);
// The default as the float reader writes it: six significant digits, shortest form.
std::string FormatFloat(float value);

// Removes white space (space, \t, \n, \v, \f, \r) at both ends, in place.
std::string& TrimSpaces(std::string& text);
// ASCII-only case folding, safe for any byte.
char FoldLower(char c);
std::string FoldLower(std::string text);
