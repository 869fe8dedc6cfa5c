#pragma once

// How upright the AI birds of a yard stand, read from their transforms frame
// by frame, and the lowest each stood over a run.
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "components/animation/AnimationController.h"
#include "core/Node.h"
#include "core/NodeManager.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace KRN::Test {

// The facing flip turns a bird round beyond 135 degrees and back within 45
// (flipThreshold 0.5), so an upright bird's up axis points no lower than 45
// degrees below the horizon.
inline constexpr float LowestUpright = -0.70710678f;

// The height of a bird's up axis over its length: 1 upright, 0 on its side,
// -1 belly up. The facing flip mirrors the bird across its heading and its
// transform shows that; while a flip is under way the bird counts in the
// facing it turns to.
inline float uprightness(Node* bird)
{
    const M23f& t = bird->transformation();
    const V2f across(t[0].x, t[0].y), up(t[1].x, t[1].y);
    const float length = std::max(glm::length(across), glm::length(up));
    const auto* controller = bird->getComponent<AnimationController>();
    if (controller && controller->flipTarget() != 0.0f && !controller->flipX())
        return std::copysign(1.0f, controller->flipTarget()) * std::cos(bird->rotation());
    return length > 0.0f ? up.y / length : 1.0f;
}

// The birds of the level that no player steers.
inline std::vector<Node*> aiBirds()
{
    std::vector<Node*> birds;
    NodeManager::getNodesWithComponent(birds, "BirdStateMachine");
    std::erase_if(birds, [](Node* n) { return n->getComponent<KorrinGames::PlayableCharacter>() != nullptr; });
    return birds;
}

// The lowest uprightness of each bird over the frames looked at, with its
// state and place then.
class UprightWatch {
public:
    explicit UprightWatch(std::vector<Node*> birds) : m_birds(std::move(birds)) {}

    void look()
    {
        for (Node* bird : m_birds) {
            const float up = uprightness(bird);
            Low& low = m_lows[bird->fullName().c_str()];
            if (up >= low.up)
                continue;
            low.up = up;
            const auto* machine = bird->getComponent<KorrinGames::BirdStateMachine>();
            low.at = std::string(machine ? machine->currentStateName().c_str() : "") + " at " +
                     std::to_string(bird->worldPosition().x) + " " + std::to_string(bird->worldPosition().y);
        }
    }
    size_t birds() const { return m_birds.size(); }
    void expectUpright() const
    {
        for (const auto& [name, low] : m_lows)
            EXPECT_GE(low.up, LowestUpright) << name << " turned over, in " << low.at;
    }

private:
    struct Low {
        float up = 1.0f;
        std::string at;
    };
    std::vector<Node*> m_birds;
    std::map<std::string, Low> m_lows;
};

} // namespace KRN::Test
