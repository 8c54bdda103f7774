// Keyframe data onto one host node's transform controller: the controller
// class each track and key type asks for, every field of the host key
// records, key times in ticks, and what a controller that cannot take the
// records is left with.
#include "PluginFixture.h"

#include "plugin/NifImporter.h"

#include "blocks/anim/NiKeyframeData.h"

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <type_traits>
#include <utility>

namespace {

using namespace Vornik;
using host::test::Part;

// Only time and value are required; tangents and the TCB numbers default to zero. The last three
// parameters run tension, bias, continuity, while Describe prints tension, continuity, bias. So a
// key built with 0.1, 0.2, 0.3 is expected back as "tcb=0.1,0.3,0.2". Tangents must have the same
// type as the value, because T is deduced from all three.
template <class T>
AnimKey<T> Key(float time, T value, T forward = T{}, T backward = T{}, float tension = 0,
               float bias = 0, float continuity = 0) {
    AnimKey<T> key;
    key.time = time;
    key.data = value;
    key.forwardTangent = forward;
    key.backwardTangent = backward;
    key.tension = tension;
    key.bias = bias;
    key.continuity = continuity;
    return key;
}

// Takes w first, whereas the host's Quat takes it last: Q(0.9, 0.3, -0.3, 0.1) corresponds to
// Quat(0.3, -0.3, 0.1, 0.9). Nothing is normalized here, so a test that needs a unit quaternion
// has to pass one.
Quaternion Q(float w, float x, float y, float z) {
    Quaternion q;
    q.w = w;
    q.x = x;
    q.y = y;
    q.z = z;
    return q;
}

// The cast lets a test ask for key types by number, including ones the importer has no controller
// for, such as 5 and 7.
KeyType Type(int t) { return static_cast<KeyType>(t); }

// Every field of a host key record, so that one comparison shows them all.
std::string Describe(const host::test::KeyRecord& record) {
    // Numbers go out with the stream's default six significant digits, so 0.1f appears as "0.1".
    // The expected strings in the tests depend on this format, down to spaces and separators; a
    // change here means changing them too.
    std::ostringstream out;
    auto p3 = [&](const Point3& p) { out << "(" << p.x << "," << p.y << "," << p.z << ")"; };
    auto q = [&](const Quat& v) {
        out << "(" << v.x << "," << v.y << "," << v.z << "," << v.w << ")";
    };
    auto scale = [&](const ScaleValue& s) {
        p3(s.s);
        out << " axis=";
        q(s.q);
    };
    // The records are alternatives of a variant with different members. The branches are if
    // constexpr so that each one is compiled just for the record types that have the fields it
    // reads.
    std::visit(
        [&](const auto& k) {
            using K = std::decay_t<decltype(k)>;
            out << host::KeyKindName(k.KeyType()) << " t=" << k.time << " f=0x" << std::hex
                << k.flags << std::dec << " ";
            if constexpr (std::is_same_v<K, LinearFloatKey>) {
                out << k.val;
            } else if constexpr (std::is_same_v<K, BezierFloatKey>) {
                out << k.val << " in=" << k.intan << " out=" << k.outtan << " len=" << k.inLength
                    << "," << k.outLength;
            } else if constexpr (std::is_same_v<K, TcbFloatKey>) {
                // The tension, continuity and bias of this record are added by the shared TCB
                // block after the chain.
                out << k.val;
            } else if constexpr (std::is_same_v<K, LinearRotationKey> ||
                                 std::is_same_v<K, BezierRotationKey>) {
                q(k.val);
            } else if constexpr (std::is_same_v<K, TcbRotationKey>) {
                // A TCB rotation record holds an axis and an angle instead of a quaternion, hence
                // the "(x,y,z)@angle" form.
                p3(k.val.axis);
                out << "@" << k.val.angle;
            } else if constexpr (std::is_same_v<K, BezierScaleKey>) {
                scale(k.val);
                out << " in=";
                p3(k.intan);
                out << " out=";
                p3(k.outtan);
                out << " len=";
                p3(k.inLength);
                p3(k.outLength);
            } else {
                // Takes the remaining record types, which hold a ScaleValue and have no tangents
                // to show. A new record type without such a value would fail to compile here until
                // it gets a branch of its own.
                scale(k.val);
            }
            // Stands apart from the chain above because the float, rotation and scale TCB records
            // share these five fields, whatever the type of their value.
            if constexpr (std::is_same_v<K, TcbFloatKey> || std::is_same_v<K, TcbRotationKey> ||
                          std::is_same_v<K, TcbScaleKey>)
                out << " tcb=" << k.tens << "," << k.cont << "," << k.bias << " ease=" << k.easeIn
                    << "," << k.easeOut;
        },
        record);
    return out.str();
}

// An axis of -1 means the controller of the part itself; 0 to 2 mean the x, y and z controllers
// below it. ClassOf uses the same convention.
std::vector<std::string> Described(INode* node, Part part, int axis = -1) {
    std::vector<std::string> result;
    for (const auto& record : host::test::Keys(node, part, axis))
        result.push_back(Describe(record));
    return result;
}

// Returns both halves of the class id in hex, with the prefix on the first half alone, as in
// "0x118f7e02,ffee238a". std::hex stays set on the stream, so it covers the second half as well. A
// part without a controller gives "none" instead of failing.
std::string ClassOf(INode* node, Part part, int axis = -1) {
    const auto id = host::test::ControllerClass(node, part, axis);
    if (!id) return "none";
    std::ostringstream out;
    out << std::hex << "0x" << id->PartA() << "," << id->PartB();
    return out.str();
}

// Calls the importer's keyframe code directly on one host node, without importing an animated
// file. Tests that loop over cases reset the host and take a new node for each case, but keep the
// same importer, so a setting changed on it carries over to the next case.
class AnimationKeysTest : public PluginFixture {
protected:
    void SetUp() override {
        PluginFixture::SetUp();
        // The importer is constructed from a file, so it gets one with nothing but a root node.
        // The keys then come solely from the data block a test hands to Apply.
        MakeNif("C:\\Models\\empty.nif", Node("Scene Root"));
        importer =
            std::make_unique<NifImporter>("C:\\Models\\empty.nif", &imp, GetCOREInterface(), TRUE);
        node = HostNode("Animated");
    }
    void TearDown() override {
        // The importer was given pointers to imp and to the host interface, so it is destroyed
        // before the base class takes its part of the fixture down.
        importer.reset();
        PluginFixture::TearDown();
    }

