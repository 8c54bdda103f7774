/*
 * Holds the out-of-line half of the byte reader and the version-dependent value encodings on top
 * of it. Reads go through the stream's cursor: a bounds test comes first, and the cursor moves
 * only once it passes, so an error names the offset where the failed step began. The bool and
 * string readers and writers mirror each other, and both directions must switch forms at the same
 * version and share one length limit. The block-name scan works on the raw bytes instead and
 * leaves the cursor alone.
 */
#include "core/Stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <locale>
#include <sstream>

namespace Vornik {

InStream::InStream(std::string bytes) : text_(std::move(bytes)) {
    // Taken from the member after the move, since a short string keeps its bytes inside the object
    // and the parameter's address would dangle.
    data_ = text_.data();
    size_ = text_.size();
}

InStream& InStream::operator=(InStream&& other) noexcept {
    if (this == &other) return *this;
    GiveBack();
    // Has to be decided before text_ is moved, because the move may change what other.text_.data()
    // returns. A default-built source has a null data_, so it takes the other branch and stays
    // null.
    const bool inText = other.data_ == other.text_.data();
    text_ = std::move(other.text_);
    file_ = std::move(other.file_);
    fileCapacity_ = other.fileCapacity_;
    other.fileCapacity_ = 0;
    // A short string moves its bytes with it.
    data_ = inText ? text_.data() : other.data_;
    size_ = other.size_;
    pos_ = other.pos_;
    emptyMemory_ = other.emptyMemory_;
    strict_ = other.strict_;
    // Leaves the source as an empty stream rather than one pointing at bytes it has given away.
    other.data_ = other.text_.data();
    other.size_ = other.pos_ = 0;
    other.emptyMemory_ = 0;
    return *this;
}

void InStream::Seek(size_t pos) {
    // A position equal to the size is allowed and means the end. Keeping pos_ at or below size_ is
    // what stops the unsigned subtraction in Remaining() from wrapping.
    if (pos > size_)
        throw std::runtime_error("Seek past the end of the data (offset " + std::to_string(pos) +
                                 ", size " + std::to_string(size_) + ").");
    pos_ = pos;
}

void InStream::Skip(size_t n) {
    // Compared with what is left, not as pos_ + n, which could overflow for a huge n.
    if (n > Remaining())
        throw std::runtime_error("Unexpected end of data: " + std::to_string(n) +
                                 " bytes to skip at offset " + std::to_string(pos_) + ", " +
                                 std::to_string(Remaining()) + " left.");
    pos_ += n;
}

void InStream::ShortRead(size_t n) const {
    throw std::runtime_error("Unexpected end of data: " + std::to_string(n) + " bytes needed at offset " +
                             std::to_string(pos_) + ", " + std::to_string(Remaining()) + " left.");
}

void InStream::BadCount(uint64_t count, const char* what) const {
    throw std::runtime_error(std::string("Invalid count ") + std::to_string(count) +
                             (what ? std::string(" for \"") + what + "\"" : std::string()) +
                             " at offset " + std::to_string(pos_) + ": only " +
                             std::to_string(Remaining()) + " bytes are left.");
}

void InStream::CheckEmptyElements(uint64_t count, uint64_t memoryEach, const char* what) {
    // Widened before multiplying, so a 32-bit size_t cannot overflow. A 1000-byte stream gets
    // 65536 + 4000 = 69536 bytes.
    const uint64_t budget = kEmptyAllowance + 4 * uint64_t(size_);
    const uint64_t spent = emptyMemory_;
    // Dividing avoids overflow in count * memoryEach; with 69536 bytes unspent and 16 per entry,
    // 4346 entries pass. The subtraction cannot wrap, as spending is added only after this test. A
    // memoryEach of zero counts as one here but spends nothing.
    if (count > (budget - spent) / std::max<uint64_t>(memoryEach, 1))
        throw std::runtime_error(std::string("Invalid count ") + std::to_string(count) +
                                 (what ? std::string(" for \"") + what + "\"" : std::string()) +
                                 " at offset " + std::to_string(pos_) +
                                 ": its entries take no bytes of the file, and a file of " +
                                 std::to_string(size_) + " bytes cannot hold that many.");
    emptyMemory_ += count * memoryEach;
}

// Takes the highest byte first: 0x04010001 gives 4.1.0.1.
std::string VersionText(FileVersion v) {
    return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." +
           std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF);
}

// The longest string the reader takes; the writer refuses a longer one, which
// would not read back.
constexpr size_t kMaxStringLength = 10000;

std::string GetString(InStream& in) {
    std::string s;
    ReadString(s, in, 0);
    return s;
}

// The four-byte form is kept up to and including 4.1.0.1 in both directions,
// so that a file written at that version reads back.
bool GetBool(InStream& in, FileVersion version) {
    if (version <= 0x04010001) return GetUInt32(in) != 0;
    return GetByte(in) != 0;
}

void PutString(const std::string& text, OutStream& out) {
    // Tested before the length goes out, so a refused string leaves nothing half-written in the
    // stream.
    if (text.size() > kMaxStringLength)
        throw std::runtime_error("Cannot write a string of " + std::to_string(text.size()) +
                                 " characters: files hold at most " +
                                 std::to_string(kMaxStringLength) + " in one string.");
    PutUInt32(static_cast<uint32_t>(text.size()), out);
    out.WriteBytes(text.data(), text.size());
}

