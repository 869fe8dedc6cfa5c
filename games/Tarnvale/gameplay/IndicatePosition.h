#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <string>

namespace KRN {
class Camera2D;
class CameraTriggered;
class Node;
} // namespace KRN

namespace KorrinGames {

// Shows where its node is while the node is out of the camera's view: an
// indicator node of the level (normally on a screen layer) is put at the
// edge of the view on the line from the view's centre to the node, turned
// to point at it, with its child "content" kept upright. The indicator may
// carry a countdown label ("outsideCountdown") and a fire or ice symbol
// ("fire", frame 1 burning, frame 3 frozen).
//
// Active means shown: the node's CameraTriggered switches it on when the
// node leaves the view and off when it comes back, while "indicate" holds;
// "stopIndicating" hides it and makes it deaf to the camera until the next
// "indicate". Without an indicator node it stays inactive.
//
// The indicator and its parts are held by handle: an indicator gone
// meanwhile counts as none (the component switches off), a gone part is
// left out. A node without CameraTriggered gets one notice and stays off;
// with no camera to place against, nothing moves.
class IndicatePosition : public KRN::Component {
    KRN_COMPONENT(IndicatePosition, KRN::Component, KRN::UpdateStage::FrameAnimate)
public:
    struct Def : KRN::Component::Def {
        KRN::Symbol indicatorNodeName; // full name
        float screenMargin = 3.0f;     // world units between the view's border and the indicator's line
        float cntdwnDistance = 40.0f;  // kept with the level; nothing reads it
        bool useCountdown = true;
    };

    static void declareProperties(KRN::ComponentProperties<IndicatePosition>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void setActive(bool active) override;
    void update(KRN::UpdateStage::Enum stage);

    KRN::Symbol indicatorNodeName() const { return m_indicatorNodeName; }
    // Stores the name and looks the node and its parts up again.
    void setIndicatorNode(KRN::Symbol name);
    void showIndicator(bool show);
    void setCountdownText(const std::string& text);

    void indicate();
    void stopIndicating();
    bool indicating() const { return m_indicating; }
    void cameInsideCamera(void*);
    void fellOutOfCamera(void*);

    void showFire(bool on);
    void showIce(bool on);
    bool burning() const { return m_burning; }
    bool frozen() const { return m_frozen; }

    KRN::Node* indicator() const;
    KRN::Node* content() const;
    KRN::Node* countdown() const;
    KRN::Node* fire() const;
    float screenMargin() const { return m_screenMargin; }

    // Where the segment from `node` to `center` leaves the box (edges top,
    // right, bottom, left, the first that meets it); false when none does.
    static bool edgePoint(KRN::V2f node, KRN::V2f center, KRN::V2f boxMin, KRN::V2f boxMax, KRN::V2f* out);
    // The indicator's rotation for a node at `node` seen from `center`:
    // 0 straight above, positive counter-clockwise.
    static float pointingAngle(KRN::V2f node, KRN::V2f center);

private:
    template <void (IndicatePosition::*Method)(void*)>
    void connectOn(const char* name);
    KRN::CameraTriggered* cameraTrigger() const;
    KRN::Camera2D* camera() const;
    bool insideCamera() const;
    void onEnterBurn(void*) { showFire(true); }
    void onExitBurn(void*) { showFire(false); }
    void onFreeze(void*) { showIce(true); }
    void onUnfreeze(void*) { showIce(false); }
    void onIndicatingRespawn(void*);
    void setSymbol(bool on, bool* selected, bool* other, unsigned frame);

    KRN::PoolHandle m_cameraTrigger;
    KRN::PoolHandle m_indicator;
    KRN::PoolHandle m_content;
    KRN::PoolHandle m_countdown;
    KRN::PoolHandle m_fire;
    KRN::Symbol m_indicatorNodeName;
    float m_screenMargin = 3.0f;
    float m_cntdwnDistance = 40.0f;
    bool m_useCountdown = true;
    bool m_indicating = true;
    bool m_burning = false;
    bool m_frozen = false;
    bool m_triggerMissing = false; // found none at Created
};

} // namespace KorrinGames