    // A top-level dummy with the controllers every new host node gets.
    static INode* HostNode(const std::string& name) {
        auto* dummy = static_cast<DummyObject*>(
            GetCOREInterface()->CreateInstance(HELPER_CLASS_ID, DUMMY_HELPER_CLASS_ID));
        INode* n = GetCOREInterface()->CreateObjectNode(dummy);
        n->SetName(name.c_str());
        return n;
    }

    // A position controller of a class without axes.
    static void GiveStaticPosition(INode* n) {
        // A failed ASSERT in a helper returns from the helper, not from the test that called it.
        // The tests check the resulting controller class themselves afterwards.
        ASSERT_TRUE(n->GetTMController()->SetPositionController(
            static_cast<Control*>(CreateInstance(0x900B, STATIC_POSITION_CLASS_ID))));
    }

    // Reads the transform controller from node at the time of the call, so a test may swap node
    // between calls. The result says that the import can go on, not that keys arrived: it is also
    // true for tracks that were skipped or whose controller was refused.
    bool Apply(const BlockRef<NiKeyframeData>& data) {
        return importer->ApplyKeyframes(node->GetTMController(), data, 0.0f);
    }

    // Sets the translation track alone. The block returned can be given further tracks, as the
    // tests that combine tracks do; Rotations and Scales work the same way.
    static BlockRef<NiKeyframeData> Translations(int type, std::vector<AnimKey<Float3>> keys) {
        BlockRef<NiKeyframeData> data(new NiKeyframeData);
        data->SetTranslationType(Type(type));
        data->SetTranslationKeys(keys);
        return data;
    }
    static BlockRef<NiKeyframeData> Rotations(int type, std::vector<AnimKey<Quaternion>> keys) {
        BlockRef<NiKeyframeData> data(new NiKeyframeData);
        data->SetRotationType(Type(type));
        data->SetQuaternionKeys(keys);
        return data;
    }
    static BlockRef<NiKeyframeData> Scales(int type, std::vector<AnimKey<float>> keys) {
        BlockRef<NiKeyframeData> data(new NiKeyframeData);
        data->SetScaleType(Type(type));
        data->SetScaleKeys(keys);
        return data;
    }
    static BlockRef<NiKeyframeData> XyzRotations() {
        BlockRef<NiKeyframeData> data(new NiKeyframeData);
        data->SetRotationType(KeyType::XYZ_ROTATION_KEY);
        // Each axis track has a key type of its own; the host gets Bezier
        // keys with whatever tangents the keys hold.
        data->SetXRotationType(KeyType::QUADRATIC_KEY);
        // The first key has tangents and the second has none, so the expected records show both
        // 0.25/-0.25 and 0/0.
        data->SetXRotationKeys({Key(0.5f, 1.5f, 0.25f, -0.25f), Key(1.0f, 2.5f)});
        data->SetYRotationType(KeyType::LINEAR_KEY);
        data->SetYRotationKeys({Key(0.1f, -1.0f)});
        data->SetZRotationType(KeyType::TBC_KEY);
        // The tension, bias and continuity given here have no place in a Bezier float record; the
        // expected z key shows its value 3 and zero tangents.
        data->SetZRotationKeys({Key(0.0f, 3.0f, 0.0f, 0.0f, 0.4f, 0.5f, 0.6f)});
        return data;
    }

