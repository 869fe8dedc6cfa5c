/*
 * Keeps the level's spawn points in a shared list and tracks the current one by index. Points join
 * the list at DefApplied, so it is filled before SceneLoaded looks for a current one. From then on
 * an ignition moves the index through onActivate and makeCurrent. The list and index are static,
 * so a change made by one point is seen by all.
 */
#include "Tarnvale/gameplay/SpawnPoint.h"

#include "Tarnvale/GameEvents.h"
#include "core/EventManager.h"
#include "core/Node.h"

#include <algorithm>

namespace KorrinGames {

std::vector<SpawnPoint*> SpawnPoint::s_list;
std::size_t SpawnPoint::s_actual = SpawnPoint::none;

void SpawnPoint::declareProperties(KRN::ComponentProperties<SpawnPoint>& p)
{
    p.field("isStartPoint", &SpawnPoint::m_isStartPoint, &Def::isStartPoint);
    p.ro("isActivated", &SpawnPoint::isActivated);
}

// The value for none is the largest size_t, so it fails the range test, as does an index into a
// list that has been emptied.
SpawnPoint* SpawnPoint::current() { return s_actual < s_list.size() ? s_list[s_actual] : nullptr; }

void SpawnPoint::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case KRN::InitStage::Allocated:
        m_isActivated = false;
        break;
    case KRN::InitStage::DefApplied:
        // A Def applied again (the editor) keeps the first place.
        if (std::find(s_list.begin(), s_list.end(), this) == s_list.end())
            s_list.push_back(this);
        break;
    case KRN::InitStage::Created:
        listenOnOwnNode<SpawnPoint, &SpawnPoint::onActivate>(this, "onIgnition");
        break;
    case KRN::InitStage::SceneLoaded: {
        SpawnPoint* actual = current();
        // With none current, the first point to get here takes the role and those after it find it
        // set. A current point that has lost its node counts as none.
        if (!actual || !actual->owner()) {
            m_isStartPoint = true;
            // Saved so: the level written now keeps this start point.
            if (Def* saved = static_cast<Def*>(def()))
                saved->isStartPoint = true;
            makeCurrent();
        }
        if (m_isStartPoint) {
            // Without an active Burnable nothing happens, and the point stays unlit.
            const bool burning = true;
            // "onIgnition" was hooked up at Created, so an ignition raised by this call already
            // reaches onActivate.
            owner()->setPropertyValue("Burnable", "isBurning", &burning);
        }
        break;
    }
    default:
        break;
    }
}

// Index and list are reset together, so current() gives null afterwards. The points de-initialised
// later find the list empty and skip this step.
void SpawnPoint::deInit()
{
    if (!s_list.empty()) {
        s_list.clear();
        s_actual = none;
    }
    Super::deInit();
}

void SpawnPoint::makeCurrent()
{
    const auto it = std::find(s_list.begin(), s_list.end(), this);
    s_actual = it == s_list.end() ? none : std::size_t(it - s_list.begin());
}

void SpawnPoint::onActivate(void*)
{
    m_isActivated = true;
    makeCurrent();
    // Only the first ignition counts: relighting a burnt-out point changes nothing.
    KRN::EventManager* events = the<KRN::EventManager>();
    // Both the connection and the subscription are removed, so a later ignition can't make this
    // point current again in place of one lit since.
    if (KRN::Event* ignition = events->findEvent(owner(), "onIgnition")) {
        ignition->disconnect(this);
        events->removeSubscriber(this, ignition);
    }
}

KRN_REGISTER_COMPONENT(SpawnPoint)

} // namespace KorrinGames
