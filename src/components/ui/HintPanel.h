#pragma once

#include "base/Symbol.h"
#include "components/ui/LocalizedLabel.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

namespace KRN {

class Camera2D;
class Node;

// A label that shows a localised hint for a while beside a target node,
// optionally with an arrow node pointing at it. The target is seen through
// the world camera ("cameraName"); the panel is drawn by the target camera
// ("targetCameraName"): its place goes from the world camera's pixels
// through both viewports into the target camera's pixels, kept inside the
// view. It hides when its time is up and while the game is paused. A hint
// shows only through showHint.
class HintPanel : public LocalizedLabel {
    KRN_COMPONENT(HintPanel, LocalizedLabel, UpdateStage::FrameAnimate | UpdateStage::FrameDraw)
public:
    struct Def : LocalizedLabel::Def {
        float duration = 3.0f;
        V2f offset{0.0f, 0.0f};
        V2f frameFactor{0.0f, 0.0f};
        float arrowOffset = 5.0f;
        Symbol cameraName;
        Symbol targetCameraName;
    };

    static void declareProperties(ComponentProperties<HintPanel>& p);
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void setActive(bool active) override;
    void update(UpdateStage::Enum stage) override;

    // Shows the text key for `duration` seconds of game time beside the
    // target (none: the view's centre). False while a hint is shown.
    bool showHint(Node* target, const std::string& key, float duration, bool arrow);
    void hide();
    bool isShown() const;
    void setArrowTarget(Node* node);
    void setArrow(Node* node);
    void resetArrow() { m_arrow = m_staticArrow; }
    void setGlowScale(V2f scale);
    // Live values only.
    void setOffset(V2f offset) { m_offset = offset; }
    void setFrameFactor(V2f factor);
    void setTargetCameraName(Symbol name);
    // A point in the world camera's pixels in the target camera's pixels.
    V2f projectToTargetCamera(V2f p) const;
    // The node's position in the world camera's pixels, by its draw layer.
    V2f toWorldPixels(Node* node) const;
    // Places the panel (and its arrow) for this frame.
    void place();

    float duration = 3.0f;
    Symbol cameraName;
    // Looked up by name at each use: cameras go with a reload.
    Camera2D* worldCamera() const;
    Camera2D* targetCamera() const;
    Symbol targetCameraName() const { return m_targetCameraName; }
    V2f frameSize() const { return m_frameSize; }
    float hideTime() const { return m_hideTime; }

private:
    V2f offset() const { return m_offset; }
    void writeOffset(V2f v) { m_offset = m_savedOffset = v; }
    V2f frameFactor() const { return m_frameFactor; }
    void writeFrameFactor(V2f v);
    float arrowOffset() const { return m_arrowOffset; }
    void writeArrowOffset(float v) { m_arrowOffset = m_savedArrowOffset = v; }
    void computeFrameSize();
    Node* node(PoolHandle h) const;
    void updateArrowActivity();
    void onPauseToggled(void*);
    void hideWhenDue();

    V2f m_offset{0.0f, 0.0f}, m_savedOffset{0.0f, 0.0f};
    V2f m_frameFactor{0.0f, 0.0f}, m_savedFrameFactor{0.0f, 0.0f};
    float m_arrowOffset = 5.0f, m_savedArrowOffset = 5.0f;
    Symbol m_targetCameraName;
    V2f m_frameSize{0.0f, 0.0f};
    PoolHandle m_target, m_arrowTarget, m_arrow, m_staticArrow, m_glow;
    V2f m_glowScale{1.0f, 1.0f};
    bool m_arrowOn = false;
    bool m_subscribed = false;
    float m_hideTime = -1.0f;
};

} // namespace KRN