    // The importer keeps company with this object by address, so it is declared first: members are
    // destroyed in reverse order and imp outlives importer.
    ImpInterface imp;
    std::unique_ptr<NifImporter> importer;
    // Not owned by the fixture. After host::test::Reset() the pointer must not be used until a new
    // node has been assigned, which each looping test does straight away.
    INode* node = nullptr;
};

// The three axes of one translation key, each into its own float controller.
const std::vector<AnimKey<Float3>> kTranslationKeys = {
    Key(0.5f, Float3(1, 2, 3), Float3(4, 5, 6), Float3(7, 8, 9), 0.1f, 0.2f, 0.3f),
};

// Types 2 and 4 both end in Bezier float controllers, so their expected records are identical.
// Types 1 and 3 need a class that a new node's axes do not have, so they also show that the axes
// get replaced.
TEST_F(AnimationKeysTest, TranslationKeysGoToFloatControllersOfTheKeyTypesClass) {
    struct Case {
        int type;
        const char* floatClass;
        // One expected list per axis. For x of type 2, the value 1, forward tangent 4 and backward
        // tangent 7 become "1 in=4 out=7": the forward tangent lands in the incoming field and the
        // backward one in the outgoing field. The time is 0.5 s * 30 frames * 160 ticks = 2400.
        std::vector<std::string> x, y, z;
    } cases[] = {
        {1,
         "0x2001,0",
         {"LinearFloat t=2400 f=0x0 1"},
         {"LinearFloat t=2400 f=0x0 2"},
         {"LinearFloat t=2400 f=0x0 3"}},
        {2,
         "0x2007,0",
         {"BezierFloat t=2400 f=0x1b00 1 in=4 out=7 len=0,0"},
         {"BezierFloat t=2400 f=0x1b00 2 in=5 out=8 len=0,0"},
         {"BezierFloat t=2400 f=0x1b00 3 in=6 out=9 len=0,0"}},
        {3,
         "0x442311,0",
         {"TcbFloat t=2400 f=0x0 1 tcb=0.1,0.3,0.2 ease=0,0"},
         {"TcbFloat t=2400 f=0x0 2 tcb=0.1,0.3,0.2 ease=0,0"},
         {"TcbFloat t=2400 f=0x0 3 tcb=0.1,0.3,0.2 ease=0,0"}},
        {4,
         "0x2007,0",
         {"BezierFloat t=2400 f=0x1b00 1 in=4 out=7 len=0,0"},
         {"BezierFloat t=2400 f=0x1b00 2 in=5 out=8 len=0,0"},
         {"BezierFloat t=2400 f=0x1b00 3 in=6 out=9 len=0,0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Each case starts from a new node with Bezier float axes; otherwise the controllers left
        // by the case before would decide whether a replacement is needed.
        host::test::Reset();
        node = HostNode("Animated");
        EXPECT_TRUE(Apply(Translations(c.type, kTranslationKeys)));
        EXPECT_EQ(ClassOf(node, Part::Position), "0x118f7e02,ffee238a");
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(ClassOf(node, Part::Position, axis), c.floatClass) << axis;
        EXPECT_EQ(Described(node, Part::Position, 0), c.x);
        EXPECT_EQ(Described(node, Part::Position, 1), c.y);
        EXPECT_EQ(Described(node, Part::Position, 2), c.z);
        // The data holds translation keys alone, so the other two tracks must come out empty.
        EXPECT_TRUE(host::test::Keys(node, Part::Rotation).empty());
        EXPECT_TRUE(host::test::Keys(node, Part::Scale).empty());
    }
}

TEST_F(AnimationKeysTest, QuaternionKeysGoToTheRotationControllerOfTheKeyType) {
    // Host order x, y, z, w; a unit quaternion so that its angle and axis
    // are well defined.
    const Quaternion q = Q(0.9f, 0.3f, -0.3f, 0.1f);
    // The expected axis and angle are computed by the host's own conversion of the same
    // quaternion, written in the host's order with w last. The squares 0.81 + 0.09 + 0.09 + 0.01
    // add up to 1.
    const AngAxis aa(Quat(0.3f, -0.3f, 0.1f, 0.9f));
    std::ostringstream tcbValue;
    // Must match, character for character, how Describe writes a TCB rotation value.
    tcbValue << "(" << aa.axis.x << "," << aa.axis.y << "," << aa.axis.z << ")@" << aa.angle;
    const std::vector<AnimKey<Quaternion>> keys = {
        Key(0.1f, q, Quaternion{}, Quaternion{}, 0.1f, 0.2f, 0.3f),
    };
    struct Case {
        int type;
        // With the setting on, type 3 goes to the Bezier rotation class and its tension, bias and
        // continuity are dropped; the quaternion itself is passed on unchanged.
        bool replaceTcb;
        const char* rotationClass;
        std::string key;
    } cases[] = {
        {1, false, "0x2003,0", "LinearRotation t=480 f=0x0 (0.3,-0.3,0.1,0.9)"},
        {2, false, "0x2009,0", "BezierRotation t=480 f=0x1b00 (0.3,-0.3,0.1,0.9)"},
        {3, false, "0x442313,0",
         "TcbRotation t=480 f=0x10 " + tcbValue.str() + " tcb=0.1,0.3,0.2 ease=0,0"},
        {3, true, "0x2009,0", "BezierRotation t=480 f=0x1b00 (0.3,-0.3,0.1,0.9)"},
        // The setting only concerns TCB keys.
        {1, true, "0x2003,0", "LinearRotation t=480 f=0x0 (0.3,-0.3,0.1,0.9)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " replace=" << c.replaceTcb);
        host::test::Reset();
        node = HostNode("Animated");
        // Assigned in every case, false included, because the importer outlives the loop's resets
        // and would otherwise keep the value of the case before.
        importer->ReplaceTCBRotationWithBezier = c.replaceTcb;
        EXPECT_TRUE(Apply(Rotations(c.type, keys)));
        EXPECT_EQ(ClassOf(node, Part::Rotation), c.rotationClass);
        EXPECT_EQ(Described(node, Part::Rotation), std::vector<std::string>{c.key});
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_TRUE(host::test::Keys(node, Part::Position, axis).empty());
    }
}

TEST_F(AnimationKeysTest, XyzRotationKeysAreBezierFloatKeysOfAnEulerController) {
    // A rotation controller of another class first, so that the Euler one is
    // made anew.
    EXPECT_TRUE(Apply(Rotations(2, {Key(0.0f, Q(1, 0, 0, 0))})));
    // A new node already has an Euler controller. Without this check the test could pass on that
    // one and never see a replacement.
    ASSERT_EQ(ClassOf(node, Part::Rotation), "0x2009,0");

    EXPECT_TRUE(Apply(XyzRotations()));
    EXPECT_EQ(ClassOf(node, Part::Rotation), "0x2012,0");
    EXPECT_EQ(Described(node, Part::Rotation, 0),
              (std::vector<std::string>{"BezierFloat t=2400 f=0x1b00 1.5 in=0.25 out=-0.25 len=0,0",
                                        "BezierFloat t=4800 f=0x1b00 2.5 in=0 out=0 len=0,0"}));
    // The y track is of the linear type, yet its key arrives as a Bezier record with zero
    // tangents: the axis track's own type does not choose the controller class.
    EXPECT_EQ(Described(node, Part::Rotation, 1),
              std::vector<std::string>{"BezierFloat t=480 f=0x1b00 -1 in=0 out=0 len=0,0"});
    EXPECT_EQ(Described(node, Part::Rotation, 2),
              std::vector<std::string>{"BezierFloat t=0 f=0x1b00 3 in=0 out=0 len=0,0"});
}

TEST_F(AnimationKeysTest, TheRollControllerIsReplacedAlongWithTheRotation) {
    // Starts from the TCB float class, which neither of the next two rotations asks for, so the
    // first Apply has to replace it.
    host::test::GiveRollController(node, Class_ID(0x442311, 0));
    EXPECT_TRUE(Apply(Rotations(1, {Key(0.0f, Q(1, 0, 0, 0))})));
    // The roll follows the class family of the rotation: linear quaternion keys bring a linear
    // float roll, and XYZ keys a Bezier float one.
    EXPECT_EQ(ClassOf(node, Part::Roll), "0x2001,0");
    EXPECT_TRUE(Apply(XyzRotations()));
    EXPECT_EQ(ClassOf(node, Part::Roll), "0x2007,0");
    // A roll of the wanted class is kept.
    Control* roll = host::test::ControllerOf(node, Part::Roll);
    // Type 2 changes the rotation from Euler to Bezier, but the roll it wants is the Bezier float
    // class already in place. Comparing pointers shows that the roll was not merely remade in the
    // same class.
    EXPECT_TRUE(Apply(Rotations(2, {Key(0.0f, Q(1, 0, 0, 0))})));
    EXPECT_EQ(host::test::ControllerOf(node, Part::Roll), roll);
    EXPECT_TRUE(host::test::Keys(node, Part::Roll).empty());
}

TEST_F(AnimationKeysTest, ScaleKeysGoToTheScaleControllerOfTheKeyType) {
    // The key has tangents 3 and 4, yet the Bezier cases below expect zero tangents: for scale
    // tracks they are not carried over. The TCB numbers are.
    const std::vector<AnimKey<float>> keys = {Key(1.0f, 2.0f, 3.0f, 4.0f, 0.1f, 0.2f, 0.3f)};
    // The file's single scale factor fills all three components, with an identity quaternion as
    // the stretch axes.
    const std::string uniform = "(2,2,2) axis=(0,0,0,1)";
    struct Case {
        int type;
        const char* scaleClass;
        std::string key;
    } cases[] = {
        {1, "0x2004,0", "LinearScale t=4800 f=0x0 " + uniform},
        {2, "0x2010,0",
         "BezierScale t=4800 f=0x1b00 " + uniform + " in=(0,0,0) out=(0,0,0) len=(0,0,0)(0,0,0)"},
        {3, "0x442315,0", "TcbScale t=4800 f=0x0 " + uniform + " tcb=0.1,0.3,0.2 ease=0,0"},
        {4, "0x2010,0",
         "BezierScale t=4800 f=0x1b00 " + uniform + " in=(0,0,0) out=(0,0,0) len=(0,0,0)(0,0,0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        host::test::Reset();
        node = HostNode("Animated");
        EXPECT_TRUE(Apply(Scales(c.type, keys)));
        EXPECT_EQ(ClassOf(node, Part::Scale), c.scaleClass);
        EXPECT_EQ(Described(node, Part::Scale), std::vector<std::string>{c.key});
    }
}

TEST_F(AnimationKeysTest, AllThreeTracksOfOneDataBlockArriveTogether) {
    BlockRef<NiKeyframeData> data =
        Rotations(1, {Key(0.0f, Q(1, 0, 0, 0)), Key(1.0f, Q(0, 1, 0, 0))});
    data->SetTranslationType(KeyType::LINEAR_KEY);
    data->SetTranslationKeys({Key(0.0f, Float3(1, 2, 3)), Key(0.5f, Float3(4, 5, 6))});
    data->SetScaleType(KeyType::LINEAR_KEY);
    // One key more than the other two tracks have, so that scale keys landing on another track
    // would change the counts.
    data->SetScaleKeys({Key(0.0f, 1.0f), Key(0.5f, 2.0f), Key(1.0f, 3.0f)});
    EXPECT_TRUE(Apply(data));
    EXPECT_EQ(host::test::Keys(node, Part::Position, 2).size(), 2u);
    EXPECT_EQ(host::test::Keys(node, Part::Rotation).size(), 2u);
    EXPECT_EQ(host::test::Keys(node, Part::Scale).size(), 3u);
    // The keys drive the node: at 0.5 s it stands at the second position.
    EXPECT_EQ(host::test::WorldTM(node, 2400).GetTrans(), Point3(4, 5, 6));
}

TEST_F(AnimationKeysTest, KeyTimesAreSecondsAtThirtyFramesInHostTicks) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float seconds;
        // Ticks are seconds * 30 * ticksPerFrame: 0.0335 s at 160 gives 160.8 and rounds to 161,
        // where cutting off the fraction would give 160. At 80 per frame, 0.5 s gives 1200.
        int ticksPerFrame;
        TimeValue ticks;
    } cases[] = {
        {0.5f, 160, 2400},
        {0.1f, 160, 480},
        {0.0335f, 160, 161}, // 160.8 to the nearest tick
        {0.0334f, 160, 160}, // 160.32
        {-0.01f, 160, -48},  // -47.999999
        {1.0e-4f, 160, 0},
        // A whole frame whose float lies just below it: 6079.99992 ticks.
        {1.26666665f, 160, 6080},
        {0.5f, 80, 1200}, // the host's own tick rate
        // Times a damaged file may hold stay within the host's tick range.
        {1.0e30f, 160, INT_MAX},
        {-1.0e30f, 160, INT_MIN},
        {inf, 160, INT_MAX},
        {-inf, 160, INT_MIN},
        {nan, 160, 0},
    };
    // TicksPerFrame is a global of the host, so each case must put it back.
    const int savedTicksPerFrame = TicksPerFrame;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " at " << c.ticksPerFrame);
        host::test::Reset();
        node = HostNode("Animated");
        TicksPerFrame = c.ticksPerFrame;
        Apply(Scales(1, {Key(c.seconds, 1.0f)}));
        // Restored before the ASSERT below, which leaves the test on failure and would otherwise
        // pass the changed rate on to later tests.
        TicksPerFrame = savedTicksPerFrame;
        const auto keys = host::test::Keys(node, Part::Scale);
        ASSERT_EQ(keys.size(), 1u);
        // std::get throws if the record is not a linear scale key, so the record type is checked
        // along with the time.
        EXPECT_EQ(std::get<LinearScaleKey>(keys[0]).time, c.ticks);
    }
}

TEST_F(AnimationKeysTest, EveryWholeFrameInFloatLandsOnItsTick) {
    // Ten minutes of frames at 30 per second, each time the float nearest
    // frame / 30 as a file stores it, on every track kind.
    std::vector<AnimKey<float>> floats;
    std::vector<AnimKey<Float3>> points;
    std::vector<AnimKey<Quaternion>> turns;
    for (int frame = 0; frame < 18000; ++frame) {
        // At the far end, near 600 s, neighbouring floats lie about 0.000061 s apart. The nearest
        // one is then off by at most about 0.15 ticks at 160 per frame, which rounding to the
        // nearest tick removes and truncation would not.
        const float seconds = static_cast<float>(frame / 30.0);
        floats.push_back(Key(seconds, 1.0f));
        points.push_back(Key(seconds, Float3()));
        turns.push_back(Key(seconds, Q(1, 0, 0, 0)));
    }
    BlockRef<NiKeyframeData> data = Scales(2, floats);
    // Scale is Bezier, position TCB and rotation linear, so one pass covers the time conversion
    // for three kinds of key as well as three tracks.
    data->SetTranslationType(KeyType::TBC_KEY);
    data->SetTranslationKeys(points);
    data->SetRotationType(KeyType::LINEAR_KEY);
    data->SetQuaternionKeys(turns);
    ASSERT_TRUE(Apply(data));
    for (const auto& [part, axis] : {std::pair(Part::Scale, -1), std::pair(Part::Position, 0),
                                     std::pair(Part::Position, 2), std::pair(Part::Rotation, -1)}) {
        const auto keys = host::test::Keys(node, part, axis);
        // Has to hold before the loop, since the index of a key is taken as its frame number.
        ASSERT_EQ(keys.size(), floats.size());
        // Misses are counted and reported once per track; a check inside the loop could print up
        // to 18000 failures.
        int off = 0;
        for (std::size_t frame = 0; frame < keys.size(); ++frame) {
            // The record type differs from part to part, but each has a time member, so a generic
            // visitor reads it without naming the type.
            const TimeValue t =
                std::visit([](const auto& k) { return static_cast<TimeValue>(k.time); }, keys[frame]);
            if (t != static_cast<TimeValue>(frame) * TicksPerFrame) ++off;
        }
        EXPECT_EQ(off, 0) << static_cast<int>(part) << " axis " << axis;
    }
}

TEST_F(AnimationKeysTest, APositionControllerWithoutAxesIsReplacedByPositionXYZ) {
    // This controller has no axis controllers to put float keys into. The whole position
    // controller therefore has to be exchanged before the TCB axes can be made.
    GiveStaticPosition(node);
    EXPECT_TRUE(Apply(Translations(3, kTranslationKeys)));
    EXPECT_EQ(ClassOf(node, Part::Position), "0x118f7e02,ffee238a");
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(ClassOf(node, Part::Position, axis), "0x442311,0");
        EXPECT_EQ(host::test::Keys(node, Part::Position, axis).size(), 1u);
    }
}

