#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

#include <map>
#include <vector>

namespace KorrinGames {

// Makes the drawable nodes in front of the main layer around an area tremble
// sideways while something is inside it. At level load it collects the
// active nodes on layers above the main one, carrying a renderer, whose
// boxes (as camera1 sees them) overlap its own node's box. "onEnter" on the
// own node records their positions and starts the jitter: each frame x is
// its rest value plus a draw in -amount/2 to amount/2 times the frame's
// game-time step, y stays at rest. "onExit" stops and puts them back.
// Targets are held by handle; a destroyed one is skipped.
class Shaker : public KRN::Component {
    KRN_COMPONENT(Shaker, KRN::Component, KRN::UpdateStage::FrameAnimate)
public:
    struct Def : KRN::Component::Def {
        float amount = 1.0f;
    };

    static void declareProperties(KRN::ComponentProperties<Shaker>& p);
    // SceneLoaded: idle, targets collected, "onEnter" and "onExit" heard.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void start(void*);
    void stop(void*);
    void collectTargets();
    void update(KRN::UpdateStage::Enum stage);

    bool shaking() const { return m_shaking; }
    const std::vector<KRN::PoolHandle>& targets() const { return m_targets; }

private:
    float m_amount = 1.0f;
    bool m_shaking = false;
    std::vector<KRN::PoolHandle> m_targets;
    std::map<KRN::PoolHandle, KRN::V2f> m_rest;
};

} // namespace KorrinGames
