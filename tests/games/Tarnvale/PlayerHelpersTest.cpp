// The player's helpers: gravity against flap mashing, the flap hint, and the
// ball game's paddles (the player's by pad 0's stick, the opponent's by the
// ball).
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/player/AntiButtonMashing.h"
#include "Tarnvale/player/FlapButtonHUD.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "Tarnvale/pong/AimForBall.h"
#include "Tarnvale/pong/PongInput.h"
#include "common/FakeGamepadBackend.h"
#include "common/InputTestSupport.h"
#include "components/box2d/Box2dPusher.h"
#include "components/rendering/SpriteRenderer.h"
#include "gamepad/GamePadHandler.h"
#include "input/InputManager.h"
#include "platform/window/InputEvents.h"

#include <string>

namespace KorrinGames::Test {

namespace {

constexpr float helpersFrame = 1.0f / 60.0f;

// Time is set outright while dt stays one frame, so a test can jump from 0.1 to 0.9 s without
// running the frames between.
void helpersSetTime(float seconds)
{
    the<KRN::GameClock>()->setCurrentTime(seconds);
    the<KRN::GameClock>()->setDt(helpersFrame);
}

} // namespace

// ---- AntiButtonMashing

class AntiButtonMashingTest : public EnvironmentTest {
protected:
    // The clock goes back to 0 before the bird loads, so the time given to its first buildUp() is
    // also the length of the first pause. The attributes are pasted into the XML as they are and
    // must be well formed.
    KRN::Node* bird(const char* body = R"(gravityScale="1")", const char* mashing = "")
    {
        helpersSetTime(0.0f);
        // One test may load several birds, and the running number keeps their node names apart.
        const std::string name = "bird" + std::to_string(m_birds++);
        return load("<node name=\"" + name + "\"><Box2dBody " + body +
                    "/><Path points=\"0.5 0, 0 0.5, -0.5 0, 0 -0.5\"/><Box2dFixture shapeType=\"circle\"/>"
                    "<AntiButtonMashing " + mashing + "/></node>");
    }
    // Reads the scale from the body itself, so the tests see what the physics gets and not just
    // what the component believes.
    static float gravity(KRN::Node* node) { return bodyOf(node)->gravityScale(); }
    // The clock must be set before the event goes out: the handler takes the time of the build-up
    // from it, and the pause is the distance between two such times.
    static void buildUp(KRN::Node* node, float at)
    {
        helpersSetTime(at);
        send(node, "enterBuildupFlap", nullptr);
    }
    static void tickAt(KRN::Node* node, float at)
    {
        helpersSetTime(at);
        node->getComponent<AntiButtonMashing>()->update(KRN::UpdateStage::TickLogic);
    }
    int m_birds = 0;
};

TEST_F(AntiButtonMashingTest, TheShorterThePauseTheMoreABuildUpCharges)
{
    struct Case {
        float pause;
        float added;
    };
    // In units of 7/60 the expected charges are 3, 3, 2 and 1. The first two rows are equal, so a
    // pause below 0.1 s gains nothing more. A pause of 0.25 s brings a body of scale 1 to about
    // 1.2333, one of 0.5 s to about 1.1167.
    const Case cases[] = {{0.05f, 0.35f}, {0.1f, 0.35f}, {0.25f, 7.0f / 60.0f * 2.0f}, {0.5f, 7.0f / 60.0f}};
    for (const Case& c : cases) {
        KRN::Node* node = bird();
        buildUp(node, c.pause);
        EXPECT_NEAR(gravity(node), 1.0f + c.added, 1e-5f) << c.pause;
        EXPECT_NEAR(node->getComponent<AntiButtonMashing>()->currentGravityScale(), gravity(node), 1e-6f);
    }
    // Equal ends leave a range of zero width, by which a plain interpolation would have to divide.
    EXPECT_FLOAT_EQ(AntiButtonMashing::ramp({0.3f, 0.3f}, 0.0f), 1.0f) << "equal ends: the y end";
}

TEST_F(AntiButtonMashingTest, TicksUnchargeSlowlyRightAfterABuildUpAndFastLater)
{
    KRN::Node* node = bird();
    buildUp(node, 0.05f);
    buildUp(node, 0.1f);
    // Both build-ups follow a pause of 0.05 s, so each adds the full 0.35: 1 + 0.35 + 0.35 = 1.7.
    const float charged = gravity(node);
    EXPECT_NEAR(charged, 1.7f, 1e-5f);
    // This tick has the same time as the last build-up, so it takes off only about 0.0012. The one
    // at 0.9 s, 0.8 s after the build-up, takes off 0.35, which is 300 times as much.
    tickAt(node, 0.1f);
    EXPECT_NEAR(charged - gravity(node), 0.01f * 7.0f / 60.0f, 1e-6f);
    const float before = gravity(node);
    tickAt(node, 0.9f);
    EXPECT_NEAR(before - gravity(node), 0.35f, 1e-5f);
    // Never below the body's own setting.
    for (int i = 0; i < 5; ++i)
        tickAt(node, 2.0f);
    // About 1.349 was left before the loop. Two steps of 0.35 would already pass 1, so five ticks
    // show that the fall stops at the body's scale.
    EXPECT_FLOAT_EQ(gravity(node), 1.0f);
}

TEST_F(AntiButtonMashingTest, FinishedFlapsUnchargeAndTheCeilingHolds)
{
    KRN::Node* node = bird();
    // Thirty charges of 0.35 would add 10.5 and end at 11.5. The eighteenth already reaches the
    // ceiling: 1 + 17 * 0.35 is 6.95, and the next charge is cut off at 7.
    for (int i = 1; i <= 30; ++i)
        buildUp(node, 0.05f * float(i));
    EXPECT_FLOAT_EQ(gravity(node), 7.0f) << "never above the ceiling";

    // At the ceiling a build-up adds nothing but restarts the pause: the next
    // tick removes the small amount of right after a build-up.
    buildUp(node, 5.0f);
    EXPECT_FLOAT_EQ(gravity(node), 7.0f);
    tickAt(node, 5.0f);
    EXPECT_NEAR(7.0f - gravity(node), 0.01f * 7.0f / 60.0f, 1e-5f);

    // This event takes off exactly 1, on top of what the tick removed. The exitFinishFlap after it
    // brings the remaining 5.999 or so down to the base of 1, and a further exitDoTheFlap finds
    // nothing left to remove.
    send(node, "exitDoTheFlap", nullptr);
    EXPECT_NEAR(gravity(node), 6.0f - 0.01f * 7.0f / 60.0f, 1e-5f);
    send(node, "exitFinishFlap", nullptr);
    EXPECT_FLOAT_EQ(gravity(node), 1.0f);
    send(node, "exitDoTheFlap", nullptr);
    EXPECT_FLOAT_EQ(gravity(node), 1.0f);
}

TEST_F(AntiButtonMashingTest, AWaterfallStopsTheChargeButNotTheUncharge)
{
    KRN::Node* node = bird();
    buildUp(node, 0.05f);
    const float charged = gravity(node);
    send(node, "onWaterfallEntered", nullptr);
    buildUp(node, 0.1f);
    EXPECT_FLOAT_EQ(gravity(node), charged);
    tickAt(node, 1.0f);
    EXPECT_LT(gravity(node), charged);
    send(node, "onWaterfallLeft", nullptr);
    // The tick at 1.0 s has brought the scale back to 1, and the last build-up lies at least 0.95
    // s back, so the smallest charge of 7/60 is due. If ticks restarted the pause, it would be
    // 0.05 s here and the charge 0.35.
    buildUp(node, 1.05f);
    EXPECT_NEAR(gravity(node), 1.0f + 7.0f / 60.0f, 1e-5f) << "out of it, charging again";
}

TEST_F(AntiButtonMashingTest, ABaseAboveTheCeilingIsNeverChargedNorUncharged)
{
    // The base of 9 lies above the ceiling of 7. Simply clamping to the ceiling would pull this
    // body down to 7 at the first build-up.
    KRN::Node* node = bird(R"(gravityScale="9")");
    buildUp(node, 0.05f);
    tickAt(node, 1.0f);
    EXPECT_FLOAT_EQ(gravity(node), 9.0f);
}

TEST_F(AntiButtonMashingTest, WithoutABodyItSaysSoOnceAndDoesNothing)
{
    KRN::Node* node = load(R"(<node name="ghost"><AntiButtonMashing/></node>)");
    // The event and the tick both need the body, so a notice given at each use would be counted
    // twice below.
    send(node, "enterBuildupFlap", nullptr);
    node->getComponent<AntiButtonMashing>()->update(KRN::UpdateStage::TickLogic);
    int notices = 0;
    // The repeat count of an entry is added, not just the entry, so a repeated notice that was
    // merged into one entry would still show.
    for (const auto& n : notifications())
        notices += (n.text.find("flapping stays undamped") != std::string::npos) ? n.count : 0;
    EXPECT_EQ(notices, 1);
}

// ---- FlapButtonHUD

class FlapButtonHUDTest : public EnvironmentTest {
protected:
    // The flaps come from the player's node and not from the hint's own, so the character has to
    // be registered with the session before a test loads a hint.
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        helpersSetTime(0.0f);
        m_player = load(R"(<node name="player"><PlayableCharacter characterID="0"/></node>)");
        SingleplayerSession::registerPlayableCharacter(m_player->getComponent<PlayableCharacter>());
    }
    // The sprite sits on the same node as the hint, and alpha() reads the fade from its blend
    // colour.
    KRN::Node* hint(const char* attributes)
    {
        return load(std::string(R"(<node name="hint"><SpriteRenderer size="1 1"/><FlapButtonHUD )") + attributes +
                    "/></node>");
    }
    static FlapButtonHUD* hud(KRN::Node* node) { return node->getComponent<FlapButtonHUD>(); }
    static float alpha(KRN::Node* node) { return node->getComponent<KRN::SpriteRenderer>()->blendColor().a; }
    static void updateAt(KRN::Node* node, float t)
    {
        helpersSetTime(t);
        hud(node)->update(KRN::UpdateStage::TickLogic);
    }
    void flaps(int n)
    {
        for (int i = 0; i < n; ++i)
            send(m_player, "flapStarted", nullptr);
    }
    KRN::Node* m_player = nullptr;
};

