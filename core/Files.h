// Whole files out. A write never leaves a target half written: the bytes go
// to a new file beside the target, which replaces it only once every byte is
// in. (Reading whole files is InStream::FromFile, in core/Stream.h.)
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Vornik {

struct FileToWrite {
    std::string name;
    std::string_view bytes;
};

// Writes the files as one. Each is written whole to a new temporary file in
// its target's folder and flushed; only when every one is written are they
// renamed over their targets, in order. On a failure before that, every
// temporary file is removed and every target is left as it was: absent, or
// its old bytes. A target may be a file that was read to make the bytes.
//
// Refused before anything is written: a target that is a directory or a
// socket. A target that is a symbolic link keeps the link: the file it names
// is replaced. A target that is an existing pipe, FIFO or device cannot be
// replaced by a rename; it is written into directly, after every other file
// is written in full.
//
// Raises std::runtime_error with the reason. Should a rename fail after an
// earlier one has replaced its target, that earlier target stays replaced;
// the message names the file that was not.
void WriteFilesTogether(const std::vector<FileToWrite>& files);

// One file the same way.
void WriteFileBytes(const std::string& fileName, std::string_view bytes);

} // namespace Vornik
