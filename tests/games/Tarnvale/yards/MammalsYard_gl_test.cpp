// The mammalsYard's cases, each on its yard level ("yard_mammalsYard", "yard_mammalsYard_animalsYard").
#include "games/Tarnvale/yards/YardLevel.h"
#include "components/box2d/Box2dUtils.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class MammalsYard : public YardLevel {};

} // namespace

// The mammals yard: the fox rig walks east to its first target, over the
// bump and up the ledge, and stands there on both wheels; while it stands in
// the switch zone the gate's muscles hold the wing shut against the pushed
// crate, which opened it before; once it heads west again they let go.
TEST_F(MammalsYard, TheFoxWalksToItsTargetAndTheGateHoldsOnlyWhileItStandsInTheSwitchZone)
{
    loadYard("mammalsYard");
    Node* fox = NodeManager::getNode(Symbolize("mammalsFox"));
    Node* wing = NodeManager::getNode(Symbolize("mammalsGate.wing"));
    Node* gate = NodeManager::getNode(Symbolize("mammalsGate"));
    ASSERT_TRUE(fox && wing && gate);
    auto* movement = fox->getComponent<KorrinGames::MammalMovement>();
    auto* joint = wing->getComponent<Box2dRevoluteJoint>();
    auto* muscles = gate->getComponent<KorrinGames::SuperMusclePower>();
    ASSERT_TRUE(movement && joint && muscles);
    ASSERT_FALSE(movement->inert());
    auto frame = [] { FrameDriver::frame(); };
    float yielded = 0.0f;
    int frames = 0;
    for (; frames < 300 && !muscles->active(); ++frames) {
        frame();
        yielded = joint->jointAngle();
    }
    ASSERT_TRUE(muscles->active()) << "the fox reached the switch zone";
    EXPECT_LT(yielded, -0.2f) << "the crate pushed the weak wing open";
    for (int i = 0; i < 90; ++i)
        frame();
    EXPECT_TRUE(muscles->active());
    EXPECT_GT(joint->jointAngle(), -0.05f) << "the strong wing is shut";
    EXPECT_LT(std::fabs(fox->position().x - 43.5f), 1.5f);
    EXPECT_TRUE(movement->nearGroundFront() && movement->nearGroundRear());
    while (frames++ < 480)
        frame();
    EXPECT_FALSE(muscles->active()) << "the fox left for the west post";
    EXPECT_LT(fox->position().x, 42.0f);
}