TEST_F(FlapButtonHUDTest, OnePulseFadesInStaysFadesOutAndPauses)
{
    KRN::Node* node = hint("");
    struct Step {
        float t;
        FlapButtonHUD::Phase phase;
        float alpha;
    };
    // With the default settings a fade lasts 0.1 s, the stay 0.3 s and the pause 0.2 s. Each phase
    // is timed from the update that entered it: Stay is left only at 0.41, so the fade-out is at
    // half at 0.46 and over at 0.51, and the pause runs to just after 0.71.
    const Step steps[] = {
        {0.05f, FlapButtonHUD::FadeIn, 0.5f},  {0.1f, FlapButtonHUD::Stay, 1.0f},
        {0.4f, FlapButtonHUD::Stay, 1.0f},     {0.41f, FlapButtonHUD::FadeOut, 1.0f},
        {0.46f, FlapButtonHUD::FadeOut, 0.5f}, {0.51f, FlapButtonHUD::Pause, 0.0f},
        {0.71f, FlapButtonHUD::Pause, 0.0f},   {0.72f, FlapButtonHUD::FadeIn, 0.0f},
        {0.77f, FlapButtonHUD::FadeIn, 0.5f},
    };
    for (const Step& s : steps) {
        updateAt(node, s.t);
        EXPECT_EQ(hud(node)->phase(), s.phase) << s.t;
        EXPECT_NEAR(alpha(node), s.alpha, 1e-4f) << s.t;
    }
}

