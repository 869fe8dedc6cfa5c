// Show and the effects built on its renderer list: what it collects, showing
// and hiding, blinking, flashing and pulsing on the game or the real clock.
#include "EffectsTest.h"

#include "components/rendering/Blink.h"
#include "components/rendering/FilledPathRenderer.h"
#include "components/rendering/Flash.h"
#include "components/rendering/Pulser.h"
#include "components/rendering/Show.h"
#include "components/rendering/TriangleSoupRenderer.h"

#include <cmath>
#include <string>
#include <vector>

using namespace KRN;
using KRN::Test::EffectsTest;

namespace {

// Checks how Show gathers and toggles the renderers below its node, and how Blink, Flash and
// Pulser change renderers or nodes for a time and then put the rest values back. Each test loads a
// small tree from XML, starts an effect directly, by name or by writing a property, steps or sets
// the clocks, and reads visibility, colour, scale or position. The effects advance in the
// FrameDraw stage, so time has to be followed by an update of that stage before results are read.
// Renderer lists are compared as "full node name:component name" strings, which makes their order
// part of the check.
std::vector<std::string> names(const Show* show)
{
    std::vector<std::string> out;
    for (const RenderBase2D* r : show->renderers())
        out.push_back(std::string(r->owner()->fullName().c_str()) + ":" + r->name().c_str());
    return out;
}

// ---- Show

TEST_F(EffectsTest, AShowCollectsItsSubtreeOwnRenderersFirstThenChildrenDepthFirstLeavingOutExcludedPaths)
{
    // The order in the XML differs from the expected one on purpose: "late" stands after the Show
    // and is still collected, and a's own sprite comes before a1's although a1 is written first.
    Node* a = load(R"(<node name="A">)"
                   R"(<node name="a"><node name="a1"><SpriteRenderer name="s"/></node><SpriteRenderer name="s"/></node>)"
                   R"(<node name="b"><SpriteRenderer name="s"/><node name="b1"><SpriteRenderer name="s"/></node></node>)"
                   R"(<node name="c"><BitmapFontLabel name="label"/></node>)"
                   R"(<SpriteRenderer name="own"/><Show excludePaths="b"/><SpriteRenderer name="late"/></node>)");
    ASSERT_NE(a, nullptr);
    auto* show = a->getComponent<Show>();
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(names(show), (std::vector<std::string>{"A:own", "A:late", "A.a:s", "A.a.a1:s", "A.c:label"}));
    EXPECT_TRUE(a->dynamic()) << "static geometry below bakes onto the Show's node";
    // The excluded node is dynamic in its own right, while the collected A.a is not and can share
    // the bake on A.
    EXPECT_TRUE(node("A.b")->dynamic());
    EXPECT_FALSE(node("A.a")->dynamic());

    show->hide();
    EXPECT_FALSE(on<SpriteRenderer>("A.a.a1", "s")->active());
    EXPECT_TRUE(on<SpriteRenderer>("A.b", "s")->active()) << "excluded";
    EXPECT_TRUE(on<SpriteRenderer>("A.b.b1", "s")->active()) << "below the excluded node";

    // Renderers added after the collection are not the Show's.
    Node* late = load(R"(<node name="d"><SpriteRenderer/></node>)");
    a->addChild(late->handle);
    // A full round of both calls, as neither may collect the list again and pick up the new child.
    show->show();
    show->hide();
    EXPECT_TRUE(late->getComponent<SpriteRenderer>()->active());
}

TEST_F(EffectsTest, HideKeepsTheLiveAlphaAndShowRestoresTheSavedOne)
{
    auto* sprite = loadRenderer<SpriteRenderer>(R"(<node name="A"><SpriteRenderer blendColor="1 1 1 0.8"/><Show/></node>)");
    ASSERT_NE(sprite, nullptr);
    auto* show = sprite->owner()->getComponent<Show>();
    // The live alpha now differs from the saved 0.8, so the checks can tell which one each call
    // works with.
    sprite->setAlpha(0.2f);

    show->hide();
    EXPECT_FALSE(show->isVisible());
    EXPECT_FALSE(sprite->active());
    EXPECT_FALSE(sprite->visible());
    EXPECT_FLOAT_EQ(sprite->blendColor().a, 0.2f);

    call(show, "show");
    EXPECT_TRUE(show->isVisible());
    EXPECT_TRUE(sprite->active());
    EXPECT_TRUE(sprite->visible());
    EXPECT_FLOAT_EQ(sprite->blendColor().a, 0.8f);

    call(show, "hide");
    EXPECT_FALSE(sprite->active());
    // Showing made 0.8 the live alpha, and hiding again leaves it there.
    EXPECT_FLOAT_EQ(sprite->blendColor().a, 0.8f);
}

TEST_F(EffectsTest, AShowSkipsARendererThatWasDestroyedAndLeavesTheSlotsNextOwnerAlone)
{
    Node* a = load(R"(<node name="A"><SpriteRenderer name="gone"/><SpriteRenderer name="kept"/><Show/></node>)");
    auto* show = a->getComponent<Show>();
    auto* gone = a->getComponent<SpriteRenderer>(Symbolize("gone"));
    a->removeComponent(gone, true);
    // The helper reads the owner of each entry, so a removed renderer must already be missing from
    // the list.
    EXPECT_EQ(names(show), std::vector<std::string>{"A:kept"});
    show->hide();
    EXPECT_FALSE(a->getComponent<SpriteRenderer>(Symbolize("kept"))->active());
    // Shown again first, so that the inactive state checked at the end comes from the second hide.
    show->show();

    // Whatever slot the next sprite takes, it is not the Show's.
    auto* stranger = loadRenderer<SpriteRenderer>(R"(<node name="elsewhere"><SpriteRenderer/></node>)");
    EXPECT_EQ(names(show), std::vector<std::string>{"A:kept"});
    show->hide();
    EXPECT_FALSE(a->getComponent<SpriteRenderer>(Symbolize("kept"))->active());
    EXPECT_TRUE(stranger->active());
    EXPECT_TRUE(stranger->visible());
}

TEST_F(EffectsTest, AHiddenShowHidesTheSoupItsGeometryWasBakedInto)
{
    // Soup mode and the starting state are set before the load, and levelLoaded() then does the
    // baking.
    manager->setRenderToSoup(true);
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneStarting);
    Node* a = load(R"(<node name="A" layer="backParallax06"><node name="hill"><Path points="-1 -1, 1 -1, 1 1, -1 1"/>)"
                   R"(<FilledPathRenderer/></node><SpriteRenderer name="sign"/><Show/></node>)");
    ASSERT_NE(a, nullptr);
    auto* show = a->getComponent<Show>();
    // Hidden before the soup exists, so the hidden state has to reach a renderer that is made
    // later.
    show->hide();
    manager->levelLoaded();
    // Scene state and soup mode go back before the checks, because a failing ASSERT leaves the
    // test at once.
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
    manager->setRenderToSoup(false);

