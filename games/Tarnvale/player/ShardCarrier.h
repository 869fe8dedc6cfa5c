#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// On the player's bird: while its Grabber pulls or holds a shard the bird
// shows its "huntedEffect", is invincible when asked, and the current level
// state scales its flying and fold speeds by the factors; letting the shard
// go undoes all three from the saved values. Grabs and releases of anything
// else, and both while switched off, change nothing - so a carrier switched
// off during a carry leaves the speeds as they are.
class ShardCarrier : public KRN::Component {
    KRN_COMPONENT(ShardCarrier, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        float dropFactor = 1.1f;
        float impulseFactor = 1.5f;
        float maxGlideVelocityFactor = 1.2f;
        float maxVelocityFactor = 1.2f;
        bool invincible = false;
    };

    static void declareProperties(KRN::ComponentProperties<ShardCarrier>& p);
    // SceneLoaded: "targetGrabbed" and "targetReleased" of the own node.
    void init(void* data, KRN::InitStage::Enum stage) override;

    // Payload: the Grabber that sent the event.
    void onGrab(void* grabber);
    void onRelease(void* grabber);

    float maxVelocityFactor = 1.2f;
    float maxGlideVelocityFactor = 1.2f;
    float impulseFactor = 1.5f;
    float dropFactor = 1.1f;
    bool invincible = false;

private:
    // The effect and the invincibility; a missing companion is reported once.
    void showCarrying(bool on);
    void reportOnce(bool* reported, const char* text);

    bool m_reportedNoAnimator = false;
    bool m_reportedNoHealth = false;
};

} // namespace KorrinGames