TEST_F(FlapButtonHUDTest, WithoutFadeTheSpriteJumps)
{
    KRN::Node* node = hint(R"(fadeDuration="0")");
    updateAt(node, 0.0f);
    EXPECT_EQ(hud(node)->phase(), FlapButtonHUD::Stay);
    EXPECT_FLOAT_EQ(alpha(node), 1.0f);
    // The clock stands still between these two updates. Together they take the hint from Stay
    // through a fade-out of no length into Pause.
    updateAt(node, 0.31f);
    updateAt(node, 0.31f);
    EXPECT_EQ(hud(node)->phase(), FlapButtonHUD::Pause);
    EXPECT_FLOAT_EQ(alpha(node), 0.0f);
}

TEST_F(FlapButtonHUDTest, TheTenthFlapAfterActivationHidesItForGood)
{
    KRN::Node* node = hint(R"(active="false")");
    flaps(3); // before activation: not counted
    hud(node)->setActive(true);
    // Nine flaps after activation leave the hint running. Had the three earlier ones counted, the
    // total would be 12 and the hint already done.
    flaps(9);
    updateAt(node, 0.05f);
    EXPECT_FALSE(hud(node)->done());
    EXPECT_GT(alpha(node), 0.0f);
    // The hint is done as soon as the tenth flap arrives, but the sprite's alpha is checked only
    // after the next update.
    flaps(1);
    EXPECT_TRUE(hud(node)->done());
    updateAt(node, 0.1f);
    EXPECT_FLOAT_EQ(alpha(node), 0.0f);

    hud(node)->setActive(false);
    flaps(5);
    EXPECT_EQ(hud(node)->flapCount(), 10u) << "switched off it counts nothing";
    // Switching the hint on again does not start a new count: it stays done and the sprite stays
    // invisible.
    hud(node)->setActive(true);
    updateAt(node, 0.15f);
    EXPECT_TRUE(hud(node)->done());
    EXPECT_FLOAT_EQ(alpha(node), 0.0f);
}