    auto* soup = a->getComponent<TriangleSoupRenderer>();
    ASSERT_NE(soup, nullptr) << "baked onto the Show's node";
    EXPECT_NE(soup->faceId(), TriangleSoupRenderer::NotRegistered);
    // "A:" is the soup, which has no name, and "A.hill:" is the path renderer whose geometry went
    // into it.
    EXPECT_EQ(names(show), (std::vector<std::string>{"A:sign", "A:", "A.hill:"})) << "collected again with the soup";
    EXPECT_FALSE(soup->active());
    EXPECT_FALSE(soup->visible());
    show->show();
    EXPECT_TRUE(soup->active());
    EXPECT_TRUE(soup->visible());
}

// ---- Blink

TEST_F(EffectsTest, ABlinkHidesInItsFirstFrameAndSwitchesByItsShownAndHiddenTimes)
{
    // The first number is the shown time, the second the hidden time.
    Node* a = load(R"(<node name="A"><SpriteRenderer/><Blink interval="0.1 0.3"/></node>)");
    auto* blink = a->getComponent<Blink>();
    auto* sprite = a->getComponent<SpriteRenderer>();
    EXPECT_FALSE(blink->active()) << "waits for a start";
    EXPECT_TRUE(sprite->active());

    call(blink, "start");
    // The first frame after the start hides the sprite, whatever the length of the step.
    frame(0.02, UpdateStage::FrameDraw);
    EXPECT_FALSE(sprite->visible());
    // Hidden for 0.3 s, shown for 0.1 s, and so on.
    const struct {
        double step;
        bool shown;
    } steps[] = {{0.28, false}, {0.04, true}, {0.08, true}, {0.04, false}, {0.28, false}, {0.04, true}};
    // Each phase counts from the frame that switched, not from the ideal moment. Hidden at 0.02,
    // the sprite is still hidden after 0.28 and shown after 0.32; 0.08 is within the shown 0.1 and
    // 0.12 is past it. Hidden again from 0.46, it must still be hidden at 0.74 and shown at 0.78.
    for (const auto& s : steps) {
        frame(s.step, UpdateStage::FrameDraw);
        EXPECT_EQ(sprite->visible(), s.shown) << gameTime();
        EXPECT_EQ(sprite->active(), s.shown);
    }

    // Stopped while hidden: shown at once.
    frame(0.1, UpdateStage::FrameDraw);
    ASSERT_FALSE(sprite->visible());
    call(blink, "stop");
    EXPECT_FALSE(blink->active());
    EXPECT_TRUE(sprite->visible());
    EXPECT_TRUE(sprite->active());
    // A whole second covers several phases, so a blink that still ran would have had time to hide
    // the sprite.
    frame(1.0, UpdateStage::FrameDraw);
    EXPECT_TRUE(sprite->visible());
}

