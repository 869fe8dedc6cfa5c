#pragma once

#include "components/rendering/RenderBase2D.h"
#include "memory/ObjectPool.h"

namespace KRN {

// Draws another node's renderer a second time where its own node is, with
// its own visibility and cameras. At SceneLoaded it copies the source's
// render info once (index range, transform, colour, instances, mask,
// callback renderer); each frame after drawing it registers a face without
// vertices, which the next frame draws. The source is held by handle: once
// it is gone the clone draws nothing. A face stays with the cameras from one
// frame to the next, so it names the clone, never the source, as its
// callback renderer; the clone passes the calls on while the source lives.
class RenderClone : public RenderBase2D {
    KRN_COMPONENT(RenderClone, RenderBase2D, UpdateStage::PostDraw)
public:
    struct Def : RenderBase2D::Def {
        Symbol original;
    };

    static void declareProperties(ComponentProperties<RenderClone>& p);

    // SceneLoaded: finds the node "original" names and its first renderer.
    void init(void* data, InitStage::Enum stage) override;
    // Forgets the source.
    void deInit() override;
    // Passed on to a living source that has its own callbacks.
    void onPreRender() override;
    void onPostRender() override;

    Symbol original() const { return m_original; }
    // The source renderer while it lives on its node, else null.
    RenderBase2D* source() const;

    void update(UpdateStage::Enum stage);

private:
    Symbol m_original;
    PoolHandle m_sourceNode;
    PoolHandle m_source;
};

// Keeps its node inside the view of "camera1" while the frame is drawn: at
// FrameAnimate the node moves to the nearest point of the camera's box for
// it, at FrameDrawLate back where it was, so game logic, physics and the
// next frame see its true position. Without "camera1" it does nothing.
class RenderInCamera : public Component {
    KRN_COMPONENT(RenderInCamera, Component, UpdateStage::FrameAnimate | UpdateStage::FrameDrawLate)
public:
    struct Def : Component::Def {};

    static void declareProperties(ComponentProperties<RenderInCamera>&) {}
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);

private:
    V2f m_saved{0.0f, 0.0f};
    bool m_moved = false;
};

} // namespace KRN
