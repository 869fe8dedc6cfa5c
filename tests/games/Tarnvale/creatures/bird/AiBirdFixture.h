#pragma once
// AI birds over a real physics world (scale 1, no gravity on the bird): a
// bare flier (body, circle fixture of the creature category, pilot) or the
// whole flying rig of the player's bird (flight, state machine, animator),
// plus the components a test adds, and static boxes of any category.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/creatures/bird/FlyToPosition.h"
#include "Tarnvale/bird/Pilot.h"

#include <string>

namespace KorrinGames::Test {

class AiBirdTest : public EnvironmentTest {
protected:
    static std::string at(KRN::V2f p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

    // A bird named name at p: body, fixture and pilot, then `components`.
    static std::string birdXml(const char* name, KRN::V2f p, const std::string& components)
    {
        return std::string("<node name=\"") + name + "\" position=\"" + at(p) +
               R"("><Box2dBody gravityScale="0" allowSleep="false"/>
            <Path points="0.5 0, 0.35 0.35, 0 0.5, -0.35 0.35, -0.5 0, -0.35 -0.35, 0 -0.5, 0.35 -0.35"/>
            <Box2dFixture shapeType="circle" density="1" collisionCategory="creature" collisionMask="environment"/>
            <Pilot/>)" + components +
               "</node>";
    }
    // The flying rig of a bird, to go into birdXml's components.
    static std::string flyingRig()
    {
        return "<Health healthMax=\"10\"/><Stunnable/><PhysicsAnimator/><BirdFlyingMovement/><BirdStateMachine/>";
    }
    static KRN::Node* bird(KRN::V2f p, const std::string& components, const char* name = "crow")
    {
        return load(birdXml(name, p, components));
    }

    // A static box from (x0, y0) to (x1, y1) with a fixture of these attributes.
    static KRN::Node* box(const char* name, KRN::V2f from, KRN::V2f to,
                          const std::string& fixture = R"(collisionCategory="environment")")
    {
        const std::string points = at(from) + ", " + at({to.x, from.y}) + ", " + at(to) + ", " + at({from.x, to.y});
        return load(std::string("<node name=\"") + name + "\"><Box2dBody bodyType=\"static\"/><Path points=\"" + points +
                    "\"/><Box2dFixture " + fixture + "/></node>");
    }

    static FlyToPosition* flightOf(const KRN::Node* node) { return node->getComponent<FlyToPosition>(); }
    static Pilot* pilotOf(const KRN::Node* node) { return node->getComponent<Pilot>(); }
    static void setVelocity(const KRN::Node* node, KRN::V2f v) { bodyOf(node)->setVelocity(v); }
};

} // namespace KorrinGames::Test