TEST_F(EffectsTest, ABlinkOnGameTimeFreezesWhilePausedAndOneOnRealTimeGoesOn)
{
    for (const char* realtime : {"false", "true"}) {
        SCOPED_TRACE(realtime);
        const std::string xml = std::string(R"(<node name="A"><SpriteRenderer/><Blink interval="1 0.3" realtime=")") +
                                realtime + R"("/></node>)";
        Node* a = load(xml.c_str());
        auto* blink = a->getComponent<Blink>();
        auto* sprite = a->getComponent<SpriteRenderer>();
        blink->start();
        frame(0.02, UpdateStage::FrameDraw);
        ASSERT_FALSE(sprite->visible());
        // Ten paused frames make 0.5 s of real time: past the hidden 0.3 s but short of the shown
        // 1 s. The real-time blink is therefore shown, and the one on game time is still hidden.
        for (int i = 0; i < 10; ++i)
            frame(0.05, UpdateStage::FrameDraw, true);
        EXPECT_EQ(sprite->visible(), std::string(realtime) == "true");
        // The next round loads another node named A, so this one must go first.
        NodeManager::destroy(a, true);
    }
}

TEST_F(EffectsTest, WritingBlinkRunsThatLongAndEndsShown)
{
    Node* a = load(R"(<node name="A"><SpriteRenderer/><Blink interval="0.1 0.1"/></node>)");
    auto* blink = a->getComponent<Blink>();
    auto* sprite = a->getComponent<SpriteRenderer>();
    const double start = gameTime();
    // Writing the property starts a run of that many seconds without a separate start.
    write(blink, "blink", "2");
    ASSERT_TRUE(blink->active());
    int switches = 0;
    bool last = sprite->visible();
    double ended = 0.0;
    // At most 60 frames of 0.05 s, or 3 s, so a blink that does not end fails the checks instead
    // of looping forever. A zero in "ended" means still running.
    for (int i = 0; i < 60 && !ended; ++i) {
        frame(0.05, UpdateStage::FrameDraw);
        switches += sprite->visible() != last;
        last = sprite->visible();
        if (!blink->active())
            ended = gameTime() - start;
    }
    EXPECT_GE(ended, 2.0);
    EXPECT_LT(ended, 2.2);
    EXPECT_TRUE(sprite->visible());
    EXPECT_TRUE(sprite->active());
    // Two seconds of 0.1 s phases make about 20 switches; the lower bound allows for phases that
    // last a frame longer.
    EXPECT_GE(switches, 15);
}