TEST_F(AnimationKeysTest, AControllerOfTheWantedClassIsKeptAndItsKeysReplaced) {
    // A new node's position is Position XYZ with Bezier float controllers.
    Control* position = host::test::ControllerOf(node, Part::Position);
    // Pointers are compared instead of classes, because a controller remade in the same class
    // would look the same by class id.
    Control* x = host::test::ControllerOf(node, Part::Position, 0);
    Control* scale = host::test::ControllerOf(node, Part::Scale);
    EXPECT_TRUE(Apply(Translations(
        2, {Key(0.0f, Float3(1, 1, 1)), Key(0.5f, Float3(2, 2, 2)), Key(1.0f, Float3(3, 3, 3))})));
    EXPECT_EQ(host::test::ControllerOf(node, Part::Position), position);
    EXPECT_EQ(host::test::ControllerOf(node, Part::Position, 0), x);
    EXPECT_EQ(host::test::Keys(node, Part::Position, 0).size(), 3u);

    // The second import brings one key where the first left three. Finding exactly this key at 0.1
    // s, or 480 ticks, shows that old keys are cleared and not added to.
    BlockRef<NiKeyframeData> data = Translations(2, {Key(0.1f, Float3(5, 6, 7))});
    data->SetScaleType(KeyType::QUADRATIC_KEY);
    data->SetScaleKeys({Key(0.0f, 2.0f)});
    EXPECT_TRUE(Apply(data));
    EXPECT_EQ(host::test::ControllerOf(node, Part::Position, 0), x);
    EXPECT_EQ(host::test::ControllerOf(node, Part::Scale), scale);
    EXPECT_EQ(Described(node, Part::Position, 1),
              std::vector<std::string>{"BezierFloat t=480 f=0x1b00 6 in=0 out=0 len=0,0"});
    EXPECT_EQ(host::test::Keys(node, Part::Scale).size(), 1u);
}

