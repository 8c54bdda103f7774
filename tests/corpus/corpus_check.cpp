// corpus-check: measures the library on real files. Each NIF or KF file is
// read and written back in its own block order under its own header; each
// KFM file is read. A file passes when it reads completely and writes back
// byte for byte.
#include "CorpusFiles.h"
#include "core/Kfm.h"
#include "core/NifFile.h"
#include "core/Registry.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef VORNIK_KNOWN_FAILURES
// Used when the build defines no path for the known-failure list; --known on the command line
// replaces whichever value was compiled in.
#define VORNIK_KNOWN_FAILURES ""
#endif

using namespace Vornik;
using CorpusFiles::Lower;
using CorpusFiles::ReadAll;
namespace fs = std::filesystem;

namespace {

// SHA-1, to name known failures by content.
std::string Sha1(const std::string& data) {
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::string m = data;
    // Taken from the unpadded input, because the length that closes the last chunk must not count
    // the padding.
    const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
    // Padding is one 0x80 byte, then zeros until 8 bytes short of a 64-byte chunk, then the
    // length, high byte first. A 3-byte input gets 52 zeros and ends at 64 bytes; a 56-byte one is
    // past the mark once 0x80 is added, so it runs on to 128.
    m.push_back(static_cast<char>(0x80));
    while (m.size() % 64 != 56) m.push_back('\0');
    for (int i = 7; i >= 0; --i) m.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    auto rol = [](uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
    for (size_t off = 0; off < m.size(); off += 64) {
        uint32_t w[80];
        // Words are big-endian. Going through uint8_t first keeps a char above 0x7F from being
        // sign-extended into the other bytes.
        for (int i = 0; i < 16; ++i)
            w[i] = (uint32_t(uint8_t(m[off + 4 * i])) << 24) | (uint32_t(uint8_t(m[off + 4 * i + 1])) << 16) |
                   (uint32_t(uint8_t(m[off + 4 * i + 2])) << 8) | uint32_t(uint8_t(m[off + 4 * i + 3]));
        for (int i = 16; i < 80; ++i) w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20) { f = (b & c) | (~b & d); k = 0x5A827999; }
            else if (i < 40) { f = b ^ c ^ d; k = 0x6ED9EBA1; }
            else if (i < 60) { f = (b & c) | (b & d) | (c & d); k = 0x8F1BBCDC; }
            else { f = b ^ c ^ d; k = 0xCA62C1D6; }
            const uint32_t t = rol(a, 5) + f + e + k + w[i];
            // The order matters: each variable takes its neighbour's old value, and t has already
            // used the old a and e.
            e = d; d = c; c = rol(b, 30); b = a; a = t;
        }
        h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e;
    }
    // Five groups of 8 hex digits plus a terminator. Each group's terminator is overwritten by the
    // next group, and the last lands in out[40]. The digits are lower case, and the hashes in the
    // known-failure list must be too, since they are looked up exactly.
    char out[41];
    for (int i = 0; i < 5; ++i) std::snprintf(out + 8 * i, 9, "%08x", h[i]);
    return std::string(out, 40);
}

// Refused is a version the reader rejects, Pending a file that stops at a class the reader does
// not know but the class tree has, and Fail whatever else falls short of a pass. Only Fail can
// make the run exit with 1.
enum class Outcome { Pass, Refused, Pending, Fail };

// The version picks the table row the file is counted in. For Pending, detail must keep the
// reader's whole message, as main cuts the class name out of it.
struct Result {
    Outcome outcome;
    std::string version;
    std::string detail;
};

std::string LineVersion(const std::string& bytes) {
    const std::string line = bytes.substr(0, std::min(bytes.find('\n'), size_t(80)));
    const auto at = line.rfind("Version ");
    return at == std::string::npos ? "?" : line.substr(at + 8);
}

// Names the block whose written bytes hold the given offset.
std::string BlockAt(const FileHeader& header, const ObjectList& blocks, size_t offset) {
    // Writes the header and then each block again on its own, adding up sizes until the total
    // passes the offset. An exception here only drops the location, so the difference itself is
    // still reported.
    try {
        LinkMap links;
        for (uint32_t i = 0; i < blocks.size(); ++i) links.emplace(blocks[i], i);
        FileHeader h = header;
        OutStream head;
        h.Write(head);
        size_t end = head.Tell();
        for (size_t n = 0; n < blocks.size(); ++n) {
            OutStream out;
            blocks[n]->Write(out, links, header.version, header.userVersion);
            const size_t prefix = header.version < 0x05000001   ? 4 + blocks[n]->TypeObject().Name().size()
                                  : header.version <= 0x0A010000 ? 4
                                                                 : 0;
            end += prefix + out.Tell();
            if (offset < end) return ", in block " + std::to_string(n) + " " + blocks[n]->TypeObject().Name();
        }
        return ", in the footer";
    } catch (const std::exception&) {
        return "";
    }
}

