#include "Tarnvale/wind/WindFollowerManager.h"

#include "Tarnvale/wind/ForceGridWindMovement.h"
#include "components/flow/Spawner.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

#include <algorithm>
#include <cstring>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(WindFollowerManager)

void WindFollowerManager::declareProperties(KRN::ComponentProperties<WindFollowerManager>& p)
{
    using T = WindFollowerManager;
    p.field("onlySpawnInside", &T::onlySpawnInside, &Def::onlySpawnInside);
    p.field("requiredForce", &T::requiredForce, &Def::requiredForce);
    p.field("needsCameras", &T::needsCameras, &Def::needsCameras);
    p.field("insideCameraFactor", &T::insideCameraFactor, &Def::insideCameraFactor, "step=0.1 min=0 max=100");
    p.field("jumpTimeRange", &T::jumpTimeRange, &Def::jumpTimeRange);
    p.field("jumpTimeInterpolationDuration", &T::jumpTimeInterpolationDuration, &Def::jumpTimeInterpolationDuration,
            "step=0.1 min=0");
}

void WindFollowerManager::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case KRN::InitStage::Allocated:
        m_cameras.clear();
        m_followers.clear();
        m_activationTime = 0.0f;
        m_inView = true;
        break;
    case KRN::InitStage::Created:
        spawnFollowers();
        break;
    case KRN::InitStage::SceneLoaded:
        configureFollowers();
        break;
    default:
        break;
    }
}

void WindFollowerManager::deInit() { Super::deInit(); }

void WindFollowerManager::setActive(bool active)
{
    // Only a real activation stamps the time: the load's own setActive(true)
    // leaves a manager active from the start at 0.
    if (active && !this->active())
        m_activationTime = the<KRN::GameClock>()->currentTime();
    Super::setActive(active);
}

void WindFollowerManager::spawnFollowers()
{
    KRN::Node* node = owner();
    if (!node)
        return;
    std::vector<KRN::Component*> spawners;
    node->getComponents(&spawners, KRN::Spawner::_info.type, false, false, true);
    for (KRN::Component* c : spawners) {
        std::vector<KRN::PoolHandle> own;
        static_cast<KRN::Spawner*>(c)->spawn(0, &own);
        m_followers.insert(m_followers.end(), own.begin(), own.end());
    }
}

KRN::ForceGridWindMovement* WindFollowerManager::movementOf(KRN::PoolHandle follower)
{
    KRN::Node* node = KRN::NodeManager::getNode(follower);
    return node ? static_cast<KRN::ForceGridWindMovement*>(
                      node->getComponentByType(KRN::ForceGridWindMovement::_info.type, false))
                : nullptr;
}

void WindFollowerManager::configureFollowers()
{
    m_cameras.clear();
    if (Singleton<KRN::RenderManager>::exists())
        for (const auto& [name, camera] : Singleton<KRN::RenderManager>::instance()->cameras())
            if (camera && std::strcmp(name.c_str(), UICamera) != 0)
                m_cameras.push_back(name);
    KRN::Node* node = owner();
    for (KRN::PoolHandle follower : m_followers) {
        KRN::ForceGridWindMovement* movement = movementOf(follower);
        if (!movement)
            continue;
        if (onlySpawnInside && node)
            movement->setSpawnInsideNodeName(node->fullName());
        if (requiredForce.x > -1.0f)
            movement->setRequiredForce(requiredForce);
        if (jumpTimeRange.x > -1.0f) {
            KRN::Node* followerNode = movement->owner();
            const float zero = 0.0f;
            followerNode->setPropertyValue("ForceGridWindMovement", "jumpTime", &jumpTimeRange.x);
            followerNode->setPropertyValue("ForceGridWindMovement", "jumpTimeRange", &zero);
        }
    }
}

void WindFollowerManager::setFollowersActive(bool active)
{
    for (KRN::PoolHandle follower : m_followers)
        if (KRN::ForceGridWindMovement* movement = movementOf(follower))
            movement->setActive(active);
}

bool WindFollowerManager::visible()
{
    KRN::Node* node = owner();
    if (!node || !Singleton<KRN::RenderManager>::exists())
        return false;
    const KRN::RenderManager* cameras = Singleton<KRN::RenderManager>::instance();
    return std::any_of(m_cameras.begin(), m_cameras.end(), [&](KRN::FixedSymbol name) {
        const KRN::Camera2D* camera = cameras->getCamera(name);
        return camera && node->isInCamera(camera, insideCameraFactor, true);
    });
}

void WindFollowerManager::setJumpTime(float value)
{
    for (KRN::PoolHandle follower : m_followers)
        if (KRN::Node* node = KRN::NodeManager::getNode(follower))
            node->setPropertyValue("ForceGridWindMovement", "jumpTime", &value);
}

void WindFollowerManager::update(KRN::UpdateStage::Enum)
{
    bool seen = m_inView;
    if (needsCameras) {
        seen = visible();
        if (seen != m_inView)
            setFollowersActive(seen);
        m_inView = seen;
    } else if (jumpTimeRange.x < 0.0f) {
        return;
    }
    if (!seen || jumpTimeRange.x < 0.0f)
        return;
    const float now = the<KRN::GameClock>()->currentTime();
    const float start = m_activationTime;
    const float end = start + jumpTimeInterpolationDuration;
    if (end < now)
        return;
    const float t = start == end ? 1.0f : std::clamp((now - start) / (end - start), 0.0f, 1.0f);
    setJumpTime(jumpTimeRange.x + (jumpTimeRange.y - jumpTimeRange.x) * t);
}

} // namespace KorrinGames
