// The modifiers of the older particle systems. They form a chain: the
// controller owns the first, each owns the next, and each points back to the
// controller without counting it.
#pragma once

#include "core/Block.h"
#include "core/Values.h"

#include <cstdint>
#include <vector>

namespace Vornik {

// Forward declarations are enough for the links below. Members that handle a BlockRef to
// NiAVObject or NiColorData are defined in the source files, where the full types are included.
class NiAVObject;
class NiColorData;
class NiParticleSystemController;

// Base of the chain, holding the two links that its modifiers share. A subclass adds its own
// values and does not deal with chaining.
class AParticleModifier : public NiObject {
    VORNIK_BLOCK(AParticleModifier, NiObject)
public:
    AParticleModifier();
    ~AParticleModifier() override;

    BlockRef<AParticleModifier> GetNextModifier() const { return nextModifier; }
    // Replaces the whole tail: the former next modifier is released, and with it what follows if
    // nobody else holds it. To insert M after this one, give M the old next modifier first, then
    // set M here. The chain must not lead back to an earlier modifier, since a ring of owners
    // would keep itself alive.
    void SetNextModifier(const BlockRef<AParticleModifier>& m) { nextModifier = m; }
    NiParticleSystemController* GetController() const { return controller; }
    // Sets only the back pointer. Joining the chain is a separate step, through the controller's
    // SetParticleExtra or the previous modifier's SetNextModifier.
    void SetController(NiParticleSystemController* c) { controller = c; }

private:
    BlockRef<AParticleModifier> nextModifier;
    // Not counted, because the controller already owns the chain and a counted pointer back would
    // close an ownership cycle. It does not keep the controller alive, so it must not be used
    // after the controller is gone.
    NiParticleSystemController* controller = nullptr;
};

// Needs no constructor or destructor of its own: it adds plain values, and the base class handles
// the links.
class NiGravity : public AParticleModifier {
    VORNIK_BLOCK(NiGravity, AParticleModifier)
public:
    float GetForce() const { return force; }
    void SetForce(float f) { force = f; }
    uint32_t GetType() const { return type; }
    void SetType(uint32_t t) { type = t; }
    Float3 GetPosition() const { return position; }
    void SetPosition(const Float3& p) { position = p; }
    Float3 GetDirection() const { return direction; }
    void SetDirection(const Float3& d) { direction = d; }

private:
    float unknownFloat1 = 0.0f;
    float force = 0.0f;
    uint32_t type = 0;
    Float3 position;
    Float3 direction;
};

// Its values have no accessors; they are carried between the file and memory through Fields alone.
class NiParticleBomb : public AParticleModifier {
    VORNIK_BLOCK(NiParticleBomb, AParticleModifier)

    float unknownFloat1 = 0.0f;
    float unknownFloat2 = 0.0f;
    float unknownFloat3 = 0.0f;
    float unknownFloat4 = 0.0f;
    uint32_t unknownInt1 = 0;
    uint32_t unknownInt2 = 0;
    float unknownFloat5 = 0.0f;
    float unknownFloat6 = 0.0f;
    float unknownFloat7 = 0.0f;
    float unknownFloat8 = 0.0f;
    float unknownFloat9 = 0.0f;
    float unknownFloat10 = 0.0f;
};

// Its members are defined in a source file of their own, which includes the colour data type.
class NiParticleColorModifier : public AParticleModifier {
    VORNIK_BLOCK(NiParticleColorModifier, AParticleModifier)
public:
    NiParticleColorModifier();
    ~NiParticleColorModifier() override;

    BlockRef<NiColorData> GetColorData() const;
    void SetColorData(const BlockRef<NiColorData>& d);

private:
    // A counted reference, so the colour data lives at least as long as this modifier holds it,
    // and several modifiers may share one block.
    BlockRef<NiColorData> colorData;
};

class NiParticleGrowFade : public AParticleModifier {
    VORNIK_BLOCK(NiParticleGrowFade, AParticleModifier)
public:
    float GetGrow() const { return grow; }
    void SetGrow(float g) { grow = g; }
    float GetFade() const { return fade; }
    void SetFade(float f) { fade = f; }

private:
    float grow = 0.0f;
    float fade = 0.0f;
};

class NiParticleMeshModifier : public AParticleModifier {
    VORNIK_BLOCK(NiParticleMeshModifier, AParticleModifier)
public:
    NiParticleMeshModifier();
    ~NiParticleMeshModifier() override;

    std::vector<BlockRef<NiAVObject>> GetParticleMeshes() const;
    // Takes a copy of the list, but the entries still refer to the same scene objects.
    void SetParticleMeshes(const std::vector<BlockRef<NiAVObject>>& m);

private:
    // The number as stored in a file. It can differ from the list's size between a call to
    // SetParticleMeshes and the next pass through Fields.
    uint32_t numParticleMeshes = 0;
    std::vector<BlockRef<NiAVObject>> particleMeshes;
};

class NiParticleRotation : public AParticleModifier {
    VORNIK_BLOCK(NiParticleRotation, AParticleModifier)

    uint8_t unknownByte = 0;
    float unknownFloat1 = 0.0f;
    float unknownFloat2 = 0.0f;
    float unknownFloat3 = 0.0f;
    float unknownFloat4 = 0.0f;
};

class NiPlanarCollider : public AParticleModifier {
    VORNIK_BLOCK(NiPlanarCollider, AParticleModifier)

    uint16_t unknownShort = 0;
    float unknownFloat1 = 0.0f;
    float unknownFloat2 = 0.0f;
    uint16_t unknownShort2 = 0;
    // "Unknown Float 3" to "Unknown Float 16".
    FixedArray<14, float> unknownFloats;
};

class NiSphericalCollider : public AParticleModifier {
    VORNIK_BLOCK(NiSphericalCollider, AParticleModifier)

    float unknownFloat1 = 0.0f;
    uint16_t unknownShort = 0;
    float unknownFloat2 = 0.0f;
    float unknownFloat3 = 0.0f;
    float unknownFloat4 = 0.0f;
    float unknownFloat5 = 0.0f;
};

} // namespace Vornik
