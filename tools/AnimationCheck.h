// The animation check of placement-check: the host's keys against the file's.
//
// For every keyed channel (translation, rotation, scale) of every object a
// file's roots reach, at each of the channel's keys: the host's key must
// lie on the tick nearest the key's time, and its value, with the object's
// other parts as they stand at time 0, carried into world space through the
// host parents as they stand at time 0, must be where the file's key puts
// the object through the file's parents at time 0. The file's side is
// worked out here from the blocks alone; the plug-in is only seen through
// the scene it leaves.
#pragma once

#include "core/NiObject.h"

#include <functional>
#include <string>
#include <vector>

class AnimationCheck {
public:
    // Reports one miss; true when the known list names it.
    using Report = std::function<bool(const std::string& path, const std::string& kind,
                                      const std::string& name, const std::string& detail)>;
    // Imports the file into a fresh scene with animation on; the result
    // DoImport gave.
    using Import = std::function<int(const std::string& path)>;

    AnimationCheck(Import import, Report report)
        : import(std::move(import)), report(std::move(report)) {}

    // One file: its roots as the placement check found them, and the size
    // that position errors are measured against.
    void File(const std::string& path, const std::vector<Vornik::BlockRef<Vornik::NiObject>>& roots,
              double size);

    // `animation: F files, N nodes, K key times, M off`; true when every
    // miss is listed.
    bool Summary() const;

private:
    Import import;
    Report report;
    int files = 0, nodes = 0, unlisted = 0;
    long long keyTimes = 0, off = 0;
};