TEST_F(FlapButtonHUDTest, NoFlapsNeededNeverEndsAndAHintActiveFromTheStartCountsNothing)
{
    // A need of 0 means no limit, not a limit reached at once. The flaps are still counted, but no
    // number of them ends the hint.
    KRN::Node* never = hint(R"(active="false" playerFlapsNeeded="0")");
    hud(never)->setActive(true);
    flaps(5);
    EXPECT_EQ(hud(never)->flapCount(), 5u);
    EXPECT_FALSE(hud(never)->done());

    // Loaded active, this hint never gets a setActive(true) call here, and its count stays at 0
    // even after 12 flaps, more than the 10 that end a hint with default settings.
    KRN::Node* early = hint("");
    flaps(12);
    EXPECT_EQ(hud(early)->flapCount(), 0u);
    EXPECT_FALSE(hud(early)->done());
}

// ---- The ball game's paddles

class PaddlesTest : public EnvironmentTest {
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        m_pads = KRN::Test::startTestInput();
    }
    // The reverse of SetUp: the environment goes first, while the test input still exists.
    void TearDown() override
    {
        EnvironmentTest::TearDown();
        KRN::Test::stopTestInput();
    }
    // Both pushers start inactive, so each push seen in a test was switched on by the component
    // under test. Their names are the link between the paddle, the component and pushing().
    static KRN::Node* paddle(const char* name, const char* component)
    {
        return load(std::string("<node name=\"") + name +
                    R"("><Box2dPusher name="pushUp" velocity="0 5" active="false"/>
            <Box2dPusher name="pushDown" velocity="0 -5" active="false"/>)" +
                    component + "</node>");
    }
    static bool pushing(KRN::Node* node, const char* name)
    {
        // Two components of the same type sit on the node, so the name has to pick one. The result
        // is used without a null check: the name must exist.
        return node->getComponentByType(KRN::Box2dPusher::_info.type, false, KRN::Symbolize(name))->active();
    }
    void stick(float y)
    {
        // Raw 16-bit values, up negative; the shaping maps 0.525 to 0.5.
        m_pads->value("pad", KRN::Joy::Ly, int32_t(-y / 0.5f * 0.525f * 32767.0f));
        input()->update(0.0);
        input()->update(0.0);
    }
    static KRN::InputManager* input() { return Singleton<KRN::InputManager>::instance(); }
    ::FakeGamepadBackend* m_pads = nullptr;
};

TEST_F(PaddlesTest, TheStickSwitchesThePushersAndReleasingKeepsThem)
{
    KRN::Node* node = paddle("player", "<PongInput/>");
    auto* pong = node->getComponent<PongInput>();
    EXPECT_EQ(pong->inputID(), 0u);
    m_pads->plug("pad", ::Recorded::pad(654, 20, 6));
    // A plugged or unplugged pad is noticed only after a number of input updates, so a whole
    // detection interval passes before the connection is checked.
    for (unsigned i = 0; i < KRN::GamePadHandler::DetectionInterval; ++i)
        input()->update(1.0 / 60.0);
    ASSERT_TRUE(input()->gamepadConnected(0));

    struct Step {
        float y;
        bool up, down;
    };
    // The rows build on each other: a centred stick keeps the pusher of the row before, and a push
    // the other way swaps the two.
    const Step steps[] = {{0.5f, true, false}, {0.0f, true, false}, {-0.5f, false, true}, {0.0f, false, true}};
    for (const Step& s : steps) {
        stick(s.y);
        pong->update(KRN::UpdateStage::TickControl);
        EXPECT_EQ(pushing(node, "pushUp"), s.up) << s.y;
        EXPECT_EQ(pushing(node, "pushDown"), s.down) << s.y;
    }

    // The pad gone: "pushDown" stays.
    m_pads->unplug("pad");
    for (unsigned i = 0; i < KRN::GamePadHandler::DetectionInterval; ++i)
        input()->update(1.0 / 60.0);
    ASSERT_FALSE(input()->gamepadConnected(0));
    pong->update(KRN::UpdateStage::TickControl);
    EXPECT_TRUE(pushing(node, "pushDown"));
}

