#pragma once

#include "base/Symbol.h"
#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KRN {
class Box2dBody;
class Node;
} // namespace KRN

namespace KorrinGames {

// A loose piece of a statue. It knows the unique object it rests on (the
// statue's base or another part) and where it sits on it when the statue is
// whole; once that neighbour is in place, the part snaps onto its own place
// the first frame it is awake, slower than stillThreshold and within the
// tolerances, turns static there and sends "partAssembled" (payload the
// part). A part never tests again once assembled.
//
// The neighbour is held by handle: once it is gone the part stays loose. A
// part without a body, or a neighbour without one, is reported once and
// never snaps.
class ReassemblePart : public KRN::Component {
    KRN_COMPONENT(ReassemblePart, KRN::Component, KRN::UpdateStage::FrameDraw)
public:
    struct Def : KRN::Component::Def {
        KRN::V2f positionTolerance{3.0f, 3.0f};
        float rotationTolerance = 0.2f;
        float disassembleFactor = 1.5f;
        KRN::Symbol lowerNeighbour;
        float storedRotation = 0.0f;
        KRN::V2f toNeighbour{0.0f, 0.0f};
        bool assembled = false;
        float stillThreshold = 2.0f;
    };

    static void declareProperties(KRN::ComponentProperties<ReassemblePart>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage);

    KRN::V2f positionTolerance() const { return m_positionTolerance; }
    void setPositionTolerance(KRN::V2f tolerance) { m_positionTolerance = tolerance; }
    KRN::Symbol neighbourName() const { return m_lowerNeighbour; }
    // Stores the unique-object path; from SceneLoaded on also finds its node
    // in the current level.
    void setNeighbour(KRN::Symbol path);
    float storedRotation() const { return m_storedRotation; }
    void setStoredRotation(float radians) { m_storedRotation = radians; }
    // Neighbour body position minus own body position when whole.
    KRN::V2f toNeighbour() const { return m_toNeighbour; }
    void setToNeighbour(KRN::V2f offset) { m_toNeighbour = offset; }

    // The current arrangement becomes the solved one; in edit mode it is
    // also written into the saved Def, overriding a template's values.
    void storeRelativePosition();

    KRN::Node* neighbour() const;

    float rotationTolerance = 0.2f;
    float disassembleFactor = 1.5f; // kept and saved; nothing here reads it
    bool assembled = false;
    float stillThreshold = 2.0f; // world units per second

private:
    KRN::Box2dBody* ownBody() const;
    KRN::Box2dBody* neighbourBody() const;
    bool neighbourReady() const;

    KRN::V2f m_positionTolerance{3.0f, 3.0f};
    KRN::Symbol m_lowerNeighbour;
    float m_storedRotation = 0.0f;
    KRN::V2f m_toNeighbour{0.0f, 0.0f};
    KRN::PoolHandle m_body;
    KRN::PoolHandle m_neighbour;
    KRN::PoolHandle m_neighbourBody;
};

} // namespace KorrinGames
