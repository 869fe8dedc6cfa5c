#pragma once

#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

#include <set>
#include <vector>

namespace KRN {

class RenderBase2D;

// Gathers the renderers of its node and its subtree, except the subtrees
// named in "excludePaths", and shows or hides them together. The base of the
// visibility and colour effects (blink, flash, pulser, fades), which work on
// the collected renderers' live colours.
//
// The list is made at Created and again when the soup on the node registers
// ("soupConfigured"): static geometry below a Show bakes into a soup on the
// Show's own node, and the renderers it came from switch themselves off.
// Renderers are held by handle; one destroyed meanwhile is skipped.
class Show : public Component {
    KRN_COMPONENT(Show, Component, 0)
public:
    struct Def : Component::Def {
        std::vector<Symbol> excludePaths; // relative to the Show's node
    };

    static void declareProperties(ComponentProperties<Show>& p);

    // Allocated: visible, the node dynamic. Created: the renderers are
    // collected and "soupConfigured" is listened to.
    void init(void* data, InitStage::Enum stage) override;
    // Derived effects update in their own stage; a plain Show never does.
    virtual void update(UpdateStage::Enum) {}

    // The exclusions and the list anew (the node's own renderers first, then
    // each child's subtree depth first); excluded nodes become dynamic.
    void collectRenderers();
    // Hiding deactivates the renderers and clears their "visible" flag;
    // showing activates them, sets it and restores their saved alpha.
    void setVisible(bool visible);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    // Every renderer's live alpha back to its saved one.
    void resetAlpha();
    // The state last applied with setVisible.
    bool isVisible() const { return m_visible; }

    std::vector<Symbol> excludePaths() const { return m_excludePaths; }
    void setExcludePaths(std::vector<Symbol> paths) { m_excludePaths = std::move(paths); }

    // The collected renderers that are still alive, in list order.
    std::vector<RenderBase2D*> renderers() const;
    template <class F>
    void forEachRenderer(F&& f) const
    {
        for (RenderBase2D* renderer : renderers())
            f(*renderer);
    }

protected:
    void onSoupConfigured(void*);
    // The application's real time (running while paused) or game time, in seconds.
    static float now(bool realtime);

private:
    void visit(Node* node);

    std::vector<Symbol> m_excludePaths;
    std::set<Symbol> m_exclusions;
    std::vector<PoolHandle> m_renderers;
    bool m_visible = true;
    bool m_listening = false;
};

} // namespace KRN
