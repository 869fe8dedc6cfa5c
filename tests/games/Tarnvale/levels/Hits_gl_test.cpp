// Every hit a level deals the player's bird, met in the level as the player
// meets it, the bird facing either way: the throw is no faster than the
// hazards' (a push of 0.05, times the bird's stun of 40 and its amplifier
// of 10: 20 units a second, a little more with its fall and roll), carries
// it a few units at most and leaves it in the level. One level load serves
// all the hits of that level.
#include "games/Tarnvale/levels/LevelGeometry.h"
#include "games/Tarnvale/levels/Walkthrough.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/bird/BirdFacing.h"
#include "Tarnvale/gameplay/Health.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace KRN;
using namespace KRN::Test;

namespace {

// The fastest throw a hit may give (the thorn bush's, rolling away).
constexpr float fastestThrow = 26.0f;
// How far a hit may carry the bird sideways in the second after it: a
// bush's or a dash's throw, and the log's, whose swing carries the bird on.
constexpr float farthestThrow = 9.0f;
constexpr float farthestLogThrow = 13.0f;

// What a hit did to the bird.
struct Thrown {
    bool hit = false;
    V2f at{0.0f, 0.0f};      // where it was when hit
    float fastest = 0.0f;    // its highest speed at a physics step of the throw
    V2f after{0.0f, 0.0f};   // its displacement 1.5 s after the hit
    float farthest = 0.0f;   // its farthest sideways from `at` in the first second
    bool stayed = true;      // the level still runs and no exit was taken
    int kind = 0;          // the damage kind
};

Node* named(const char* name)
{
    Node* node = Node::find(Symbolize(name));
    EXPECT_NE(node, nullptr) << name;
    return node;
}

class Hits : public LevelPlay {
protected:
    Box2dBody* body() const { return bird()->getComponent<Box2dBody>(); }

    void pin(V2f at)
    {
        Box2dBody* b = body();
        b->setModelPosition(at);
        b->setModelVelocity(V2f(0.0f, 0.0f));
        b->setAngle(KorrinGames::BirdFacing::uprightAngle(*bird()));
        b->setAngularVelocity(0.0f);
    }

    // The bird healthy, not invincible, facing left or right, held at `at`
    // until a hit comes within `seconds`; after it, 1.5 s of the game's
    // frames with no key.
    Thrown meet(V2f at, V2f turnAt, bool facingLeft, double seconds)
    {
        Thrown result;
        Node* player = bird();
        auto* health = player->getComponent<KorrinGames::Health>();
        health->heal(health->healthMax());
        health->setInvincible(false);
        // Turned as a player turns it: walked that way on the ground at
        // `turnAt` until it faces so (in the air it would turn only with a
        // loop), then put at its stand.
        pin(turnAt);
        hold({facingLeft ? sf::Keyboard::Left : sf::Keyboard::Right});
        for (int f = 0; f < 120 && KorrinGames::BirdFacing::facesLeft(*player) != facingLeft; ++f)
            frame();
        hold({});
        pin(at);
        frame();
        EXPECT_EQ(KorrinGames::BirdFacing::facesLeft(*player), facingLeft);
        struct Ear {
            bool damaged = false;
            int kind = 0;
            void hear(void* payload)
            {
                if (!damaged)
                    kind = int(static_cast<const KorrinGames::Damage*>(payload)->kind);
                damaged = true;
            }
        } ear;
        Event* damagedEvent = Singleton<EventManager>::instance()->getEvent(player, "damaged");
        damagedEvent->connectMethod<Ear, &Ear::hear>(&ear);
        const bool& damaged = ear.damaged;
        const std::string level = stateName();
        for (const double start = FrameDriver::now(); !damaged && FrameDriver::now() - start < seconds;) {
            pin(at);
            frame();
        }
        // A level that ended meanwhile took its events, and the ear, along.
        if (stateName() != level) {
            result.hit = damaged;
            result.stayed = false;
            return result;
        }
        damagedEvent->disconnect(&ear);
        if (!damaged)
            return result;
        result.hit = true;
        result.kind = ear.kind;
        result.at = body()->position();
        struct Ending {
            bool ended = false;
            void on(void*) { ended = true; }
        } ending;
        Event* ends = Singleton<EventManager>::instance()->getEvent(Symbolize("levelEnds"));
        ends->connectMethod<Ending, &Ending::on>(&ending);
        {
            // The throw's speed: in the steps of its first 0.3 s, before a
            // fall under gravity adds its own.
            bool throwing = true;
            StepWatch watch([&](const std::string& step) {
                if (throwing && step == "Box2dManager::update" && stateName() == level && bird())
                    result.fastest = std::max(result.fastest, glm::length(body()->velocity()));
            });
            for (int f = 0; f < 90 && stateName() == level && !ending.ended; ++f) {
                frame();
                throwing = f + 1 < 18;
                if (f < 60)
                    result.farthest = std::max(result.farthest, std::fabs(body()->position().x - result.at.x));
            }
        }
        result.stayed = stateName() == level && !ending.ended;
        if (stateName() == level)
            ends->disconnect(&ending);
        if (result.stayed)
            result.after = body()->position() - result.at;
        return result;
    }

