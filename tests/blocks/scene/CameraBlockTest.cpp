// The camera: its three layouts, its untyped owning link and its listing.
#include "EffectTestSupport.h"

#include "blocks/scene/NiCamera.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

using namespace Vornik;
using namespace EffectTest;

namespace {

// Builds the camera's bytes for six versions, round-trips them and checks the fields, the link and
// the listing. The fields follow those of the scene object parent, and the floats rise from 1 to
// 11 so that each getter can be tied to its place in the bytes.
TEST(CameraBlock, RoundTripsAtEachLayout) {
    struct Case {
        FileVersion version;
        size_t ownBytes;
    } cases[] = {
        {V(4, 2, 0, 2), 52},  {V(4, 2, 1, 0), 56},  {V(10, 0, 1, 0), 56},
        {V(10, 0, 1, 2), 56}, {V(10, 1, 0, 0), 59}, {V(20, 0, 0, 5), 59},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version);
        const FileVersion v = c.version;
        Bytes b = AVBytes(v, "Cam");
        const size_t parentEnd = b.size();
        if (v >= V(10, 1, 0, 0)) b.u16(0x1234);
        for (int i = 1; i <= 6; ++i)
            b.f32(float(i));
        // The flag splits the floats, after the sixth and before the viewport. Older layouts leave
        // it out, and the getter must then give false.
        if (v >= V(10, 1, 0, 0)) b.u8(1);
        for (int i = 7; i <= 11; ++i)
            b.f32(float(i));
        b.u32(0); // any class is accepted: block 0 is a property
        b.u32(99);
        if (v >= V(4, 2, 1, 0)) b.u32(100);
        EXPECT_EQ(b.size() - parentEnd, c.ownBytes);
        ObjectList objects = {CreateBlock("NiZBufferProperty")};
        // The one link beyond the parent's is the untyped one.
        auto camera = CastBlock<NiCamera>(RoundTrip("NiCamera", b, v, objects, AVLinks(v) + 1));
        ASSERT_TRUE(camera);
        EXPECT_EQ(camera->GetFrustumLeft(), 1.0f);
        EXPECT_EQ(camera->GetFrustumFar(), 6.0f);
        EXPECT_EQ(camera->GetUseOrthographicProjection(), v >= V(10, 1, 0, 0));
        EXPECT_EQ(camera->GetViewportLeft(), 7.0f);
        EXPECT_EQ(camera->GetViewportBottom(), 10.0f);
        EXPECT_EQ(camera->GetLODAdjust(), 11.0f);
        // The link keeps its target: it is among the owned links.
        auto owned = camera->OwnedLinks();
        ASSERT_EQ(owned.size(), 1u);
        EXPECT_EQ(owned.front().Get(), objects[0].Get());
    }
}

TEST(CameraBlock, DefaultListing) {
    BlockRef<NiCamera> camera(new NiCamera);
    const std::string own = "  Unknown Short:  0\n"
                            "  Frustum Left:  0\n"
                            "  Frustum Right:  0\n"
                            "  Frustum Top:  0\n"
                            "  Frustum Bottom:  0\n"
                            "  Frustum Near:  0\n"
                            "  Frustum Far:  0\n"
                            "  Use Orthographic Projection:  0\n"
                            "  Viewport Left:  0\n"
                            "  Viewport Right:  0\n"
                            "  Viewport Top:  0\n"
                            "  Viewport Bottom:  0\n"
                            "  LOD Adjust:  0\n"
                            "  Unknown Link?:  NULL\n"
                            "  Unknown Int:  0\n"
                            "  Unknown Int 2:  0\n";
    // The qualified call lists the parent part alone. The camera's lines follow it and show every
    // field, including those that some layouts do not store.
    EXPECT_EQ(camera->AsText(false), camera->NiAVObject::AsText(false) + own);
    EXPECT_TRUE(camera->OwnedLinks().empty());
}

} // namespace
