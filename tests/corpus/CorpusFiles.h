// What the checks over real files share: gathering the files named on the
// command line, reading them, and naming the kind of a refusal.
#pragma once

#include "core/Registry.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace CorpusFiles {

// A folder stands for every file below it.
inline void Add(std::vector<std::filesystem::path>& files, const std::filesystem::path& p) {
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(p, ec))
            if (e.is_regular_file()) files.push_back(e.path());
    } else {
        files.push_back(p);
    }
}

inline std::vector<std::filesystem::path> Sorted(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i)
        Add(files, argv[i]);
    std::sort(files.begin(), files.end());
    return files;
}

inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline std::string Lower(std::string s) {
    for (auto& ch : s)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// A refusal's reason without what names one block or one number, so that
// refusals of one kind count together.
inline std::string Reason(const std::string& message) {
    static const std::set<std::string> classes = [] {
        std::set<std::string> names;
        for (const auto& entry : Vornik::ClassTree())
            names.insert(entry.name);
        return names;
    }();
    std::string out, word;
    auto flush = [&] {
        if (word.empty()) return;
        const bool number = std::all_of(word.begin(), word.end(), [](char ch) {
            return std::isdigit(static_cast<unsigned char>(ch));
        });
        out += classes.count(word) ? "<class>" : number ? "<n>" : word;
        word.clear();
    };
    for (size_t i = 0; i < message.size(); ++i) {
        const char ch = message[i];
        // Versions keep their digits: they name the kind of refusal.
        const bool inVersion = ch == '.' && !word.empty() && i + 1 < message.size() &&
                               std::isdigit(static_cast<unsigned char>(message[i + 1]));
        if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || inVersion) {
            word += ch;
        } else {
            flush();
            out += ch;
        }
    }
    flush();
    return out;
}

} // namespace CorpusFiles