// The animals. The mammals yard's fox, on its eating mammal state machine
// with a neck animation per state, runs east, brakes into a duck, leaps the
// pit (jump, fall, land), idles on the ledge, comes back and sits at the
// west bush, the nearer of its fox holes, its body static for a while. The
// animals yard's biped lands on its feet, stands on a pinned foot and steps
// by itself once the thrown crate has knocked it.
TEST_F(MammalsYard, TheFoxLeapsThePitAndSitsAtItsBushAndTheBipedStandsAndSteps)
{
    loadYard("mammalsYard_animalsYard");
    Node* fox = NodeManager::getNode(Symbolize("mammalsFox"));
    Node* biped = NodeManager::getNode(Symbolize("animalsBiped"));
    ASSERT_TRUE(fox && biped);
    ASSERT_NE(fox->getComponent<KorrinGames::EatingMammalStateMachine>(), nullptr);
    ASSERT_FALSE(fox->getComponent<KorrinGames::MammalMovement>()->inert());
    const auto* foxData = fox->getComponent<KorrinGames::Fox>();
    ASSERT_NE(foxData, nullptr);
    EXPECT_STREQ(foxData->aimedBush().c_str(), "mammalsYard.westBush");
    EXPECT_EQ(foxData->holes().size(), 2u);
    auto* walker = biped->getComponent<KorrinGames::Biped>();
    ASSERT_TRUE(walker && !walker->inert()) << (walker ? walker->missing() : "");

    // Every state the two enter, in order, heard from their enter events.
    struct AnimalsEar {
        std::vector<std::string>* heard;
        std::string name;
        int* frame;
        std::vector<int>* frames;
        void hear(void*)
        {
            heard->push_back(name);
            frames->push_back(*frame);
        }
    };
    std::vector<std::string> foxStates, bipedStates;
    std::vector<int> foxFrames, bipedFrames;
    int frame = 0;
    std::deque<AnimalsEar> ears;
    std::vector<Event*> events;
    auto listen = [&](Node* n, const char* state, std::vector<std::string>* heard, std::vector<int>* frames) {
        std::string event = std::string("enter") + state;
        event[5] = char(event[5] - 'a' + 'A');
        ears.push_back({heard, state, &frame, frames});
        Event* e = the<EventManager>()->getEvent(n, event.c_str());
        e->connectMethod<AnimalsEar, &AnimalsEar::hear>(&ears.back());
        events.push_back(e);
    };
    for (const char* state : {"idle", "run", "walk", "duck", "jump", "fall", "land", "swim", "stunned", "dead"})
        listen(fox, state, &foxStates, &foxFrames);
    for (const char* state : {"idle", "walk", "fall", "land"})
        listen(biped, state, &bipedStates, &bipedFrames);

    int sittingFrames = 0;
    bool pinnedBeforeTheThrow = false;
    for (frame = 0; frame < 840; ++frame) {
        FrameDriver::frame();
        if (fox->getComponent<Box2dBody>()->body()->GetType() == b2_staticBody)
            ++sittingFrames;
        if (frame == 170)
            pinnedBeforeTheThrow = walker->oneFootOnGround();
    }
    for (size_t i = 0; i < events.size(); ++i)
        events[i]->disconnect(&ears[i]);

    auto has = [](const std::vector<std::string>& states, const char* s) {
        return std::find(states.begin(), states.end(), s) != states.end();
    };
    for (const char* s : {"idle", "run", "duck", "jump", "fall", "land"})
        EXPECT_TRUE(has(foxStates, s)) << "the fox never entered " << s;
    EXPECT_FALSE(has(foxStates, "stunned") || has(foxStates, "dead"));
    EXPECT_GT(fox->position().x, 41.0f) << "across the pit again, on its second trip east";
    EXPECT_GT(sittingFrames, 90) << "it sat at the bush";
    EXPECT_LT(sittingFrames, 150);
    EXPECT_EQ(fox->getComponent<Box2dBody>()->body()->GetType(), b2_dynamicBody) << "and got up";

    ASSERT_GE(bipedStates.size(), 2u);
    EXPECT_EQ(bipedStates[0], "land") << "the level starts it in \"fall\"";
    EXPECT_EQ(bipedStates[1], "idle");
    EXPECT_TRUE(pinnedBeforeTheThrow) << "standing on a pinned foot";
    bool steppedAfterTheThrow = false;
    for (size_t i = 0; i < bipedStates.size(); ++i)
        steppedAfterTheThrow |= bipedStates[i] == "walk" && bipedFrames[i] > 180;
    EXPECT_TRUE(steppedAfterTheThrow);
}

// The animals yard's biped stands still: upright and in place from its
// landing until the crate is thrown at it five seconds in, and again once
// the steps that caught it are done.
TEST_F(MammalsYard, TheBipedStandsStillBeforeAndAfterTheCrateKnocksIt)
{
    loadYard("animalsYard");
    Node* biped = NodeManager::getNode(Symbolize("animalsBiped"));
    ASSERT_NE(biped, nullptr);
    auto* torso = biped->getComponent<Box2dBody>();
    FrameDriver::frames(60);
    const V2f landed = biped->position();
    float tilt = 0.0f, drift = 0.0f;
    for (int frame = 60; frame < 290; ++frame) {
        FrameDriver::frame();
        tilt = std::max(tilt, std::fabs(torso->angle()));
        drift = std::max(drift, glm::length(biped->position() - landed));
    }
    EXPECT_LT(tilt, 0.15f) << "upright while nothing touches it";
    EXPECT_LT(drift, 0.25f);

    FrameDriver::frames(310); // the throw at 300, the knock and its steps
    const V2f caught = biped->position();
    tilt = drift = 0.0f;
    for (int frame = 0; frame < 180; ++frame) {
        FrameDriver::frame();
        tilt = std::max(tilt, std::fabs(torso->angle()));
        drift = std::max(drift, glm::length(biped->position() - caught));
    }
    EXPECT_LT(tilt, 0.35f) << "upright again";
    EXPECT_LT(drift, 0.5f) << "standing, not swaying or falling";
    EXPECT_TRUE(biped->getComponent<KorrinGames::Biped>()->oneFootOnGround());
}