TEST_F(AnimationKeysTest, ATrackWithoutKeysOrOfAnotherKeyTypeLeavesItsControllerAlone) {
    Control* position = host::test::ControllerOf(node, Part::Position);
    Control* rotation = host::test::ControllerOf(node, Part::Rotation);
    Control* scale = host::test::ControllerOf(node, Part::Scale);

    // Key type 0 (the file had no keys), and types above 4 with keys.
    EXPECT_TRUE(Apply(BlockRef<NiKeyframeData>(new NiKeyframeData)));
    // Each track here does hold a key, so it is the type alone that makes the importer pass over
    // it: 5 for rotation, 7 for translation and 0 for scale.
    BlockRef<NiKeyframeData> odd = Rotations(5, {Key(0.0f, Q(1, 0, 0, 0))});
    odd->SetTranslationType(Type(7));
    odd->SetTranslationKeys({Key(0.0f, Float3(1, 2, 3))});
    odd->SetScaleType(Type(0));
    odd->SetScaleKeys({Key(0.0f, 2.0f)});
    EXPECT_TRUE(Apply(odd));

    EXPECT_EQ(host::test::ControllerOf(node, Part::Position), position);
    EXPECT_EQ(host::test::ControllerOf(node, Part::Rotation), rotation);
    EXPECT_EQ(host::test::ControllerOf(node, Part::Scale), scale);
    EXPECT_TRUE(host::test::Keys(node, Part::Scale).empty());
    // Looks at the axis controllers too, since position and Euler rotation keys would be stored
    // there and not on the part itself.
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_TRUE(host::test::Keys(node, Part::Position, axis).empty());
        EXPECT_TRUE(host::test::Keys(node, Part::Rotation, axis).empty());
    }
}