// ---- Flash

TEST_F(EffectsTest, AFlashScalesAndColoursAtOnceAndEasesBackInRealTimeAlsoWhilePaused)
{
    Node* a = load(R"(<node name="A"><SpriteRenderer blendColor="0 0 1 1"/>)"
                   R"(<Flash scale="1.5 1.5" color="1 0 0 0.5" duration="0.1"/></node>)");
    auto* flash = a->getComponent<Flash>();
    auto* sprite = a->getComponent<SpriteRenderer>();
    // Blendable before the flash starts although the sprite's own alpha is 1, since the flash
    // takes it down to 0.5.
    EXPECT_TRUE(a->blendable());
    call(flash, "flash");
    EXPECT_TRUE(flash->active());
    // Scale and colour are written by the call itself, with no frame in between.
    EXPECT_EQ(a->scale(), V2f(1.5f, 1.5f));
    EXPECT_EQ(sprite->blendColor(), Color4f(1.0f, 0.0f, 0.0f, 0.5f));

    // Half of the 0.1 s has passed while paused: scale 1.5 to 1 gives 1.25, red 1 to 0 gives 0.5,
    // alpha 0.5 to 1 gives 0.75.
    frame(0.05, UpdateStage::FrameDraw, true);
    EXPECT_NEAR(a->scale().x, 1.25f, 1e-4f);
    EXPECT_NEAR(sprite->blendColor().r, 0.5f, 1e-4f);
    EXPECT_NEAR(sprite->blendColor().b, 0.5f, 1e-4f);
    EXPECT_NEAR(sprite->blendColor().a, 0.75f, 1e-4f);

    // 0.11 s in total is past the end. The comparisons are exact because the saved values must
    // come back, not a last eased step.
    frame(0.06, UpdateStage::FrameDraw, true);
    EXPECT_FALSE(flash->active());
    EXPECT_EQ(a->scale(), V2f(1.0f, 1.0f));
    EXPECT_EQ(sprite->blendColor(), Color4f(0.0f, 0.0f, 1.0f, 1.0f));
}

TEST_F(EffectsTest, ASecondFlashDuringTheFirstReturnsToTheScaleFromBeforeTheFirst)
{
    Node* a = load(R"(<node name="A" scale="2 2"><SpriteRenderer/><Flash scale="3 3" duration="0.1"/></node>)");
    auto* flash = a->getComponent<Flash>();
    flash->flash();
    frame(0.05, UpdateStage::FrameDraw);
    ASSERT_NEAR(a->scale().x, 2.5f, 1e-4f);
    // Starts while the scale is 2.5. Taking that as the rest scale would leave the node larger
    // after every overlapping flash.
    flash->flash();
    EXPECT_EQ(flash->restScale(), V2f(2.0f, 2.0f));
    // Three frames make 0.15 s, enough for the second flash to run out.
    for (int i = 0; i < 3; ++i)
        frame(0.05, UpdateStage::FrameDraw);
    EXPECT_FALSE(flash->active());
    EXPECT_EQ(a->scale(), V2f(2.0f, 2.0f));
}

TEST_F(EffectsTest, WithKeepAlphaAFlashLeavesTheLiveAlphaAndItsEndRestoresTheWholeSavedColour)
{
    Node* a = load(R"(<node name="A"><SpriteRenderer blendColor="0 1 0 0.6"/>)"
                   R"(<Flash color="1 1 1 0" keepAlpha="true"/></node>)");
    auto* sprite = a->getComponent<SpriteRenderer>();
    // Live 0.3 against saved 0.6 shows which alpha is used during the flash and which at its end.
    sprite->setAlpha(0.3f);
    a->getComponent<Flash>()->flash();
    // The flash colour's alpha of 0 is not applied; red, green and blue are.
    EXPECT_EQ(sprite->blendColor(), Color4f(1.0f, 1.0f, 1.0f, 0.3f));
    frame(0.05, UpdateStage::FrameDraw);
    EXPECT_FLOAT_EQ(sprite->blendColor().a, 0.3f);
    EXPECT_NEAR(sprite->blendColor().r, 0.5f, 1e-4f);
    frame(0.06, UpdateStage::FrameDraw);
    // The end writes the whole saved colour, so the live 0.3 is replaced by 0.6 even with
    // keepAlpha.
    EXPECT_EQ(sprite->blendColor(), Color4f(0.0f, 1.0f, 0.0f, 0.6f));
}