// The fox's leaps as its walking navigation plans them, in the game's loop:
// each takes off the frame after its plan with the planned launch velocity,
// and from there to the top of its arc nothing but gravity acts on the
// model (its centre of mass; the root turns about it), which peaks as high
// as the launch says: v.y^2 / 2g above the launch, less up to half a
// tick's climb. A take-off 0.1 s into the jump, the fox braking and tipping
// into the pit meanwhile, and a rig turned towards its flight while still
// on the ground, which pushed it up 1 to 3.5 units from a planned 0.06 to
// 0.11, broke all of it.
TEST_F(MammalsYard, TheFoxsLeapsTakeOffWhenPlannedAndRiseAsTheirLaunchSays)
{
    loadYard("mammalsYard");
    Node* fox = NodeManager::getNode(Symbolize("mammalsFox"));
    ASSERT_NE(fox, nullptr);
    auto* movement = fox->getComponent<KorrinGames::MammalMovement>();
    auto* pilot = fox->getComponent<PilotGround>();
    auto* machine = fox->getComponent<AnimationStateMachine>();
    ASSERT_TRUE(movement && pilot && machine && !movement->inert());
    std::vector<Component*> bodies;
    fox->getComponents(&bodies, Box2dBody::_info.type, false, true, true);
    // The model's momentum over its mass: the velocity of its centre of mass.
    auto modelVelocity = [&] {
        V2f momentum(0.0f, 0.0f);
        float mass = 0.0f;
        for (Component* c : bodies) {
            const auto* body = static_cast<Box2dBody*>(c);
            momentum += body->velocity() * body->body()->GetMass();
            mass += body->body()->GetMass();
        }
        return momentum / mass;
    };
    const float g = std::fabs(Box2dManager::gravity().y) * fox->getComponent<Box2dBody>()->gravityScale();
    const float tick = float(Korrin::TICK_DURATION);
    const GameClock* clock = the<GameClock>();

    struct Leap {
        int planned = -1, launched = -1;
        V2f plan{0.0f, 0.0f}, launch{0.0f, 0.0f};
        float launchY = 0.0f, top = 0.0f;
        std::vector<float> speeds; // the vertical speed at each frame's end, from the take-off to the top
        // The ticks each of those frames ran: now and then the loop's
        // accumulator runs four in a frame, not three, and the model falls
        // a tick more.
        std::vector<unsigned> ticks;
    };
    std::vector<Leap> leaps;
    bool wasJumping = false, wasPending = false;
    for (int frame = 0; frame < 480; ++frame) {
        const unsigned ticksBefore = clock->tickCount();
        FrameDriver::frame();
        const unsigned ticks = clock->tickCount() - ticksBefore;
        if (pilot->isJumping && !wasJumping) {
            leaps.push_back({});
            leaps.back().planned = frame;
            leaps.back().plan = pilot->jumpVector;
        }
        wasJumping = pilot->isJumping;
        const bool pending = movement->jumpPending();
        if (!leaps.empty()) {
            Leap& leap = leaps.back();
            const float y = Box2dUtils::modelMassCenter(fox).y;
            const V2f v = modelVelocity();
            // The take-off runs after the frame's ticks: the frame ends at the launch.
            if (leap.launched < 0 && wasPending && !pending && machine->currentStateName() == Symbolize("jump")) {
                leap.launched = frame;
                leap.launch = v;
                leap.launchY = leap.top = y;
                leap.speeds.push_back(v.y);
                leap.ticks.push_back(ticks);
            } else if (leap.launched >= 0 && leap.speeds.back() > 0.0f) {
                leap.top = std::max(leap.top, y);
                leap.speeds.push_back(v.y);
                leap.ticks.push_back(ticks);
            }
        }
        wasPending = pending;
    }

    ASSERT_FALSE(leaps.empty()) << "the fox leapt";
    for (const Leap& leap : leaps) {
        SCOPED_TRACE(testing::Message() << "the leap planned at frame " << leap.planned);
        ASSERT_GE(leap.launched, 0) << "it took off";
        EXPECT_EQ(leap.launched - leap.planned, 1) << "the frame after its plan";
        EXPECT_NEAR(leap.launch.x, leap.plan.x, 1e-3f);
        EXPECT_NEAR(leap.launch.y, leap.plan.y, 1e-3f);
        ASSERT_GT(leap.plan.y, 0.0f);
        EXPECT_LE(leap.speeds.back(), 0.0f) << "it came to the top of its arc";
        for (size_t i = 1; i < leap.speeds.size(); ++i)
            EXPECT_NEAR(leap.speeds[i], leap.speeds[i - 1] - g * tick * float(leap.ticks[i]), 1e-2f)
                << "frame " << i << " of its flight, " << leap.ticks[i] << " ticks";
        const float planned = leap.plan.y * leap.plan.y / (2.0f * g);
        const float step = 0.5f * leap.plan.y * tick;
        EXPECT_NEAR(leap.top - leap.launchY, planned - step, step + 0.005f) << "planned " << planned;
    }
}
