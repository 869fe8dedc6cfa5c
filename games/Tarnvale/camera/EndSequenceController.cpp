/*
 * Builds the closing shot as one tree of actions and hands it to the base class, which holds it
 * until it is triggered. The tree is a delay followed by parallel tracks: zoom, travel, the
 * player's fade and the HUD's fade. Nodes and camera are looked up once, while the tree is built,
 * so they have to exist by the time the scene is loaded.
 */
#include "Tarnvale/camera/EndSequenceController.h"

#include "actions/CameraActions.h"
#include "actions/CoreActions.h"
#include "actions/NodeActions.h"
#include "core/Node.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

using namespace KRN;

namespace KorrinGames {

KRN_REGISTER_COMPONENT(EndSequenceController)

void EndSequenceController::init(void* data, InitStage::Enum stage)
{
    // The plain event action would subscribe its "event" here: this one
    // starts through "trigger" only.
    if (stage == InitStage::SceneLoaded) {
        // Goes straight to the base of EventAction for this stage alone; the other stages take the
        // normal path below.
        Component::init(data, stage);
        setHeldAction(buildScript());
        return;
    }
    EventAction::init(data, stage);
}

Actions::ActionBase* EndSequenceController::buildScript()
{
    Node* own = owner();
    Camera2D* camera =
        Singleton<RenderManager>::exists() ? Singleton<RenderManager>::instance()->getCamera("camera1") : nullptr;
    Node* player = Node::find(Symbolize("thePlayer"));
    Node* hud = Node::find(Symbolize("modeHUD"));
    auto* tracks = new Actions::Parallel();
    tracks->append(new Actions::Sequence(
        {new Actions::EaseInOut(new Actions::ZoomCameraTo(camera, 4.0f, 0.65f, true), 1.0f),
         new Actions::EaseIn(new Actions::ZoomCameraTo(camera, 35.0f, 0.65f, 120.0f, true), 2.0f),
         new Actions::ZoomCameraTo(camera, 100.0f, 120.0f, 120.0f, true)}));
    // The first move gets a fixed point, worked out now from where the node stands at scene load;
    // the two later moves get the node itself.
    tracks->append(new Actions::Sequence(
        {new Actions::EaseInOut(new Actions::MoveCameraTo(camera, 4.0f, own->position() + V2f(0.0f, 30.0f), true),
                                1.0f),
         new Actions::EaseInOut(new Actions::MoveCameraTo(camera, 14.0f, own, true), 1.0f),
         new Actions::MoveCameraTo(camera, 1000.0f, own, true)}));
    // Without a player the other tracks still run. The node is switched off last, after its fade.
    if (player)
        tracks->append(new Actions::Sequence({new Actions::SetForceSafeFrame(camera, 8.0f, player, 0.0f),
                                           new Actions::FadeOutNode(player, 1.5f),
                                           new Actions::SetNodeActive(player, false)}));
    if (hud)
        tracks->append(
            new Actions::Sequence({new Actions::FadeOutNode(hud, 1.5f), new Actions::SetNodeActive(hud, false)}));
    return new Actions::Sequence({new Actions::Delay(3.0f), tracks});
}

} // namespace KorrinGames