// A keyframe controller reads a key record as its own type: a record sent to
// a controller of another class would be read as the wrong record. Where the
// wanted controller cannot be had, the track gets no keys and the import
// goes on.
TEST_F(AnimationKeysTest, AControllerThatCannotBeMadeOfTheWantedClassGetsNoKeys) {
    struct Case {
        const char* what;
        // Run on the finished node, it sets up the one thing that will go wrong: a host that
        // refuses a controller, or one that cannot create it.
        std::function<void(INode*)> arrange;
        // A function, so that the data block is built inside the loop, after the host has been
        // reset and the failure arranged.
        std::function<BlockRef<NiKeyframeData>()> data;
        Part part;
        int axis;
        // The class the slot had before Apply. For most cases that is what a new node comes with:
        // Bezier float, Bezier scale or Euler. The last case has the static position controller
        // that its arrange step put there.
        const char* keptClass;
    } cases[] = {
        {"refused float sub-controller",
         [](INode*) { host::test::RefuseSetController(host::test::ControllerSlot::SubController); },
         [] { return Translations(1, kTranslationKeys); }, Part::Position, 0, "0x2007,0"},
        {"float class that cannot be made",
         [](INode*) { host::test::DisableClass(0x9003, Class_ID(0x442311, 0)); },
         [] { return Translations(3, kTranslationKeys); }, Part::Position, 2, "0x2007,0"},
        {"refused scale controller",
         [](INode*) { host::test::RefuseSetController(host::test::ControllerSlot::Scale); },
         [] { return Scales(1, {Key(0.0f, 2.0f)}); }, Part::Scale, -1, "0x2010,0"},
        {"failed scale creation", [](INode*) { host::test::FailNext("CreateInstance"); },
         [] { return Scales(3, {Key(0.0f, 2.0f)}); }, Part::Scale, -1, "0x2010,0"},
        {"refused rotation controller",
         [](INode*) { host::test::RefuseSetController(host::test::ControllerSlot::Rotation); },
         [] { return Rotations(2, {Key(0.0f, Q(1, 0, 0, 0))}); }, Part::Rotation, -1, "0x2012,0"},
        {"refused position controller",
         [](INode* n) {
             // Has to come before the refusal, because the helper itself sets a position
             // controller and asserts that the host accepts it.
             GiveStaticPosition(n);
             host::test::RefuseSetController(host::test::ControllerSlot::Position);
         },
         [] { return Translations(2, kTranslationKeys); }, Part::Position, -1, "0x53504f53,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::test::Reset();
        node = HostNode("Animated");
        // Follows HostNode on purpose: HostNode calls CreateInstance as well, so a failure armed
        // earlier could be spent on the dummy instead of the controller.
        c.arrange(node);
        // The outer macro catches an exception and the inner one a false result; a refused
        // controller may cause neither.
        EXPECT_NO_THROW(EXPECT_TRUE(Apply(c.data())));
        EXPECT_EQ(ClassOf(node, c.part, c.axis), c.keptClass);
        EXPECT_TRUE(host::test::Keys(node, c.part, c.axis).empty());
    }
}

TEST_F(AnimationKeysTest, TheEulerControllersAxesAreMadeToTakeBezierKeys) {
    // An Euler controller kept from before, whose axes are of other classes.
    Control* euler = host::test::ControllerOf(node, Part::Rotation);
    // Axis 0 becomes linear and axis 2 TCB, while axis 1 keeps its Bezier controller, so the
    // import meets both wrong and right classes under one Euler controller.
    euler->AssignController(static_cast<Control*>(CreateInstance(0x9003, Class_ID(0x2001, 0))), 0);
    euler->AssignController(static_cast<Control*>(CreateInstance(0x9003, Class_ID(0x442311, 0))),
                            2);
    ASSERT_EQ(ClassOf(node, Part::Rotation, 0), "0x2001,0");

    EXPECT_TRUE(Apply(XyzRotations()));
    // The Euler controller is of the wanted class and stays; the exchange happens one level down,
    // at its axes.
    EXPECT_EQ(host::test::ControllerOf(node, Part::Rotation), euler);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(ClassOf(node, Part::Rotation, axis), "0x2007,0") << axis;
        EXPECT_FALSE(host::test::Keys(node, Part::Rotation, axis).empty()) << axis;
    }

    // When the host keeps an axis of another class, that axis gets no keys.
    host::test::Reset();
    node = HostNode("Animated");
    euler = host::test::ControllerOf(node, Part::Rotation);
    // Put in place before the refusal below is switched on, so that the host still accepts it.
    euler->AssignController(static_cast<Control*>(CreateInstance(0x9003, Class_ID(0x442311, 0))),
                            1);
    host::test::RefuseSetController(host::test::ControllerSlot::SubController);
    EXPECT_NO_THROW(EXPECT_TRUE(Apply(XyzRotations())));
    EXPECT_EQ(ClassOf(node, Part::Rotation, 1), "0x442311,0");
    EXPECT_TRUE(host::test::Keys(node, Part::Rotation, 1).empty());
    // Axes 0 and 2 already have Bezier controllers, need no exchange and so receive their two keys
    // and one key. A refusal on one axis does not cost the others their keys.
    EXPECT_EQ(host::test::Keys(node, Part::Rotation, 0).size(), 2u);
    EXPECT_EQ(host::test::Keys(node, Part::Rotation, 2).size(), 1u);
}

