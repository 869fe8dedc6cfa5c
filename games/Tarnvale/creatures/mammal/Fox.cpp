/*
 * Collects the level's active fox holes once the scene is loaded, aims at the nearest, and
 * switches the fox's body between static and dynamic on sit and stand events. The readings go
 * through the stored handles on each call, so a hole that has since gone drops out of the list and
 * the count. The choice of the aimed hole is made once during loading and isn't repeated as the
 * fox moves.
 */
#include "Tarnvale/creatures/mammal/Fox.h"

#include "Tarnvale/creatures/mammal/FoxHole.h"
#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dBody.h"
#include "core/EventManager.h"
#include "core/Node.h"

#include <glm/geometric.hpp>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(Fox)

void Fox::declareProperties(KRN::ComponentProperties<Fox>& p)
{
    p.field("respawnDelay", &Fox::respawnDelay, &Def::respawnDelay);
    p.field("hiddenInBushDistance", &Fox::hiddenInBushDistance, &Def::hiddenInBushDistance);
    p.field("minShardOutsideBushDistance", &Fox::minShardOutsideBushDistance, &Def::minShardOutsideBushDistance);
    p.field("foxSitDistance", &Fox::foxSitDistance, &Def::foxSitDistance);
    p.field("jumpAngleRestriction", &Fox::jumpAngleRestriction, &Def::jumpAngleRestriction);
    p.field("jumpDistance", &Fox::jumpDistance, &Def::jumpDistance);
    // These readings are worked out from the level at run time, so they are read-only and not
    // saved.
    p.ro<KRN::PropertyType::Name>("aimedBush", &Fox::aimedBush).unsaved();
    p.ro<KRN::PropertyType::Name>("aimedShard", &Fox::aimedShard).unsaved();
    p.ro("numberOfShards", &Fox::numberOfShards).unsaved();
    p.ro("playerIsNear", &Fox::playerIsNear).unsaved();
}

void Fox::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    KRN::Node* node = owner();
    if (stage == KRN::InitStage::Allocated) {
        m_holes.clear();
        m_aimedBush = nullptr;
        m_playerIsNear = false;
        m_body = nullptr;
        return;
    }
    if (stage != KRN::InitStage::SceneLoaded || !node)
        return;
    // Held by handle, because the sit and stand handlers run later and must cope with a body that
    // is gone.
    m_body = static_cast<KRN::Box2dBody*>(node->getComponentByType(KRN::Box2dBody::_info.type, false));
    KRN::EventManager* events = the<KRN::EventManager>();
    // The two notice border names differ in case; both are data keys as written.
    KRN::Event* e = events->getEvent(node, "noticeborderTrigger_onEnter");
    e->connectMethod<Fox, &Fox::onNoticeBorderEnter>(this);
    events->addSubscriber(this, e);
    if ((e = events->getEvent(node, "noticebordertrigger.onLeave"))) {
        e->connectMethod<Fox, &Fox::onNoticeBorderLeave>(this);
        events->addSubscriber(this, e);
    }
    e = events->getEvent(node, "enterSitdown");
    e->connectMethod<Fox, &Fox::onSitDown>(this);
    events->addSubscriber(this, e);
    e = events->getEvent(node, "exitSitup");
    e->connectMethod<Fox, &Fox::onStandUp>(this);
    events->addSubscriber(this, e);
    m_playerIsNear = false;

    std::vector<KRN::Component*> all;
    KRN::ComponentManager::getComponents(all, FoxHole::_info.type);
    m_holes.clear();
    // Only holes active at this moment are taken; one switched on later stays unknown to the fox.
    for (KRN::Component* hole : all)
        if (hole->active())
            m_holes.emplace_back(static_cast<FoxHole*>(hole));
    // Must follow the loop above, since it searches the list just filled.
    aimAtNearestHole();
    setActive(true);
}

std::vector<FoxHole*> Fox::holes() const
{
    std::vector<FoxHole*> live;
    // A handle can outlive its hole, and a hole can be without a node. Both are skipped, so
    // callers may use owner() on every result unchecked.
    for (const KRN::ComponentRef<FoxHole>& ref : m_holes)
        if (FoxHole* hole = ref.get(); hole && hole->owner())
            live.push_back(hole);
    return live;
}

void Fox::aimAtNearestHole()
{
    // Also the range limit: a hole 1000 units away or farther is never aimed at. With holes at 12,
    // 8 and 8 units, the second wins, because an equal distance doesn't replace the best so far.
    float best = 1000.0f;
    m_aimedBush = nullptr;
    for (FoxHole* hole : holes()) {
        const float distance = glm::distance(hole->owner()->position(), owner()->position());
        if (distance < best) {
            best = distance;
            m_aimedBush = hole;
        }
    }
}

KRN::Symbol Fox::aimedBush() const
{
    const FoxHole* hole = m_aimedBush.get();
    return hole && hole->owner() ? hole->owner()->fullName() : KRN::EmptySymbol;
}

KRN::Symbol Fox::aimedShard() const { return KRN::EmptySymbol; }

int Fox::numberOfShards() const
{
    // Holes holding 2, 0 and 3 nodes give 5; with no live holes the result is 0.
    int count = 0;
    for (const FoxHole* hole : holes())
        count += hole->numberInside();
    return count;
}

void Fox::onSitDown(void*)
{
    // Box2D doesn't move a static body by gravity or forces, so the sitting fox stays put until
    // onStandUp makes it dynamic again.
    if (KRN::Box2dBody* body = m_body.get())
        body->setBodyType(b2_staticBody);
}

void Fox::onStandUp(void*)
{
    if (KRN::Box2dBody* body = m_body.get())
        body->setBodyType(b2_dynamicBody);
}

} // namespace KorrinGames