    // Where the bird stands on the ground under `above`.
    V2f groundUnder(V2f above) const
    {
        b2Fixture* circle = birdCircle(body());
        EXPECT_NE(circle, nullptr);
        return circle ? sunkFrom(circle, above, above.y - 20.0f) : above;
    }

    // The water yard's thorn bush throws the bird away from its middle
    // along the ground, as fast whichever way the bird faces (glass walls
    // it in on the west: a bird comes in from the east, anywhere east of
    // its middle); its log knocks a bird where its lower end passes.
    void meetBushAndLog()
    {
        Node* bush = named("waterYard.thornBush");
        Node* log = named("waterYard.beam.log");
        ASSERT_TRUE(bush && log);
        const V2f middle = bush->worldPosition();
        const V2f away = middle + V2f(12.0f, 6.0f);
        for (const float east : {0.7f, 0.2f}) {
            float thrown[2] = {0.0f, 0.0f};
            for (const bool left : {true, false}) {
                const V2f stand = groundUnder(middle + V2f(east, 1.5f));
                const Thrown t = meet(stand, stand, left, 3.0);
                expectMild(t, "the bush", left);
                if (HasFatalFailure())
                    return;
                EXPECT_GT(t.after.x, 2.0f) << "thrown east, away from the bush";
                thrown[left ? 1 : 0] = t.after.x;
                pin(away);
                frames(60);
            }
            EXPECT_NEAR(thrown[0], thrown[1], 1.0f) << "as far facing either way, " << east << " east of its middle";
        }
        Box2dBody* logBody = log->getComponent<Box2dBody>();
        const V2f turnAt = groundUnder(middle + V2f(3.0f, 1.5f));
        for (const bool left : {true, false}) {
            // While it is raised to one side.
            for (int i = 0; i < 240 && std::fabs(logBody->angle()) < 0.8f; ++i) {
                pin(away);
                frame();
            }
            const Thrown t = meet(V2f(-6.0f, -4.4f), turnAt, left, 6.0);
            expectMild(t, "the log", left, farthestLogThrow);
            if (HasFatalFailure())
                return;
            pin(away);
            frames(30);
        }
    }

    void expectMild(const Thrown& t, const char* what, bool facingLeft, float farthest = farthestThrow)
    {
        SCOPED_TRACE(testing::Message() << what << (facingLeft ? ", facing left" : ", facing right") << ": kind "
                                        << t.kind << ", at " << t.at.x << " " << t.at.y << ", fastest " << t.fastest
                                        << ", farthest " << t.farthest << ", after " << t.after.x << " "
                                        << t.after.y);
        ASSERT_TRUE(t.hit) << "the hit came";
        EXPECT_LE(t.fastest, fastestThrow) << "no faster than the hazards throw";
        EXPECT_LE(t.farthest, farthest) << "a few units at most";
        ASSERT_TRUE(t.stayed) << "still in the level";
    }
};

} // namespace

// The cliffs: the riders' hawk, alarmed by the bird hovering in its watch
// area east of its post, dashes at it; its hit knocks the bird a few units,
// not out through the exit just east of it.
TEST_F(Hits, OnTheCliffsTheRidersHawksDashKnocksTheBirdAFewUnits)
{
    startInLevel("cliffs");
    ASSERT_EQ(stateName(), levelState("cliffs"));
    ASSERT_NE(named("ridersHawk"), nullptr);
    for (const bool left : {true, false}) {
        const Thrown t = meet(V2f(566.0f, -8.0f), groundUnder(V2f(566.0f, -8.0f)), left, 6.0);
        expectMild(t, "the hawk's dash", left);
        if (HasFatalFailure())
            return;
    }
}

// The hazards: the water yard's thorn bush and swinging log, and the
// shrike's dash.
TEST_F(Hits, InTheHazardsEachHitKnocksTheBirdAFewUnitsAndTheBushThrowsItAwayEitherWay)
{
    startInLevel("hazards");
    ASSERT_EQ(stateName(), levelState("hazards"));
    ASSERT_NE(named("actionsShrike"), nullptr);
    meetBushAndLog();
    if (HasFatalFailure())
        return;
    // Turned by the bush, out of the kite's sight.
    const V2f turnAt = groundUnder(named("waterYard.thornBush")->worldPosition() + V2f(3.0f, 1.5f));
    // The shrike, from 5 east of its branch.
    for (const bool left : {true, false}) {
        const Thrown t = meet(V2f(237.0f, -6.0f), turnAt, left, 10.0);
        expectMild(t, "the shrike's dash", left);
        if (HasFatalFailure())
            return;
    }
}

// The pond: the water yard's thorn bush and swinging log.
TEST_F(Hits, InThePondTheBushAndTheLogKnockTheBirdAFewUnits)
{
    startInLevel("pond");
    ASSERT_EQ(stateName(), levelState("pond"));
    meetBushAndLog();
}
