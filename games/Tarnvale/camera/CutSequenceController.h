#pragma once

#include "base/Symbol.h"
#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"
#include "platform/window/InputCodes.h"

namespace KRN {
class Camera2D;
class Node;
} // namespace KRN

namespace KorrinGames {

// A camera fly-over started with the key C: "camera1" travels from the
// start node to the end node and its zoom from "startZoom" to "endZoom"
// over "duration" seconds of game time, eased (3t^2 - 2t^3) or linear,
// optionally switching the player off. Every press (and auto-repeat)
// restarts the shot; nothing hands the camera back. Missing nodes stand as
// the controller's own node; without the camera nothing moves.
class CutSequenceController : public KRN::Component {
    KRN_COMPONENT(CutSequenceController, KRN::Component, KRN::UpdateStage::FrameAnimate)
public:
    static constexpr int KeyC = 99;

    struct Def : KRN::Component::Def {
        KRN::Symbol startNodeName;
        KRN::Symbol endNodeName;
        bool eased = true;
        bool disablePlayer = true;
        float duration = 10.0f;
        float startZoom = 1.0f;
        float endZoom = 1.0f;
    };

    static void declareProperties(KRN::ComponentProperties<CutSequenceController>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum stage);

    void start();
    void onKeyUp(KRN::Key::Code key, bool, bool, bool);

    KRN::Symbol startNodeName() const { return m_startNodeName; }
    void setStartNodeName(KRN::Symbol name);
    KRN::Symbol endNodeName() const { return m_endNodeName; }
    void setEndNodeName(KRN::Symbol name);
    KRN::Node* startNode() const;
    KRN::Node* endNode() const;
    float elapsed() const { return m_elapsed; }
    // The shot's fraction for an elapsed time, eased when asked.
    float fraction(float elapsed) const;

    bool eased = true;
    bool disablePlayer = true;
    float duration = 10.0f;
    float startZoom = 1.0f;
    float endZoom = 1.0f;

private:
    static KRN::Camera2D* mainCamera();
    static void resolve(KRN::Symbol name, KRN::PoolHandle* node);

    KRN::Symbol m_startNodeName, m_endNodeName;
    KRN::PoolHandle m_start, m_end;
    float m_elapsed = 0.0f;
    bool m_connected = false;
};

} // namespace KorrinGames