TEST_F(AnimationKeysTest, OnlyTheBlocksOwnHostNodeWithAnOrdinaryControllerIsAnimatable) {
    // Makes a new block on each call, so two blocks of the same name are still different blocks.
    // The binding checks below rely on that.
    auto block = [](const std::string& name) {
        BlockRef<NiNode> n(new NiNode);
        n->SetName(name);
        return BlockRef<NiObjectNET>(n);
    };
    // A node from before the import is found by name, exactly.
    const BlockRef<NiObjectNET> animated = block("Animated");
    EXPECT_EQ(importer->FindAnimatableTM(animated), node->GetTMController());
    // The name comparison is case sensitive, so "animated" does not find "Animated".
    EXPECT_EQ(importer->FindAnimatableTM(block("animated")), nullptr);
    EXPECT_EQ(importer->FindAnimatableTM(block("Nobody")), nullptr);
    EXPECT_EQ(importer->FindAnimatableTM(BlockRef<NiObjectNET>()), nullptr);
    // Once it is a block's own, another block of the name does not reach it.
    importer->BindHostNode(animated.Get(), node);
    EXPECT_EQ(importer->FindAnimatableTM(animated), node->GetTMController());
    // The block has the right name but is not the one bound to the node, so the lookup by name
    // must not hand it a node that already belongs to another block.
    EXPECT_EQ(importer->FindAnimatableTM(block("Animated")), nullptr);
    // A Biped moves its parts itself.
    ASSERT_NE(host::CreateNewBiped(60, 0, Point3(), 2, 0, 1, 2, 3, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0,
                                   0, 0, 0, 0, 0),
              nullptr);
    for (const char* part : {"Bip01", "Bip01 Pelvis", "Bip01 Footsteps"}) {
        // Makes sure the part exists; otherwise the null result below could simply mean that no
        // node of the name was found.
        ASSERT_NE(host::test::FindNode(part), nullptr) << part;
        EXPECT_EQ(importer->FindAnimatableTM(block(part)), nullptr) << part;
    }
    // The block is still bound to its node here, so the null result comes from the missing
    // controller and not from a failed lookup.
    host::test::RemoveTMController(node);
    EXPECT_EQ(importer->FindAnimatableTM(animated), nullptr);
}

} // namespace
