#pragma once

#include "base/Symbol.h"
#include "components/box2d/Box2dBody.h"
#include "components/logic/NodeFilter.h"
#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "math/Types.h"

#include <map>

namespace KRN {
struct Box2dContact;
}

namespace KorrinGames {

// Makes the solid body of its node, a tree's crown, soft for what hits it
// fast. A body's first contact with the crown classifies it: slower than
// velocityThreshold it meets a solid surface for as long as it stays in the
// node's trigger; faster, its contacts are switched off step by step, so it
// sinks in, and each step it is pushed back out along the normal of that
// first contact (towards minExitVelocity) and braked along the surface,
// at the contact point (per mass with massIndependent). While inside, its
// angular damping is raised by angularDamping; the trigger's "onExit" gives
// the configured one back and ends the entry.
//
// "fixture" limits it to the named fixture of the node. A NodeFilter named
// like this component that refuses the other node leaves the contact to the
// solver; the fixture's own filter refusing it lets the body through
// untouched. normalOffset is a stored setting only.
//
// Bodies are kept by handle (an entry of a body that is gone is dropped),
// the filter too; the pusher's removal gives the bodies inside their
// configured angular damping back. Without a body on its node it does
// nothing (one notice).
class CanopyPusher : public KRN::Component {
    KRN_COMPONENT(CanopyPusher, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        float normalForce = 10.0f;
        float tangentForce = 5.0f;
        float velocityThreshold = 5.0f; // world units a second
        float minExitVelocity = 2.0f;   // along the entry normal
        float normalOffset = 2.0f;
        bool massIndependent = true;
        float angularDamping = 10.0f; // added while inside
        KRN::Symbol fixture;
    };
    struct PushData {
        KRN::V2f normal{0.0f, 0.0f}; // from the crown towards the body, at the first touch
        bool slow = false;
    };

    static void declareProperties(KRN::ComponentProperties<CanopyPusher>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum) {}

    void onPreSolveCollision(void* contact);
    void onExit(void* node);

    // The entry of a body inside, or null.
    const PushData* entry(const KRN::Box2dBody* body) const;
    std::size_t bodiesInside() const { return m_inside.size(); }

    float normalForce = 10.0f;
    float tangentForce = 5.0f;
    float velocityThreshold = 5.0f;
    float minExitVelocity = 2.0f;
    float normalOffset = 2.0f;
    bool massIndependent = true;
    float angularDamping = 10.0f;
    KRN::Symbol fixture;

private:
    void applyPush(const KRN::Box2dContact& contact, const PushData& data);

    std::map<u64, PushData> m_inside; // by the body's handle
    KRN::ComponentRef<KRN::NodeFilter> m_filter;
};

} // namespace KorrinGames
