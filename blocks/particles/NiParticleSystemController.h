// The controller of the older particle systems: emitter settings, the live
// particles, and the head of the particle-modifier chain.
#pragma once

#include "blocks/anim/NiTimeController.h"
#include "core/Block.h"
#include "core/Values.h"

#include <cstdint>
#include <vector>

namespace Vornik {

// Declared only, which is why the two ParticleExtra accessors have their bodies in the source
// file.
class AParticleModifier;

// One live particle; 40 bytes in a file.
struct ParticleRecord {
    // The 40 bytes are two vectors of 12, three floats of 4 and two shorts of 2: 24 + 12 + 4.
    // Another member listed in Fields would change the record size and shift what follows the
    // records in a file.
    Float3 velocity;
    Float3 unknownVector;
    float lifetime = 0.0f;
    float lifespan = 0.0f;
    float timestamp = 0.0f;
    uint16_t unknownShort = 0;
    uint16_t vertexId = 0;

    // The order here is the order within a record. The controller's particle array is made of
    // these records, so a change affects each element of the list.
    template <class A> void Fields(A& a) {
        a.field("Velocity", velocity);
        a.field("Unknown Vector", unknownVector);
        a.field("Lifetime", lifetime);
        a.field("Lifespan", lifespan);
        a.field("Timestamp", timestamp);
        a.field("Unknown Short", unknownShort);
        a.field("Vertex ID", vertexId);
    }
};

// Owns the first modifier through particleExtra and reaches the others only through their next
// links. The setters store what they are given without checking ranges or adjusting related
// members, so a caller who changes one value must keep the others in step.
class NiParticleSystemController : public NiTimeController {
    VORNIK_BLOCK(NiParticleSystemController, NiTimeController)
public:
    NiParticleSystemController();
    ~NiParticleSystemController() override;

    float GetSpeed() const { return speed; }
    void SetSpeed(float s) { speed = s; }
    float GetSpeedRandom() const { return speedRandom; }
    void SetSpeedRandom(float s) { speedRandom = s; }
    float GetVerticalDirection() const { return verticalDirection; }
    void SetVerticalDirection(float d) { verticalDirection = d; }
    float GetVerticalAngle() const { return verticalAngle; }
    void SetVerticalAngle(float a) { verticalAngle = a; }
    float GetHorizontalDirection() const { return horizontalDirection; }
    void SetHorizontalDirection(float d) { horizontalDirection = d; }
    float GetHorizontalAngle() const { return horizontalAngle; }
    void SetHorizontalAngle(float a) { horizontalAngle = a; }
    float GetSize() const { return size; }
    void SetSize(float s) { size = s; }
    float GetEmitStartTime() const { return emitStartTime; }
    void SetEmitStartTime(float t) { emitStartTime = t; }
    float GetEmitStopTime() const { return emitStopTime; }
    void SetEmitStopTime(float t) { emitStopTime = t; }
    float GetEmitRate() const { return emitRate; }
    void SetEmitRate(float r) { emitRate = r; }
    float GetLifetime() const { return lifetime; }
    void SetLifetime(float l) { lifetime = l; }
    float GetLifetimeRandom() const { return lifetimeRandom; }
    void SetLifetimeRandom(float l) { lifetimeRandom = l; }
    uint16_t GetEmitFlags() const { return emitFlags; }
    void SetEmitFlags(uint16_t f) { emitFlags = f; }
    Float3 GetStartRandom() const { return startRandom; }
    void SetStartRandom(const Float3& r) { startRandom = r; }
    uint16_t GetNumValid() const { return numValid; }
    // Independent of the list: SetParticles does not change it. After shortening the list from 100
    // records to 20, a caller must lower a valid count of 30 as well.
    void SetNumValid(uint16_t n) { numValid = n; }
    // Returns a copy, so editing the result does not touch the controller. To change one particle,
    // take the list, edit the record and pass the list to SetParticles.
    std::vector<ParticleRecord> GetParticles() const { return particles; }
    // The stored count has 16 bits, so a list must stay within 65535 records to be written with
    // its true length.
    void SetParticles(const std::vector<ParticleRecord>& p) { particles = p; }

    BlockRef<NiObject> GetEmitter() const { return emitter; }
    // The link is typed as the general block class, so the compiler does not check what kind of
    // block is passed, and a reader of GetEmitter has to test the type before using it as
    // something more specific.
    void SetEmitter(const BlockRef<NiObject>& e) { emitter = e; }
    BlockRef<NiObject> GetUnknownLink() const { return unknownLink; }
    void SetUnknownLink(const BlockRef<NiObject>& l) { unknownLink = l; }
    BlockRef<AParticleModifier> GetParticleExtra() const;
    // Replaces the head and releases the old chain unless it is held elsewhere. To put M in front,
    // set M's next modifier to the present head first. The back pointers are not touched, so M
    // also needs SetController.
    void SetParticleExtra(const BlockRef<AParticleModifier>& m);
    BlockRef<NiObject> GetUnknownLink2() const { return unknownLink2; }
    void SetUnknownLink2(const BlockRef<NiObject>& l) { unknownLink2 = l; }

private:
    float speed = 0.0f;
    float speedRandom = 0.0f;
    float verticalDirection = 0.0f;
    float verticalAngle = 0.0f;
    float horizontalDirection = 0.0f;
    float horizontalAngle = 0.0f;
    float unknownFloat5 = 0.0f;
    float unknownFloat6 = 0.0f;
    float unknownFloat7 = 0.0f;
    float unknownFloat8 = 0.0f;
    float unknownFloat9 = 0.0f;
    float unknownFloat10 = 0.0f;
    float unknownFloat11 = 0.0f;
    float size = 0.0f;
    float emitStartTime = 0.0f;
    float emitStopTime = 0.0f;
    uint8_t unknownByte = 0;
    float emitRate = 0.0f;
    float lifetime = 0.0f;
    float lifetimeRandom = 0.0f;
    uint16_t emitFlags = 0;
    Float3 startRandom;
    BlockRef<NiObject> emitter;
    uint16_t unknownShort2 = 0;
    float unknownFloat13 = 0.0f;
    uint32_t unknownInt1 = 0;
    uint32_t unknownInt2 = 0;
    uint16_t unknownShort3 = 0;
    // The number of records as stored in a file. SetParticles does not update it; Fields passes it
    // to a.count together with the list.
    uint16_t numParticles = 0;
    uint16_t numValid = 0;
    std::vector<ParticleRecord> particles;
    BlockRef<NiObject> unknownLink;
    // The owning end of the chain. The modifiers' pointers back to this controller are uncounted,
    // so the two sides do not keep each other alive.
    BlockRef<AParticleModifier> particleExtra;
    BlockRef<NiObject> unknownLink2;
    // The last byte of the controller's fields, carried without an accessor. Dropping it would
    // shift whatever is read after this block.
    uint8_t trailer = 0;
};

// A distinct block type with the same fields and accessors as its base.
class NiBSPArrayController : public NiParticleSystemController {
    VORNIK_BLOCK(NiBSPArrayController, NiParticleSystemController)
};

} // namespace Vornik
