#pragma once

#include "components/particlesystems/ParticleAffector.h"

namespace KRN {

class Box2dBody;

// The speed-mapped affectors follow the Box2dBody of another node, found at
// SceneLoaded and held by handle: a body that is gone (or a node without one)
// skips the frame.
class FollowedBody {
public:
    // The node's first body of exactly that type, or none.
    void follow(const Node* node);
    // From SceneLoaded on: the body of the node the path finds from the
    // affector's node; a path that finds no node keeps the body.
    void followPath(const Component& affector, Symbol path);
    void clear() { m_body = PoolHandle(); }
    // The body while it still lives on a node, else null.
    Box2dBody* body() const;

private:
    PoolHandle m_body;
};

// Maps a speed range onto a value range: t = (speed - s0) / (s1 - s0) clamped
// to 0..1, or 1 for equal ends.
float mapSpeed(float speed, V2f speedRange, V2f valueRange);

// The faster the followed body, the higher the system's current emission rate.
class EmissionRateAffector : public ParticleAffector {
    KRN_COMPONENT(EmissionRateAffector, ParticleAffector, UpdateStage::FrameAffect)
public:
    struct Def : ParticleAffector::Def {
        Symbol nodeName;
        V2f emissionRateRange{0.0f, 1.0f};
        V2f speedRange{0.0f, 1.0f};
    };
    static void declareProperties(ComponentProperties<EmissionRateAffector>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);
    // From SceneLoaded on follows the body of the node the name finds
    // (relative to the own node); a name that finds none keeps the body.
    void setNodeName(Symbol name);
    Box2dBody* body() const { return m_body.body(); }

    Symbol nodeName;
    V2f emissionRateRange{0.0f, 1.0f};
    V2f speedRange{0.0f, 1.0f};

private:
    FollowedBody m_body;
};

// Young particles are carried along with the followed body's velocity.
class LinearVelocityAffector : public ParticleAffector {
    KRN_COMPONENT(LinearVelocityAffector, ParticleAffector, UpdateStage::FrameAffect)
public:
    struct Def : ParticleAffector::Def {
        Symbol followNodeName;
        float rotateVelocityBy = 0.0f;
        float influenceAgeThreshold = 0.1f;
        float forceFactor = 1.0f;
        float speedThreshold = 0.1f;
    };
    static void declareProperties(ComponentProperties<LinearVelocityAffector>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);
    void setFollowNodeName(Symbol name);
    Symbol followNodeName() const { return m_followNodeName; }
    Box2dBody* body() const { return m_body.body(); }

    float rotateVelocityBy = 0.0f;
    float influenceAgeThreshold = 0.1f;
    float forceFactor = 1.0f;
    float speedThreshold = 0.1f;

private:
    Symbol m_followNodeName;
    FollowedBody m_body;
};

// The faster the followed body, the longer the system's particles live.
class LifetimeAffector : public ParticleAffector {
    KRN_COMPONENT(LifetimeAffector, ParticleAffector, UpdateStage::FrameAffect)
public:
    struct Def : ParticleAffector::Def {
        Symbol nodeName;
        V2f lifetimeRange{0.0f, 1.0f};
        V2f speedRange{0.0f, 1.0f};
    };
    static void declareProperties(ComponentProperties<LifetimeAffector>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);
    Box2dBody* body() const { return m_body.body(); }

    Symbol nodeName; // the followed node's full name
    V2f lifetimeRange{0.0f, 1.0f};
    V2f speedRange{0.0f, 1.0f};

private:
    FollowedBody m_body;
};

} // namespace KRN