TEST_F(EffectsTest, FlashOnActivateFlashesAtEachSwitchOnAfterTheLevelStartedAndNotWhileLoading)
{
    // In this state the level has not started, so switching the component on must not touch the
    // scale.
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneObjectsLoaded);
    Node* a = load(R"(<node name="A"><SpriteRenderer/><Flash scale="2 2" flashOnActivate="true"/></node>)");
    auto* flash = a->getComponent<Flash>();
    write(flash, "active", "true");
    EXPECT_TRUE(flash->active());
    EXPECT_EQ(a->scale(), V2f(1.0f, 1.0f)) << "loading: only the switch";
    write(flash, "active", "false");

    // The level start is run by hand here; from then on a switch on also flashes.
    flash->callInit(InitStage::LevelStarted);
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
    // A flash switches itself off at its end, so the second write is a real switch on again and
    // must flash like the first.
    for (int round = 0; round < 2; ++round) {
        write(flash, "active", "true");
        EXPECT_EQ(a->scale(), V2f(2.0f, 2.0f)) << round;
        frame(0.2, UpdateStage::FrameDraw);
        EXPECT_FALSE(flash->active());
        EXPECT_EQ(a->scale(), V2f(1.0f, 1.0f));
    }
}

TEST_F(EffectsTest, AnAutoStartFlashFlashesWhenTheLevelStarts)
{
    Node* a = load(R"(<node name="A"><SpriteRenderer/><Flash scale="2 2" autoStart="true"/></node>)");
    // Loading a root node already brings it to the stage of the running level, so the flash is
    // there without a frame or a call.
    EXPECT_TRUE(a->getComponent<Flash>()->active());
    EXPECT_EQ(a->scale(), V2f(2.0f, 2.0f));
}

// ---- Pulser

TEST_F(EffectsTest, APulserWithTheDefaultsRunsTheAlphaAlongAHalvedCosineFromTheSceneLoad)
{
    // Taken before the load, because the pulse counts its phase from there.
    const double t0 = gameTime();
    Node* a = load(R"(<node name="A"><SpriteRenderer name="one"/><node name="b"><SpriteRenderer/></node><Pulser/></node>)");
    auto* pulser = a->getComponent<Pulser>();
    EXPECT_TRUE(pulser->active());
    EXPECT_TRUE(a->blendable());
    for (double t : {0.0, 0.125, 0.25, 0.5, 0.8, 3.3}) {
        SCOPED_TRACE(t);
        // The clocks are set, not stepped: the alpha must follow from the time alone, even over
        // the jump from 0.8 to 3.3. For example, t = 0.25 gives (0 + 1) / 2 = 0.5 and t = 0.5
        // gives 0.
        setClocks(t0 + t, t0 + t, 0.02);
        ComponentManager::updateComponents(UpdateStage::FrameDraw);
        const float expected = float((std::cos(2.0 * M_PI * t) + 1.0) / 2.0);
        EXPECT_NEAR(a->getComponent<SpriteRenderer>(Symbolize("one"))->blendColor().a, expected, 1e-3f);
        // The sprite on the child node pulses in step, as the effect covers the whole subtree.
        EXPECT_NEAR(node("A.b")->getComponent<SpriteRenderer>()->blendColor().a, expected, 1e-3f);
    }
    EXPECT_TRUE(pulser->active()) << "endless";
}

