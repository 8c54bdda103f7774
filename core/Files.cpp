// Whole files in and out: InStream's file reading, with the spare buffer it
// reuses, and the writes that replace a file only once its bytes are all in.
#include "core/Files.h"

#include "core/Stream.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <new>
#include <random>
#include <stdexcept>
#include <system_error>

namespace Vornik {

namespace fs = std::filesystem;

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// The system's words for the error of the last call that set errno (which
// is the calling thread's own).
std::string Reason(int error) { return std::generic_category().message(error); }

// Reading file after file, each into a fresh block of its size, costs more
// in the allocator and in fresh pages than the reads themselves. A stream
// always owns its file's bytes; when it goes, its buffer is kept as the
// process's spare (unless larger than kKeptSpare, or no larger than the
// spare kept already), and the next file read that fits takes it over. A
// buffer is owned by one stream or by the spare, never both; a mutex guards
// the spare, as streams on any thread give back and take.
//
// The spare goes with the static objects of the program, or of the module
// that holds the library, so that unloading a plug-in frees it; a stream
// released after that keeps its buffer to itself. It is no thread_local
// object: with the MinGW toolchain a thread's thread_local objects are
// destroyed after the memory that holds them has been freed.
std::atomic<bool> spareGone{false};
struct SpareBuffer {
    std::mutex guard;
    std::unique_ptr<char[]> bytes;
    size_t capacity = 0;
    ~SpareBuffer() { spareGone = true; }
};
SpareBuffer& Spare() {
    static SpareBuffer spare;
    return spare;
}
constexpr size_t kKeptSpare = size_t(32) << 20;

std::unique_ptr<char[]> BufferFor(size_t n, size_t& capacity) {
    if (!spareGone) {
        SpareBuffer& spare = Spare();
        const std::lock_guard<std::mutex> lock(spare.guard);
        if (spare.bytes && spare.capacity >= n) {
            capacity = spare.capacity;
            spare.capacity = 0;
            return std::move(spare.bytes);
        }
    }
    capacity = n;
    return std::make_unique_for_overwrite<char[]>(n);
}

// Every NIF and KFM file begins with one of these, on a first line of at
// most 63 characters before its line feed. A stream is held to that as its
// bytes come in, so that one without end that is no such file (a device, a
// pipe fed for ever) is refused at once instead of read until memory runs out.
constexpr std::string_view kHeaderStarts[] = {"NetImmerse File Format", "Gamebryo File Format",
                                              ";Gamebryo KFM File Version"};
constexpr size_t kLongestFirstLine = 63;

// Whether `line`, the first line so far, can still grow into a header line.
bool CanBeginHeader(std::string_view line) {
    for (std::string_view start : kHeaderStarts)
        if (line.size() <= start.size() ? start.starts_with(line) : line.starts_with(start)) return true;
    return false;
}

bool BeginsHeader(std::string_view line) {
    for (std::string_view start : kHeaderStarts)
        if (line.starts_with(start)) return true;
    return false;
}

[[noreturn]] void RefuseRead(const std::string& path, const std::string& why) {
    throw std::runtime_error("Cannot read " + Quoted(path) + ": " + why);
}

[[noreturn]] void NoHeader(const std::string& path) {
    RefuseRead(path, "it is no NIF or KFM file (its first line is no header line of either).");
}

[[noreturn]] void TooLong(const std::string& path, uint64_t limit) {
    RefuseRead(path, "it goes on past " + std::to_string(limit) +
                         " bytes, the most the library reads of one input.");
}

// How a path is read: a regular file by its size, anything else that opens
// (a pipe, a FIFO, a device) as a stream until it ends. What can hold no file
// at all is refused before it is opened: a directory opens on some systems
// and reads as no bytes, or as an endless size.
enum class Source { File, Stream };

Source SourceOf(const std::string& path, uint64_t& size) {
    std::error_code ec;
    const fs::file_status status = fs::status(fs::path(path), ec);
    switch (status.type()) {
    case fs::file_type::directory: RefuseRead(path, "it is a directory, not a file.");
    case fs::file_type::socket: RefuseRead(path, "it is a socket, not a file.");
    case fs::file_type::regular:
        size = fs::file_size(fs::path(path), ec);
        return ec ? Source::Stream : Source::File;
    default:
        // A missing path is left to the open, which says so.
        return Source::Stream;
    }
}

// Reads the first line with its line feed into `bytes`, one byte at a time
// so that the refusal comes as soon as the line can no longer be a header's.
void ReadFirstLine(std::FILE* f, const std::string& path, std::string& bytes) {
    int c;
    while ((c = std::getc(f)) != EOF) {
        if (c == '\n') {
            if (!BeginsHeader(bytes)) NoHeader(path);
            bytes += '\n';
            return;
        }
        bytes += static_cast<char>(c);
        if (bytes.size() > kLongestFirstLine || !CanBeginHeader(bytes)) NoHeader(path);
    }
}

// Appends what is left of `f` to `bytes`, which must not pass `limit`.
void ReadRest(std::FILE* f, const std::string& path, uint64_t limit, std::string& bytes) {
    if (bytes.size() > limit) TooLong(path, limit);
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (n > limit - bytes.size()) TooLong(path, limit);
        bytes.append(chunk, n);
    }
}

