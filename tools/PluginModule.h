// Loading the plug-in module as the host does: through its four exports,
// checked for the host version this stand-in is, down to its first class
// descriptor.
#pragma once

#include "host/sdk.h"
#include "win32/windows.h"

#include <string>

struct PluginModule {
    HMODULE module = nullptr;
    const TCHAR* (*libDescription)() = nullptr;
    ClassDesc* classDesc = nullptr;
    // Empty when loaded; otherwise what went wrong, and the module (if it
    // was loaded at all) has been freed again.
    std::string error;
};

PluginModule LoadPluginModule(const std::string& path);
void FreePluginModule(PluginModule& plugin);

// The host's form of a path given on the command line, native or Windows;
// "" when it has none.
std::string HostPath(const std::string& path);
