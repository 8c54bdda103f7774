// Little-endian byte builder for hand-made fixtures.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace VornikTest {

// Gathers fields one after another in a single string; each appending call returns the builder
// itself, so a fixture reads as one chain. Numbers are copied just as they lie in memory, so the
// output is little-endian only on a little-endian machine.
class Bytes {
public:
    Bytes& u8(uint8_t v) { return raw(&v, 1); }
    Bytes& u16(uint16_t v) { return raw(&v, 2); }
    Bytes& i16(int16_t v) { return raw(&v, 2); }
    Bytes& u32(uint32_t v) { return raw(&v, 4); }
    Bytes& i32(int32_t v) { return raw(&v, 4); }
    Bytes& f32(float v) { return raw(&v, 4); }
    // A uint32 length, then the text.
    Bytes& str(const std::string& s) {
        // The length counts bytes and no terminator follows: "ab" becomes 02 00 00 00 61 62.
        u32(static_cast<uint32_t>(s.size()));
        return text(s);
    }
    Bytes& text(const std::string& s) { return raw(s.data(), s.size()); }
    Bytes& line(const std::string& s) { return text(s + "\n"); }
    Bytes& append(const Bytes& b) { return text(b.data_); }
    Bytes& zeros(size_t n) {
        data_.append(n, '\0');
        return *this;
    }
    const std::string& str() const { return data_; }
    size_t size() const { return data_.size(); }
    operator const std::string&() const { return data_; }

private:
    Bytes& raw(const void* p, size_t n) {
        data_.append(static_cast<const char*>(p), n);
        return *this;
    }
    std::string data_;
};

} // namespace VornikTest