void CheckReadError(std::FILE* f, const std::string& path) {
    if (std::ferror(f)) RefuseRead(path, "the system could not read it: " + Reason(errno) + ".");
}

} // namespace

struct InStream::LoadRequest {
    bool mustOpen = true;
    uint64_t limit = kMaxInputBytes;
    bool* opened = nullptr;
    // Only the first bytes, unchecked, or the whole input.
    size_t startOnly = 0;
};

void InStream::GiveBack() {
    if (file_ && fileCapacity_ <= kKeptSpare && !spareGone) {
        SpareBuffer& spare = Spare();
        const std::lock_guard<std::mutex> lock(spare.guard);
        if (fileCapacity_ > spare.capacity) {
            spare.bytes = std::move(file_);
            spare.capacity = fileCapacity_;
        }
    }
    file_.reset();
    fileCapacity_ = 0;
}

InStream InStream::FromFile(const std::string& path, uint64_t limit) {
    LoadRequest request;
    request.limit = limit;
    return Load(path, request);
}

InStream InStream::FromFileOrEmpty(const std::string& path, bool* opened) {
    LoadRequest request;
    request.mustOpen = false;
    request.opened = opened;
    return Load(path, request);
}

InStream InStream::FromFileStart(const std::string& path, size_t n) {
    LoadRequest request;
    request.mustOpen = false;
    request.startOnly = n;
    try {
        return Load(path, request);
    } catch (const std::runtime_error&) {
        return InStream();
    }
}

// A regular file in one read into a buffer of its size; a stream, or a file
// that changed size while it was read, piece by piece.
InStream InStream::Load(const std::string& path, const LoadRequest& request) {
    if (request.opened) *request.opened = false;
    uint64_t size = 0;
    const Source source = SourceOf(path, size);
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        if (request.mustOpen)
            throw std::runtime_error("Could not open file \"" + path + "\" for reading.");
        return InStream();
    }
    if (request.opened) *request.opened = true;
    try {
        if (request.startOnly) {
            std::string bytes(request.startOnly, '\0');
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f.get()));
            return InStream(std::move(bytes));
        }
        if (source == Source::File) {
            if (size > request.limit || size > SIZE_MAX)
                RefuseRead(path, "it is " + std::to_string(size) + " bytes long, more than the " +
                                     std::to_string(request.limit) +
                                     " the library reads of one input.");
            // Unbuffered: the one read goes straight into the buffer.
            std::setvbuf(f.get(), nullptr, _IONBF, 0);
            const size_t n = static_cast<size_t>(size);
            InStream in;
            in.file_ = BufferFor(n, in.fileCapacity_);
            in.data_ = in.file_.get();
            in.size_ = std::fread(in.file_.get(), 1, n, f.get());
            if (in.size_ == n && std::fgetc(f.get()) == EOF) {
                CheckReadError(f.get(), path);
                return in;
            }
            CheckReadError(f.get(), path);
            std::rewind(f.get());
        }
        std::string bytes;
        if (source == Source::Stream) ReadFirstLine(f.get(), path, bytes);
        ReadRest(f.get(), path, request.limit, bytes);
        CheckReadError(f.get(), path);
        return InStream(std::move(bytes));
    } catch (const std::bad_alloc&) {
        RefuseRead(path, "there is not enough memory to hold it.");
    } catch (const std::length_error&) {
        RefuseRead(path, "there is not enough memory to hold it.");
    }
}

