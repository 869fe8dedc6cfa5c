#pragma once

// The player's bird on the ground, played by keys through the game's
// frames: the game started with the bird at a saved place (the progress
// file's "playerPosition", as a player's save puts it back), where the
// ground under it holds its middle, and what state it is in.
#include "games/Tarnvale/levels/Walkthrough.h"

#include "Tarnvale/bird/BirdStateMachine.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Raycast.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>

namespace KRN::Test {

// The states the bird went through, in order: how often it entered and
// left each, and the way it went (each entry after the first state marked
// with its tick, when given).
struct StateWatch {
    explicit StateWatch(std::string now = {}) : last(std::move(now)), way(last) {}
    void see(const std::string& now, int tick = -1)
    {
        if (now == last)
            return;
        if (!last.empty()) {
            ++changes;
            ++entries[now];
            ++exits[last];
        }
        way += (way.empty() ? "" : " -> ") + (tick >= 0 ? std::to_string(tick) + ":" : std::string()) + now;
        last = now;
    }
    int count(const std::string& state) const
    {
        const auto found = entries.find(state);
        return found == entries.end() ? 0 : found->second;
    }
    int mostEntries() const
    {
        int most = 0;
        for (const auto& [state, count] : entries)
            most = std::max(most, count);
        return most;
    }
    std::string last, way;
    std::map<std::string, int> entries, exits;
    int changes = 0;
};

class GroundPlay : public LevelPlay {
protected:
    // The bird's body: a circle of this radius.
    static constexpr float birdRadius = 0.5f;
    // How far above its resting height on the ground under it the bird's
    // middle may be while it walks: the ground's skin (0.033, a polygon's
    // radius in the physics), the contacts' give and the corners it rounds
    // (about 0.06 at worst, at the crag's and the 45 degree hill's edges).
    static constexpr float onTheGround = 0.1f;
    // Its pace walking on flat ground, units a second: its walkSpeed of 4
    // against the ground's friction.
    static constexpr float flatWalk = 2.9f;

    // The game started in `level` of `package` with the bird saved at `at`.
    void startAt(const char* level, const char* package, V2f at)
    {
        std::ostringstream progress;
        progress << "playerPosition=\"" << at.x << " " << at.y
                 << "\" health=\"100\" lives=\"0\" coins=\"0\" lastLevelName=\"" << level
                 << "\" lastLevelKind=\"Singleplayer\" reachedLevels=\"meadow," << level << "\"";
        writeProgress(progress.str(), package);
        startGame("Singleplayer", level, 1, package);
        ASSERT_EQ(stateName(), std::string("Singleplayer.") + level);
        ASSERT_NE(bird(), nullptr);
        ASSERT_LT(glm::length(bird()->worldPosition() - at), 0.5f) << "the saved place";
    }
    // The bird put at `at` at rest, in the running level: a case plays
    // several stands in one level's load.
    static void placeBird(V2f at)
    {
        Box2dBody* body = bird()->getComponent<Box2dBody>();
        body->setModelPosition(at);
        body->setModelVelocity(V2f(0.0f, 0.0f));
    }
    // Let go, until it stands on the ground ("landed"), at most `limit` frames.
    bool landWithin(int limit)
    {
        hold({});
        for (int f = 0; birdState() != "landed" && f < limit; ++f)
            frame();
        return birdState() == "landed";
    }

    // From now on, with the keys held as they are, it comes to a stop
    // within half a second, less than `stop` from here, and stays there.
    void expectStands(float stop, const std::string& what)
    {
        const V2f from = birdAt();
        frames(30);
        const V2f stopped = birdAt();
        frames(90);
        EXPECT_TRUE(inState("landed")) << what << ": " << birdState() << " at " << text(birdAt());
        EXPECT_LT(glm::length(stopped - from), stop) << what << ": from " << text(from) << " to " << text(stopped);
        EXPECT_LT(glm::length(birdAt() - stopped), 0.02f)
            << what << ": at " << text(stopped) << " half a second on, at " << text(birdAt()) << " two seconds on";
    }

    // The top of what stops the bird under x, cast down from y.
    static float groundTop(float x, float fromY)
    {
        static const u16 player = Box2dManager::collisionCategory({FixedSymbolize("player")});
        const V2f to(x, fromY - 40.0f);
        for (V2f start(x, fromY);;) {
            const RaycastCallback hit = Raycast::cast(start, to, true, "environment", 0);
            if (!hit.fixture)
                return -1.0e9f;
            if (hit.fixture->collisionMaskBits() & player)
                return hit.point.y;
            start = hit.point - V2f(0.0f, 0.01f);
        }
    }
    // Where the ground under x holds the bird's middle: the lowest height
    // at which its circle meets nothing below.
    static float restingHeight(float x, float fromY)
    {
        float highest = -1.0e9f;
        constexpr int samples = 40;
        for (int i = 0; i <= samples; ++i) {
            const float dx = birdRadius * (2.0f * float(i) / samples - 1.0f);
            highest = std::max(highest, groundTop(x + dx, fromY) + std::sqrt(birdRadius * birdRadius - dx * dx));
        }
        return highest;
    }
    static std::string birdState()
    {
        Symbol name;
        if (bird())
            bird()->getPropertyValue("BirdStateMachine", "currentState", &name);
        return name.c_str();
    }
    static bool inState(const char* name)
    {
        auto* machine = bird() ? bird()->getComponent<KorrinGames::BirdStateMachine>() : nullptr;
        return machine && machine->isInState(Symbolize(name));
    }
    static V2f birdAt() { return bird()->getComponent<Box2dBody>()->position(); }
    static V2f birdVelocity() { return bird()->getComponent<Box2dBody>()->velocity(); }
    static std::string text(V2f p) { return std::to_string(p.x) + ", " + std::to_string(p.y); }
};

} // namespace KRN::Test
