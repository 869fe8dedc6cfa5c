#include "Tarnvale/creatures/bird/MagpieObserver.h"

#include "componentsystem/ComponentRef.h"
#include "core/Node.h"
#include "core/NodeManager.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(MagpieObserver)

void MagpieObserver::init(void* data, KRN::InitStage::Enum stage)
{
    CreaturesObserver::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_closest = m_player = KRN::PoolHandle();
        m_members.clear();
    }
}

MagpieObserver* MagpieObserver::closestMember() const
{
    MagpieObserver* m = m_closest.isNull() ? nullptr : KRN::resolveComponent<MagpieObserver>(m_closest);
    return m && m->owner() ? m : nullptr;
}

void MagpieObserver::setClosestMember(MagpieObserver* member) { m_closest = KRN::handleOf(member); }

std::vector<MagpieObserver*> MagpieObserver::members() const
{
    std::vector<MagpieObserver*> live;
    for (KRN::PoolHandle h : m_members)
        if (MagpieObserver* m = h.isNull() ? nullptr : KRN::resolveComponent<MagpieObserver>(h))
            if (m->owner())
                live.push_back(m);
    return live;
}

void MagpieObserver::setMembers(const std::vector<MagpieObserver*>& members)
{
    m_members.clear();
    for (MagpieObserver* m : members)
        m_members.push_back(KRN::handleOf(m));
}

KRN::Node* MagpieObserver::seenPlayer() const { return m_player.isNull() ? nullptr : KRN::NodeManager::getNode(m_player); }

void MagpieObserver::setSeenPlayer(KRN::Node* player) { m_player = player ? player->handle : KRN::PoolHandle(); }

} // namespace KorrinGames
