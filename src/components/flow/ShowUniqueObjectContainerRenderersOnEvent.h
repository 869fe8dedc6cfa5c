#pragma once

#include "components/logic/EventSubscription.h"

#include <vector>

namespace KRN {

class RenderBase2D;
class UniqueObjectContainer;

// Shows how full the container of its root node is: of the renderers under
// the children of the "lightupNodes" (children in name order), the share the
// fill level gives is lit, the rest dark. Its event refreshes the display;
// "pulse" lets the unlit ones (all with "pulseAll") flash one after another;
// switching it off darkens the "lightoffNodes" (full names), faded when
// "fadeDuration" is set.
//
// Lit means alpha 1 only when "fadeDuration" is above 0; with 0 a refresh
// only darkens what lies beyond the count. A capacity of 0 is full: every
// renderer is lit. Renderers and running pulses are held by handle.
class ShowUniqueObjectContainerRenderersOnEvent : public EventComponent<ShowUniqueObjectContainerRenderersOnEvent> {
    KRN_COMPONENT(ShowUniqueObjectContainerRenderersOnEvent, EventComponent<ShowUniqueObjectContainerRenderersOnEvent>, 0)
public:
    // "event" comes first in memory (the base's), fifth in the file.
    struct Def : EventComponent<ShowUniqueObjectContainerRenderersOnEvent>::Def {
        float fadeDuration = 0.0f;
        bool pulseAll = false;
        float pulseAlpha = 0.1f;
        float pulseDuration = 1.0f;
        std::vector<Symbol> lightupNodes;
        std::vector<Symbol> lightoffNodes;
        bool ignoreStoredObjects = false;
    };

    static void declareProperties(ComponentProperties<ShowUniqueObjectContainerRenderersOnEvent>& p);
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void setActive(bool active) override;
    void update(UpdateStage::Enum) {}

    const std::vector<Symbol>& lightupNodes() const { return m_lightupNodes; }
    void setLightupNodes(const std::vector<Symbol>& names);
    const std::vector<Symbol>& lightoffNodes() const { return m_lightoffNodes; }
    void setLightoffNodes(const std::vector<Symbol>& names);

    // How many light-up renderers the fill level lights.
    unsigned numActiveRenderers() const;
    // Refresh (the payload is ignored).
    void onEvent(void* payload);
    // The "pulse" callback.
    void pulse();
    // The handler of "pulseDone" (payload: the renderer).
    void onPulseDone(void* renderer);

    UniqueObjectContainer* container() const;
    // The renderers, in display order; null for one that is gone.
    std::vector<RenderBase2D*> lightupRenderers() const;
    std::vector<RenderBase2D*> lightoffRenderers() const;
    unsigned shownCount() const { return m_shown; }
    // The running pulse of a light-up renderer, or the null handle.
    PoolHandle pulseOf(size_t index) const { return index < m_pulses.size() ? m_pulses[index] : PoolHandle(); }

private:
    void rebuild();
    // Light-up renderers per lit share: lamps / capacity (infinite for 0).
    float ratio() const;

    float m_fadeDuration = 0.0f;
    bool m_pulseAll = false;
    float m_pulseAlpha = 0.1f;
    float m_pulseDuration = 1.0f;
    std::vector<Symbol> m_lightupNodes;
    std::vector<Symbol> m_lightoffNodes;
    bool m_ignoreStoredObjects = false;

    PoolHandle m_container;
    std::vector<PoolHandle> m_lightup;
    std::vector<PoolHandle> m_lightoff;
    // The pulse action per light-up renderer (null: none).
    std::vector<PoolHandle> m_pulses;
    // Actions this component started and cancels when it goes.
    std::vector<PoolHandle> m_fades;
    unsigned m_shown = 0;
};

} // namespace KRN
