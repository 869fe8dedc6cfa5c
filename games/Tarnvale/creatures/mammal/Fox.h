#pragma once

#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"
#include "math/Types.h"

#include <vector>

namespace KRN {
class Box2dBody;
}

namespace KorrinGames {

class FoxHole;

// The fox's data: tuning values its brain and behaviours read by property
// path, the fox holes of the level (taken once, at SceneLoaded), the
// nearest of them as the aimed bush, the count of what lies in all holes,
// and a body frozen (static) while the fox sits ("enterSitdown") and
// dynamic again when it gets up ("exitSitup").
//
// Holes and the aimed bush are held by handle: a hole destroyed later is
// neither aimed at nor counted. A hole created later is not known at all.
class Fox : public KRN::Component {
    KRN_COMPONENT(Fox, KRN::Component, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::Component::Def {
        float respawnDelay = 3.0f; // seconds
        float hiddenInBushDistance = 5.0f;
        float minShardOutsideBushDistance = 10.0f;
        float foxSitDistance = 7.0f;
        KRN::V2f jumpAngleRestriction{20.0f, 80.0f}; // degrees
        float jumpDistance = 15.0f;
    };

    static void declareProperties(KRN::ComponentProperties<Fox>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum) {}

    // The full name of the aimed hole's node, empty when none (or gone).
    KRN::Symbol aimedBush() const;
    // Never set: always empty.
    KRN::Symbol aimedShard() const;
    int numberOfShards() const;
    bool playerIsNear() const { return m_playerIsNear; }
    // The live holes in the order they were taken.
    std::vector<FoxHole*> holes() const;

    float respawnDelay = 3.0f;
    float hiddenInBushDistance = 5.0f;
    float minShardOutsideBushDistance = 10.0f;
    float foxSitDistance = 7.0f;
    KRN::V2f jumpAngleRestriction{20.0f, 80.0f};
    float jumpDistance = 15.0f;

private:
    void aimAtNearestHole();
    void onNoticeBorderEnter(void*) {}
    void onNoticeBorderLeave(void*) { m_playerIsNear = false; }
    void onSitDown(void*);
    void onStandUp(void*);

    std::vector<KRN::ComponentRef<FoxHole>> m_holes;
    KRN::ComponentRef<FoxHole> m_aimedBush;
    bool m_playerIsNear = false;
    KRN::ComponentRef<KRN::Box2dBody> m_body;
};

} // namespace KorrinGames
