#pragma once

#include "base/Symbol.h"
#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KorrinGames {

// The ram stuns what it runs into. What enters the notice area (the Trigger
// "noticeAreaTrigger" on the node) becomes its target until the area's child
// node reports it leaving; while it has a target and its ground pilot steers
// it sideways, whatever enters the hit area ("hitAreaTrigger") receives
// "stunByEnvironment" with a push of length 3 away from the ram. Obstacles
// that only a charging ram breaks look for this component on the body that
// hits them.
//
// The target and the pilot are held by handle: a target destroyed meanwhile
// counts as none and "currentTarget" reads empty.
class Ram : public KRN::Component {
    KRN_COMPONENT(Ram, KRN::Component, 0)
public:
    static constexpr float PushLength = 3.0f;

    struct Def : KRN::Component::Def {
        float warningDuration = 2.0f; // read by level data, not here
        float rammingDuration = 3.0f; // read by level data, not here
    };

    static void declareProperties(KRN::ComponentProperties<Ram>& p);
    // Allocated: no target, no pilot. SceneLoaded: the pilot and the events.
    void init(void* data, KRN::InitStage::Enum stage) override;

    void onEnterNoticeBorder(void* node);
    void onLeaveNoticeBorder(void* node);
    void onEnterRamBorder(void* node);

    // The name of the target, or the empty name.
    KRN::Symbol currentTarget() const;
    KRN::Node* target() const;

    // The push a node at `at` gets from a ram at `from`: (0, 0) when they
    // stand on the same spot, where no direction is defined.
    static KRN::V2f push(KRN::V2f from, KRN::V2f at);

private:
    float m_warningDuration = 2.0f;
    float m_rammingDuration = 3.0f;
    KRN::PoolHandle m_target;
    KRN::PoolHandle m_pilot;
};

} // namespace KorrinGames
