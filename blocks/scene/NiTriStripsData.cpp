/*
 * Holds a mesh's triangles as strips of vertex indices and unrolls them into a plain list on
 * request. Lengths and strip count are brought in line with the strips just before a write or
 * listing, while the triangle count is updated by the setters. Both outputs run the base class
 * first, then add the fields kept here. SetStripCount must make room before SetStrip can fill a
 * strip.
 */
#include "blocks/scene/NiTriStripsData.h"

#include "blocks/scene/GeometryReadChecks.h"
#include "core/BlockImpl.h"

#include <numeric>

#include <stdexcept>
#include <string>

namespace Vornik {

template <class A> void NiTriStripsData::Fields(A& a) {
    a.field("Num Triangles", numTriangles);
    a.field("Num Strips", numStrips);
    a.array("Strip Lengths", stripLengths, numStrips);
    a.since(V(10, 1, 0, 0), [&] { a.has("Has Points", hasPoints, points); });
    // Files after 10.0.1.2 and before 10.1.0.0 hold no points at all.
    a.ver([this](FileVersion v,
                 UserVersion) { return v <= V(10, 0, 1, 2) || (v >= V(10, 1, 0, 0) && hasPoints); },
          [&] {
              // The lengths read before decide how much follows, so their total is checked ahead
              // of the strips. The uint64_t start value makes the sum run in 64 bits.
              CheckReadTotal(
                  a,
                  [&] {
                      return std::accumulate(stripLengths.begin(), stripLengths.end(), uint64_t(0));
                  },
                  2, "Points");
              a.indent([&] { a.jagged("Points", points, stripLengths); });
          });
}


VORNIK_BLOCK_TYPE(NiTriStripsData)
VORNIK_BLOCK_READ(NiTriStripsData)
VORNIK_BLOCK_RESOLVE(NiTriStripsData)
VORNIK_BLOCK_OWNED(NiTriStripsData)

// Written and listed by hand: a block read without its points keeps the
// strip lengths it read, where the generic refresh would set them from the
// (empty) strip list.
void NiTriStripsData::Write(OutStream& out, const LinkMap& links, FileVersion version,
                            UserVersion user) {
    NiTriBasedGeomData::Write(out, links, version, user);
    RefreshStripCounts();
    BlockAccess::WriteFields(*this, out, links, version, user);
}

std::string NiTriStripsData::AsText(bool verbose) {
    std::string text = NiTriBasedGeomData::AsText(verbose);
    RefreshStripCounts();
    TextArchive a(verbose, std::move(text));
    Fields(a);
    return a.Take();
}

NiTriStripsData::NiTriStripsData() = default;
NiTriStripsData::~NiTriStripsData() = default;

// Adds or overwrites lengths but drops none: with no strips held, lengths 5 and 4 stay and the
// strip count becomes 2.
void NiTriStripsData::RefreshStripCounts() {
    if (stripLengths.size() < points.size()) stripLengths.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        stripLengths[i] = static_cast<uint16_t>(points[i].size());
    numStrips = static_cast<uint16_t>(stripLengths.size());
}

std::vector<Triangle> NiTriStripsData::GetTriangles() const {
    std::vector<Triangle> result;
    for (const auto& s : points) {
        if (s.size() < 3) continue;
        result.emplace_back(s[0], s[1], s[2]);
        for (size_t i = 3; i < s.size(); ++i) {
            // Winding alternates along a strip, so odd steps reverse the order to keep all
            // triangles facing the same way. Strip 0 1 2 3 4 gives (0,1,2), (3,2,1), (2,3,4).
            if (i % 2 == 1)
                result.emplace_back(s[i], s[i - 1], s[i - 2]);
            else
                result.emplace_back(s[i - 2], s[i - 1], s[i]);
        }
    }
    return result;
}

// Strips of 5, 2 and 4 points give 3 + 0 + 2 = 5. The sum wraps at 65536, like the 16-bit field it
// fills.
uint16_t NiTriStripsData::CountStripTriangles() const {
    uint16_t sum = 0;
    for (const auto& s : points)
        if (s.size() >= 3) sum = static_cast<uint16_t>(sum + (s.size() - 2));
    return sum;
}

void NiTriStripsData::SetStripCount(int32_t count) {
    if (count < 0 || count > 65535)
        throw std::runtime_error("Invalid strip count " + std::to_string(count) +
                                 ": must be between 0 and 65535.");
    points.resize(static_cast<size_t>(count));
    // Shrunk together with the strips, because the refresh would keep the lengths of dropped ones.
    stripLengths.resize(static_cast<size_t>(count));
    numTriangles = CountStripTriangles();
    hasPoints = !points.empty();
}

void NiTriStripsData::CheckStripIndex(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= points.size())
        throw std::runtime_error(
            "Strip " + std::to_string(index) + " does not exist: the data holds " +
            std::to_string(points.size()) + " strips. Call SetStripCount to resize.");
}

std::vector<uint16_t> NiTriStripsData::GetStrip(int32_t index) const {
    CheckStripIndex(index);
    return points[static_cast<size_t>(index)];
}

void NiTriStripsData::SetStrip(int32_t index, const std::vector<uint16_t>& strip) {
    CheckStripIndex(index);
    points[static_cast<size_t>(index)] = strip;
    numTriangles = CountStripTriangles();
    // True even for an empty strip, since the index check proves that the list has an entry.
    hasPoints = true;
}

} // namespace Vornik