TEST_F(EffectsTest, NodeKindsWriteTheWholeScaleOrPositionAndStopPutsTheRestBack)
{
    struct Case {
        const char* kind;
        V2f atStart;   // phase 0: the top of the pulse
        V2f atHalf;    // half a period later
        bool position; // else scale
    };
    // Here the pulse swings to both sides of the rest value: scale 2 with 0.1 gives 2.1 and 1.9, y
    // 4 with 5 gives 9 and -1, x 3 with 5 gives 8 and -2. The other axis of a position stays put.
    const Case cases[] = {
        {"scale", V2f(2.1f, 2.1f), V2f(1.9f, 1.9f), false},
        {"position y", V2f(3.0f, 9.0f), V2f(3.0f, -1.0f), true},
        {"position x", V2f(8.0f, 4.0f), V2f(-2.0f, 4.0f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const float amplitude = c.position ? 5.0f : 0.1f;
        // A frequency of 0.5 makes a period of 2 s, so the check at 1.0 s falls on the half
        // period.
        const std::string xml = std::string(R"(<node name="A" position="3 4" scale="2 2"><SpriteRenderer/><Pulser kind=")") +
                                c.kind + R"(" amplitude=")" + std::to_string(amplitude) + R"(" frequency="0.5"/></node>)";
        const double t0 = gameTime();
        Node* a = load(xml.c_str());
        auto* pulser = a->getComponent<Pulser>();
        ASSERT_NE(pulser, nullptr);
        ComponentManager::updateComponents(UpdateStage::FrameDraw);
        const V2f start = c.position ? a->position() : a->scale();
        EXPECT_NEAR(start.x, c.atStart.x, 1e-4f);
        EXPECT_NEAR(start.y, c.atStart.y, 1e-4f);
        setClocks(t0 + 1.0, t0 + 1.0, 0.02);
        ComponentManager::updateComponents(UpdateStage::FrameDraw);
        const V2f half = c.position ? a->position() : a->scale();
        EXPECT_NEAR(half.x, c.atHalf.x, 1e-4f);
        EXPECT_NEAR(half.y, c.atHalf.y, 1e-4f);
        EXPECT_FLOAT_EQ(a->getComponent<SpriteRenderer>()->blendColor().a, 1.0f) << "the alpha is left alone";

        // At 1.3 s the value is away from rest, so the exact comparisons below hold only if
        // stopping restores it.
        setClocks(t0 + 1.3, t0 + 1.3, 0.02);
        ComponentManager::updateComponents(UpdateStage::FrameDraw);
        call(pulser, "stop");
        EXPECT_FALSE(pulser->active());
        EXPECT_EQ(a->position(), V2f(3.0f, 4.0f));
        EXPECT_EQ(a->scale(), V2f(2.0f, 2.0f));
        NodeManager::destroy(a, true);
    }
}

TEST_F(EffectsTest, WritingPulseRunsAnIdlePulserThatLongThenRestoresTheRestAlpha)
{
    // Offset and amplitude keep the alpha between 0.1 and 0.6. The rest alpha of 0.9 lies outside
    // that range, so it cannot be mistaken for a pulsed value.
    Node* a = load(R"(<node name="A"><SpriteRenderer blendColor="1 1 1 0.9"/><Pulser autoStart="false" offset="0.1" amplitude="0.5"/></node>)");
    auto* pulser = a->getComponent<Pulser>();
    auto* sprite = a->getComponent<SpriteRenderer>();
    EXPECT_FALSE(pulser->active());
    write(pulser, "pulse", "3");
    EXPECT_TRUE(pulser->active());
    // 29 frames of 0.1 s make 2.9 s, just short of the 3 s asked for; the 0.15 s frame after the
    // loop passes it.
    for (int i = 0; i < 29; ++i) {
        frame(0.1, UpdateStage::FrameDraw);
        EXPECT_GE(sprite->blendColor().a, 0.1f - 1e-5f);
        EXPECT_LE(sprite->blendColor().a, 0.6f + 1e-5f);
    }
    EXPECT_TRUE(pulser->active());
    frame(0.15, UpdateStage::FrameDraw);
    EXPECT_FALSE(pulser->active());
    EXPECT_FLOAT_EQ(sprite->blendColor().a, 0.9f);
}

TEST_F(EffectsTest, PulseOnActivateRunsForItsDurationFromEverySwitchOnAfterTheLevelStarted)
{
    Node* a = load(R"(<node name="A"><SpriteRenderer/><Pulser autoStart="false" pulseOnActivate="true" duration="1"/></node>)");
    auto* pulser = a->getComponent<Pulser>();
    auto* sprite = a->getComponent<SpriteRenderer>();
    write(pulser, "active", "true");
    // A quarter of the default 1 s period, where the halved cosine is 0.5.
    frame(0.25, UpdateStage::FrameDraw);
    EXPECT_NEAR(sprite->blendColor().a, 0.5f, 1e-3f);
    write(pulser, "active", "false");
    EXPECT_FLOAT_EQ(sprite->blendColor().a, 1.0f) << "switching off stops";

    // A run of 5 s asked of an inactive pulser ends by "duration" all the same.
    pulser->start(5.0f);
    // 0.9 s is still inside the duration of 1 s, and the next frame brings it to 1.05 s, far from
    // the 5 s asked for.
    for (int i = 0; i < 9; ++i)
        frame(0.1, UpdateStage::FrameDraw);
    EXPECT_TRUE(pulser->active());
    frame(0.15, UpdateStage::FrameDraw);
    EXPECT_FALSE(pulser->active());
}

TEST_F(EffectsTest, APulserOnGameTimeStandsStillWhilePausedAndGoesOnWhereItWas)
{
    Node* a = load(R"(<node name="A"><SpriteRenderer/><Pulser frequency="0.25"/></node>)");
    auto* sprite = a->getComponent<SpriteRenderer>();
    frame(0.5, UpdateStage::FrameDraw);
    const float before = sprite->blendColor().a;
    // The paused second is a quarter of the 4 s period, so counting it would change the alpha
    // plainly.
    for (int i = 0; i < 10; ++i)
        frame(0.1, UpdateStage::FrameDraw, true);
    EXPECT_FLOAT_EQ(sprite->blendColor().a, before);
    frame(0.5, UpdateStage::FrameDraw);
    // 0.5 s before and 0.5 s after the pause make 1 s of game time. With the pause counted it
    // would be 2 s and the alpha 0.
    EXPECT_NEAR(sprite->blendColor().a, 0.5f, 1e-3f) << "a quarter period in game time";
}

TEST_F(EffectsTest, ASaveStopsEveryPulserAndWritesTheRestValuesFirst)
{
    Node* a = load(R"(<node name="A" position="0 2"><SpriteRenderer/><Pulser kind="position y" amplitude="3"/></node>)");
    Node* b = load(R"(<node name="B"><SpriteRenderer blendColor="1 1 1 0.7"/><Pulser/></node>)");
    frame(0.1, UpdateStage::FrameDraw);
    // Makes sure the pulse has moved the node, or the restored position would prove nothing.
    ASSERT_NE(a->position().y, 2.0f);
    for (const char* event : {"userDataSaved", "transcendingNodeSaved"}) {
        SCOPED_TRACE(event);
        // In the first round both pulsers already run, so starting again must not take the pulsed
        // position or alpha as the rest value. In the second round they start from the stop the
        // first event caused.
        a->getComponent<Pulser>()->start();
        b->getComponent<Pulser>()->start();
        frame(0.1, UpdateStage::FrameDraw);
        // The event is global and names no node, yet pulsers on both separate trees must stop.
        emitGlobal(event, nullptr);
        EXPECT_FALSE(a->getComponent<Pulser>()->active());
        EXPECT_FALSE(b->getComponent<Pulser>()->active());
        EXPECT_EQ(a->position(), V2f(0.0f, 2.0f));
        EXPECT_FLOAT_EQ(b->getComponent<SpriteRenderer>()->blendColor().a, 0.7f);
    }
}

} // namespace
