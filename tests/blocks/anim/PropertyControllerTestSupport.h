// Byte fixtures for the controller header every controller block opens
// with, and the listing lines it gives, for the property, morph and bone
// level-of-detail controller tests.
#pragma once

#include "blocks/scene/EffectTestSupport.h"

#include <string>

namespace PropertyControllerTest {

using namespace EffectTest;

// Distinct values, so that a field read in the wrong place shows.
inline Bytes ControllerBytes(uint32_t next, uint32_t target) {
    Bytes b;
    b.u32(next).u16(0x000C).f32(1.0f).f32(0.5f).f32(0.25f).f32(4.0f).u32(target);
    return b;
}
constexpr size_t kControllerLinks = 2;

// The listing of that header with no next controller and the given target.
inline std::string ControllerListing(const void* target) {
    return "  Next Controller:  NULL\n"
           "  Flags:  12\n"
           "  Frequency:  1\n"
           "  Phase:  0.5\n"
           "  Start Time:  0.25\n"
           "  Stop Time:  4\n"
           "  Target:  " +
           Addr(target) + "\n";
}

inline std::vector<Vornik::NiObject*>
Pointers(const std::list<Vornik::BlockRef<Vornik::NiObject>>& l) {
    std::vector<Vornik::NiObject*> out;
    for (const auto& r : l)
        out.push_back(r.Get());
    return out;
}

// Reads a block and resolves it against `objects`, expecting the error
// `message` from the resolving.
inline void ExpectResolveError(const std::string& className, const std::string& bytes,
                               FileVersion v, const Vornik::ObjectList& objects,
                               const std::string& message) {
    auto block = Vornik::CreateBlock(className);
    ASSERT_TRUE(block);
    Vornik::InStream in(bytes);
    Vornik::LinkStack links;
    block->Read(in, links, v, 0);
    try {
        block->ResolveLinks(objects, links, v, 0);
        ADD_FAILURE() << "no error resolving " << className;
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), message);
    }
}

inline const char* const kCastError = "Link could not be cast to required type during file read. "
                                      "This NIF file may be invalid or improperly understood.";

} // namespace PropertyControllerTest