// Without a pad, pad 0's d-pad (which the arrow keys press) switches the
// pushers the same way; another slot's d-pad, other buttons and a paused
// game change nothing.
TEST_F(PaddlesTest, PadZerosDPadSwitchesThePushersWithoutAPad)
{
    KRN::Node* node = paddle("player", "<PongInput/>");
    ASSERT_FALSE(input()->gamepadConnected(0));
    struct Press {
        unsigned slot;
        KRN::Joy::Button button;
        bool paused;
        bool up, down;
    };
    // The order of the rows matters, since a press that is ignored must leave the state of the row
    // before. The paused DpadDown leaves "pushUp" on, and the same press unpaused then swaps the
    // pushers.
    const Press presses[] = {
        {0, KRN::Joy::DpadUp, false, true, false},    {0, KRN::Joy::Cross, false, true, false},
        {1, KRN::Joy::DpadDown, false, true, false},  {0, KRN::Joy::DpadDown, true, true, false},
        {0, KRN::Joy::DpadDown, false, false, true},  {0, KRN::Joy::DpadLeft, false, false, true},
        {0, KRN::Joy::DpadUp, false, true, false},
    };
    for (const Press& p : presses) {
        the<KRN::GameClock>()->setPaused(p.paused);
        // The pushers switch inside emit(), with no update of the paddle, so the pause has to be
        // set before this call and may be lifted right after it.
        KRN::InputEvents::OnGamepadButtonPressed.emit(p.slot, p.button);
        the<KRN::GameClock>()->setPaused(false);
        EXPECT_EQ(pushing(node, "pushUp"), p.up) << p.slot << " " << int(p.button);
        EXPECT_EQ(pushing(node, "pushDown"), p.down) << p.slot << " " << int(p.button);
    }
}

TEST_F(PaddlesTest, TheOpponentChasesTheBallsHeightWhileItComes)
{
    KRN::Node* ball = load(R"(<node name="ball"><Box2dBody gravityScale="0"/>
        <Path points="0.5 0, 0 0.5, -0.5 0, 0 -0.5"/><Box2dFixture shapeType="circle"/></node>)");
    KRN::Node* node = paddle("opponent", R"(<AimForBall tolerance="50"/>)");
    auto* aim = node->getComponent<AimForBall>();
    struct Case {
        const char* what;
        float dy, vx;
        bool up, down;
    };
    // The paddle stands at height 0, so dy is the distance to the ball. A distance of exactly 50
    // already counts as outside the tolerance, and a vx of 0 still counts as coming. Unlike the
    // player's paddle, this one switches both pushers off when there is nothing to chase.
    const Case cases[] = {
        {"50 above, coming", 50.0f, 1.0f, true, false},
        {"49 above: inside the band", 49.0f, 1.0f, false, false},
        {"60 below, coming", -60.0f, 1.0f, false, true},
        {"60 above, straight up", 60.0f, 0.0f, true, false},
        {"60 above, going away", 60.0f, -1.0f, false, false},
    };
    for (const Case& c : cases) {
        bodyOf(ball)->setPosition(KRN::V2f(0.0f, c.dy));
        // No physics step runs here, so the new position has to be carried from the body to its
        // node by hand.
        bodyOf(ball)->updateNodeTransformation();
        bodyOf(ball)->setVelocity(KRN::V2f(c.vx, 0.0f));
        aim->update(KRN::UpdateStage::TickLogic);
        EXPECT_EQ(pushing(node, "pushUp"), c.up) << c.what;
        EXPECT_EQ(pushing(node, "pushDown"), c.down) << c.what;
    }

    // A ball destroyed meanwhile stops the opponent where it is.
    bodyOf(ball)->setPosition(KRN::V2f(0.0f, 60.0f));
    bodyOf(ball)->updateNodeTransformation();
    bodyOf(ball)->setVelocity(KRN::V2f(1.0f, 0.0f));
    aim->update(KRN::UpdateStage::TickLogic);
    // The pusher must be on before the ball goes, or the last check would prove nothing.
    ASSERT_TRUE(pushing(node, "pushUp"));
    ball->destroy(false);
    // The node manager runs before the opponent's next update, which then has to cope with a ball
    // it was chasing a moment ago. The pushers keep their last state.
    KRN::NodeManager::update();
    aim->update(KRN::UpdateStage::TickLogic);
    EXPECT_TRUE(pushing(node, "pushUp"));
}

} // namespace KorrinGames::Test
