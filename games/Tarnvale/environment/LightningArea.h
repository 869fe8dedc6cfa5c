#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

#include <vector>

namespace KorrinGames {

// A thunderstorm over the area's node: "amount" bolts made from the node
// template "templateName" (each a Lightning), handed a strike inside the
// node's world bounding box in turn, one turn every "idleDuration" x to y
// seconds of game time. A bolt still striking when its turn comes is
// skipped. The bolts are root nodes the area owns; an unknown template is
// reported once and leaves the area without bolts (its turns still run).
class LightningArea : public KRN::Component {
    KRN_COMPONENT(LightningArea, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        uint32_t amount = 10;
        KRN::Symbol templateName;
        float minAngle = -20.0f; // degrees from the vertical
        float maxAngle = 20.0f;
        KRN::V2f idleDuration{1.0f, 3.0f}; // seconds between turns: shortest, longest
    };

    static void declareProperties(KRN::ComponentProperties<LightningArea>& p);
    // Allocated: no bolts, no task. SceneLoaded: the bolts and the task.
    void init(void* data, KRN::InitStage::Enum stage) override;
    // The task goes; the bolts stay with the scene.
    void deInit() override;

    uint32_t amount() const { return m_amount; }
    // Non-zero with a template: fresh bolts (the old ones destroyed), the
    // turn back on the first. Zero: only the turns stop.
    void setAmount(uint32_t amount);
    // One turn (the task's call).
    void spawn();

    const std::vector<KRN::PoolHandle>& bolts() const { return m_bolts; }
    size_t cursor() const { return m_cursor; }
    KRN::PoolHandle task() const { return m_task; }

private:
    void scheduleTurn();

    uint32_t m_amount = 10;
    KRN::Symbol m_templateName;
    float m_minAngle = -20.0f;
    float m_maxAngle = 20.0f;
    KRN::V2f m_idleDuration{1.0f, 3.0f};

    std::vector<KRN::PoolHandle> m_bolts; // root nodes, by handle
    size_t m_cursor = 0;
    KRN::PoolHandle m_task;
    KRN::PoolHandle m_path;
    bool m_reportedTemplate = false;
};

} // namespace KorrinGames