Result CheckNif(const std::string& bytes) {
    // Starts as Fail, with the version taken from the raw bytes, so a file the reader throws on
    // still lands in its version's row.
    Result r{Outcome::Fail, LineVersion(bytes), ""};
    try {
        InStream in(bytes);
        FileHeader header;
        FileFooter footer;
        ObjectList blocks = ReadBlocksFromStream(in, &header, &footer);
        OutStream out;
        WriteBlocksToStream(out, header, blocks, footer.rootIndices);
        const std::string& back = out.str();
        if (back == bytes) {
            r.outcome = Outcome::Pass;
        } else {
            // When one side is a prefix of the other, this stops at the shorter length: 100 bytes
            // read and 96 equal bytes written give byte 96.
            size_t i = 0;
            while (i < back.size() && i < bytes.size() && back[i] == bytes[i]) ++i;
            r.detail = "written back differs at byte " + std::to_string(i) + " (sizes " +
                       std::to_string(bytes.size()) + " read, " + std::to_string(back.size()) + " written)" +
                       BlockAt(header, blocks, i);
        }
    } catch (const std::exception& e) {
        const std::string what = e.what();
        const std::string unknown = "Unknown object type encountered during file read:  ";
        // A search with rfind from position 0 is a starts-with test. The cases are told apart by
        // message text alone, so these strings must match the reader's wording, down to the two
        // spaces after the colon.
        if (what.rfind("Unsupported: NetImmerse File Format, Version", 0) == 0) {
            r.outcome = Outcome::Refused;
        } else if (what.rfind(unknown, 0) == 0 && FindInClassTree(what.substr(unknown.size()))) {
            r.outcome = Outcome::Pending;
        }
        r.detail = what;
    }
    return r;
}

// The library opens the file by its path; the bytes serve only for the version label, whose prefix
// keeps these rows apart from the NIF ones. Nothing is written back, so a pass means only that the
// read gave a positive version.
Result CheckKfm(const fs::path& p, const std::string& bytes) {
    Result r{Outcome::Fail, "kfm-" + LineVersion(bytes), ""};
    try {
        KfmFile kfm;
        const int32_t v = kfm.Read(p.string());
        if (v > 0)
            r.outcome = Outcome::Pass;
        else
            r.detail = "not a known KFM version line";
    } catch (const std::exception& e) {
        r.detail = e.what();
    }
    return r;
}

// Each entry is a hash, a tab and a note. Blank lines, # lines and lines without a tab are
// skipped, and a repeated hash keeps the last note. A list that cannot be opened gives an empty
// map, which makes every failure unexpected.
std::map<std::string, std::string> LoadKnownFailures(const std::string& path) {
    std::map<std::string, std::string> known;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        known[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return known;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> files;
    std::string knownPath = VORNIK_KNOWN_FAILURES;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--known" && i + 1 < argc) {
            knownPath = argv[++i];
            continue;
        }
        if (a == "--quiet") {
            quiet = true;
            continue;
        }
        CorpusFiles::Add(files, a);
    }
    std::sort(files.begin(), files.end());
    const auto known = LoadKnownFailures(knownPath);

    struct Row { int files = 0, pass = 0, refused = 0, pending = 0, fail = 0; };
    std::map<std::string, Row> table;
    Row total;
    int unexpected = 0;
    std::map<std::string, int> pendingClasses;
    // The reader prints its diagnostics to standard output; keep them apart.
    std::streambuf* saved = std::cout.rdbuf();
    std::ostringstream sink;
    for (const auto& p : files) {
        const std::string ext = Lower(p.extension().string());
        if (ext != ".nif" && ext != ".kf" && ext != ".kfm") continue;
        const std::string bytes = ReadAll(p);
        // Undone right after the check, before anything is reported; otherwise the report would go
        // into the sink as well.
        std::cout.rdbuf(sink.rdbuf());
        Result r = ext == ".kfm" ? CheckKfm(p, bytes) : CheckNif(bytes);
        std::cout.rdbuf(saved);
        sink.str("");
        Row& row = table[r.version];
        ++row.files;
        ++total.files;
        switch (r.outcome) {
        case Outcome::Pass:
            ++row.pass;
            ++total.pass;
            // A reminder to prune the list; it does not change the exit code.
            if (known.count(Sha1(bytes)))
                std::cout << "stale  " << p.string() << ": passes, but is listed as a known failure\n";
            break;
        case Outcome::Refused: ++row.refused; ++total.refused; break;
        case Outcome::Pending:
            ++row.pending;
            ++total.pending;
            // CheckNif sets Pending only after matching text that ends in a colon and two spaces,
            // so the find succeeds and 3 characters on is the class name.
            ++pendingClasses[r.detail.substr(r.detail.find(":  ") + 3)];
            break;
        case Outcome::Fail: {
            ++row.fail;
            ++total.fail;
            const std::string sha = Sha1(bytes);
            auto it = known.find(sha);
            if (it != known.end()) {
                // Quiet hides only the listed failures; stale entries and new failures are still
                // printed.
                if (!quiet) std::cout << "known  " << p.string() << ": " << r.detail << " [" << it->second << "]\n";
            } else {
                ++unexpected;
                std::cout << "FAIL   " << p.string() << " (" << sha << "): " << r.detail << "\n";
            }
            break;
        }
        }
    }
    std::cout << "\n" << "version        files   pass refused pending   fail\n";
    for (const auto& [version, row] : table) {
        char line[128];
        std::snprintf(line, sizeof line, "%-12s %7d %6d %7d %7d %6d\n", version.c_str(), row.files, row.pass,
                      row.refused, row.pending, row.fail);
        std::cout << line;
    }
    if (!pendingClasses.empty()) {
        // The count goes first in the pair so that sorting in reverse puts the most frequent class
        // on top; equal counts come out in reverse name order.
        std::vector<std::pair<int, std::string>> byCount;
        for (const auto& [name, n] : pendingClasses) byCount.emplace_back(n, name);
        std::sort(byCount.rbegin(), byCount.rend());
        std::cout << "\nfirst missing class of the pending files:";
        for (size_t i = 0; i < byCount.size() && i < 12; ++i)
            std::cout << " " << byCount[i].second << " (" << byCount[i].first << ")";
        std::cout << "\n";
    }
    std::cout << "\ncorpus: " << total.pass << " pass, " << total.refused << " refused, " << total.pending
              << " pending, " << total.fail << " fail\n";
    // Refused, pending and listed failures leave the exit code at 0.
    return unexpected == 0 ? 0 : 1;
}