void PutBool(bool value, OutStream& out, FileVersion version) {
    if (version <= 0x04010001)
        PutUInt32(value ? 1 : 0, out);
    else
        PutByte(value ? 1 : 0, out);
}

void VBool::Write(OutStream& out, FileVersion version) const {
    if (version <= 0x04010001)
        PutUInt32(raw_, out);
    else
        PutByte(raw_ <= 0xFF ? static_cast<uint8_t>(raw_) : 1, out);
}

void ReadBool(bool& v, InStream& in, FileVersion ver) { v = GetBool(in, ver); }
void ReadString(std::string& v, InStream& in, FileVersion) {
    const uint32_t n = GetUInt32(in);
    // Checked ahead of Take, so a garbage length gets this message and not the short-read one.
    if (n > kMaxStringLength)
        throw std::runtime_error("String too long. Not a NIF file or unsupported format?");
    v.assign(in.Take(n), n);
}

// The text stops at the first zero byte, or uses all n bytes when there is none, but the cursor
// passes all n either way. A length of 4 followed by a, b, zero, c gives "ab".
void ReadShortString(std::string& v, InStream& in, FileVersion) {
    const uint8_t n = GetByte(in);
    const char* bytes = in.Take(n);
    const void* zero = std::memchr(bytes, '\0', n);
    v.assign(bytes, zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : n);
}

void WriteBool(bool v, OutStream& out, FileVersion ver) { PutBool(v, out, ver); }
void WriteString(const std::string& v, OutStream& out, FileVersion) { PutString(v, out); }

// The length byte counts the terminator; a longer text would wrap it and
// corrupt everything after it.
void WriteShortString(const std::string& v, OutStream& out, FileVersion) {
    // 254 characters plus the terminator make 255, the most a byte can hold.
    if (v.size() > 254)
        throw std::runtime_error("Short string too long to write: " + std::to_string(v.size()) +
                                 " characters, at most 254 fit.");
    PutByte(static_cast<uint8_t>(v.size() + 1), out);
    out.WriteBytes(v.data(), v.size());
    PutByte(0, out);
}

// Without the conversion the stream would print the byte as a character.
std::ostream& PrintByte(std::ostream& os, uint8_t value) { return os << unsigned(value); }
std::ostream& PrintShortString(std::ostream& os, const std::string& text) { return os << text; }

std::string HexDump(const uint8_t* bytes, size_t count) {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os << std::hex << std::uppercase << std::setfill('0');
    for (size_t i = 0; i < count; ++i) {
        // The width applies to one insertion only and must be set again for each byte, while the
        // base and fill persist.
        os << std::setw(2) << unsigned(bytes[i]);
        // Tested first so that the last byte ends its line wherever it falls. In a full row, wider
        // gaps follow bytes 4, 8 and 12; a count of zero gives an empty string.
        if (i % 16 == 15 || i + 1 == count)
            os << "\n";
        else if (i % 16 == 7)
            os << "   ";
        else if (i % 8 == 3)
            os << "  ";
        else
            os << " ";
    }
    return os.str();
}

// Scans the buffer directly: every step is bounded by the data, so the scan
// cannot step before the start or loop at the end.
int32_t FindNextBlockName(InStream& in) {
    const std::string_view d = in.Bytes();
    const size_t start = in.Tell();
    auto isPair = [](unsigned char a, unsigned char b) {
        return (a == 'N' && b == 'i') || (a == 'R' && b == 'o') || (a == 'A' && b == 'v');
    };
    const size_t endPos = d.size() >= 8 ? d.size() - 8 : 0;
    // Signed, since the cursor may already be past endPos: with 100 bytes and the cursor at 96 the
    // result is -4.
    const auto atEnd = static_cast<int32_t>(static_cast<int64_t>(endPos) - static_cast<int64_t>(start));
    // Position p is the index of the second letter of a candidate pair.
    size_t p = start + 1;
    while (p < d.size()) {
        if (!isPair(static_cast<unsigned char>(d[p - 1]), static_cast<unsigned char>(d[p]))) {
            ++p;
            continue;
        }
        // The length field would lie before the start: the scan ends there.
        if (p < start + 5) return atEnd;
        // The pair's first letter is at p - 1 and the four length bytes lie just before it. With
        // the length at 10 to 13 and the letters at 14 and 15, p is 15 and lenPos is 10.
        const size_t lenPos = p - 5;
        uint32_t len;
        // Copied because the field can sit at any alignment.
        std::memcpy(&len, d.data() + lenPos, 4);
        if (len >= 5 && len <= 40) {
            // A plausible length whose name would run past the data ends the scan; later pairs are
            // not tried. A name ending exactly at the end is accepted.
            if (lenPos + 4 + len > d.size()) return atEnd;
            return static_cast<int32_t>(lenPos - start);
        }
        p += 2; // past both letters, forgetting them
    }
    return atEnd;
}

} // namespace Vornik