namespace {

// A name no other writer can be choosing at the same moment: a random
// number, a process-wide count and the time, in hexadecimal.
std::string UniqueToken() {
    static std::atomic<uint64_t> count{0};
    uint64_t token = count.fetch_add(1) * 0x9E3779B97F4A7C15ull;
    token ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    try {
        std::random_device random;
        token ^= (uint64_t(random()) << 32) ^ random();
    } catch (const std::exception&) {
        // The count and the time still differ from any other writer's.
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(token));
    return text;
}

struct Target {
    const FileToWrite* file = nullptr;
    fs::path path;   // the file replaced: a symbolic link's own target
    bool stream = false;
    fs::path temporary;
};

[[noreturn]] void RefuseWrite(const std::string& name, const std::string& why) {
    throw std::runtime_error("Could not write the file " + Quoted(name) + ": " + why);
}

Target Prepare(const FileToWrite& file) {
    Target t;
    t.file = &file;
    t.path = fs::path(file.name);
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(t.path, ec))) {
        const fs::path resolved = fs::canonical(t.path, ec);
        if (!ec) t.path = resolved;
    }
    switch (fs::status(t.path, ec).type()) {
    case fs::file_type::directory: RefuseWrite(file.name, "it is a directory.");
    case fs::file_type::socket: RefuseWrite(file.name, "it is a socket.");
    case fs::file_type::fifo:
    case fs::file_type::character:
    case fs::file_type::block:
    case fs::file_type::unknown: t.stream = true; break;
    case fs::file_type::regular: {
        // Replacing a file takes no leave of the file itself, only of its
        // folder: a file that may not be written is not replaced either.
        const File probe(std::fopen(t.path.string().c_str(), "r+b"));
        if (!probe) RefuseWrite(file.name, Reason(errno) + ".");
        break;
    }
    default: break;
    }
    return t;
}

// Writes every byte and closes the file, or says why not.
void WriteAll(File f, std::string_view bytes, const std::string& name) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() || std::fflush(f.get()) != 0)
        RefuseWrite(name, Reason(errno) + ".");
    if (std::fclose(f.release()) != 0) RefuseWrite(name, Reason(errno) + ".");
}

// A new file beside the target, made for this write alone: a name in use is
// never opened, so no other file (or link) is written through.
File CreateTemporary(Target& t) {
    const fs::path folder = t.path.parent_path();
    const std::string base = t.path.filename().string();
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path candidate = folder / ("." + base + "." + UniqueToken() + ".tmp");
        std::error_code ec;
        if (fs::exists(fs::symlink_status(candidate, ec))) continue;
        errno = 0;
        // "x" makes the open fail where the name has come into use meanwhile;
        // a C library that does not know it has the check above.
        File f(std::fopen(candidate.string().c_str(), "wbx"));
        if (f) {
            t.temporary = candidate;
            return f;
        }
        if (errno != EEXIST)
            RefuseWrite(t.file->name, "no new file can be made in its folder: " + Reason(errno) + ".");
    }
    RefuseWrite(t.file->name, "no unused name for a new file was found in its folder.");
}

void RemoveTemporaries(const std::vector<Target>& targets) {
    for (const Target& t : targets)
        if (!t.temporary.empty()) {
            std::error_code ignored;
            fs::remove(t.temporary, ignored);
        }
}

// Writes every temporary file in full; none is left behind when one fails.
void WriteTemporaries(std::vector<Target>& targets) {
    try {
        for (Target& t : targets)
            if (!t.stream) {
                WriteAll(CreateTemporary(t), t.file->bytes, t.file->name);
                // A rewrite keeps who may read and write the file.
                std::error_code ec;
                const fs::file_status old = fs::status(t.path, ec);
                if (!ec && fs::exists(old)) fs::permissions(t.temporary, old.permissions(), ec);
            }
    } catch (...) {
        RemoveTemporaries(targets);
        throw;
    }
}

void Commit(std::vector<Target>& targets) {
    for (size_t i = 0; i < targets.size(); ++i) {
        Target& t = targets[i];
        if (t.stream) {
            File f(std::fopen(t.path.string().c_str(), "wb"));
            if (!f) {
                RemoveTemporaries(targets);
                RefuseWrite(t.file->name, Reason(errno) + ".");
            }
            try {
                WriteAll(std::move(f), t.file->bytes, t.file->name);
            } catch (...) {
                RemoveTemporaries(targets);
                throw;
            }
            continue;
        }
        std::error_code ec;
        fs::rename(t.temporary, t.path, ec);
        if (ec) {
            RemoveTemporaries(targets);
            RefuseWrite(t.file->name, "it could not be replaced: " + ec.message() + ".");
        }
        t.temporary.clear();
    }
}

} // namespace

void WriteFilesTogether(const std::vector<FileToWrite>& files) {
    std::vector<Target> targets;
    targets.reserve(files.size());
    for (const FileToWrite& file : files) targets.push_back(Prepare(file));
    WriteTemporaries(targets);
    Commit(targets);
}

void WriteFileBytes(const std::string& fileName, std::string_view bytes) {
    WriteFilesTogether({FileToWrite{fileName, bytes}});
}

} // namespace Vornik
