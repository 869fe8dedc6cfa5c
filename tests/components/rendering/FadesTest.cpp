// Fades: to a colour and back over game time, and alpha by the distance to a
// target.
#include "EffectsTest.h"

#include "components/rendering/DistanceAlpha.h"
#include "components/rendering/FadeTo.h"

#include <cmath>
#include <string>

using namespace KRN;
using KRN::Test::EffectsTest;

namespace {

// Listener for the "fadeDone" event. It counts the calls, keeps the last payload and, when refade
// is set, starts that fade again from inside the handler.
struct FadeDone {
    int calls = 0;
    void* payload = nullptr;
    FadeTo* refade = nullptr;
    // Count and payload are stored before the refade, so they already hold this event's values if
    // fade() should lead back into the handler.
    void on(void* p)
    {
        ++calls;
        payload = p;
        if (refade)
            refade->fade();
    }
};

// Compares the four channels one by one with an absolute tolerance; a failure names the channel's
// index, with 3 for alpha.
void expectColour(const Color4f& actual, const Color4f& expected, float tolerance = 1e-4f)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// The event handler is bound to the address of done, so done is a fixture member: it outlives the
// test body and TearDown, while a local would be gone before the nodes are.
class Fades : public EffectsTest {
protected:
    // A blue sprite under a FadeTo towards red, started by hand.
    FadeTo* fadeTo(const char* attributes = R"(color="1 0 0 1" duration="2" fadeOnActivate="false")")
    {
        // The given attributes are pasted into the FadeTo element as they stand. Callers keep
        // fadeOnActivate="false", so no fade can begin before the handler is connected below.
        const std::string xml = std::string(R"(<node name="A"><SpriteRenderer blendColor="0 0 1 1"/><FadeTo )") +
                                attributes + "/></node>";
        Node* a = load(xml.c_str());
        sprite = a->getComponent<SpriteRenderer>();
        auto* fade = a->getComponent<FadeTo>();
        Event* e = Singleton<EventManager>::instance()->getEvent(a, "fadeDone");
        e->connectMethod<FadeDone, &FadeDone::on>(&done);
        return fade;
    }

    // Set anew by each fadeTo() call; it dangles once its node is destroyed, until the next call.
    SpriteRenderer* sprite = nullptr;
    FadeDone done;
};

// ---- FadeTo

TEST_F(Fades, AFadeReachesItsColourInItsDurationThenAFadeBackReturnsToTheSavedColour)
{
    FadeTo* fade = fadeTo();
    call(fade, "fade");
    EXPECT_TRUE(fade->active());
    EXPECT_TRUE(fade->isFading());
    float red = 0.0f;
    // Four frames of 0.5 s make up the 2 s duration. Red must rise in each of them, and the end
    // colour is there after the fourth, still without an event.
    for (int i = 0; i < 4; ++i) {
        frame(0.5, UpdateStage::FrameLogic);
        EXPECT_GT(sprite->blendColor().r, red) << i;
        red = sprite->blendColor().r;
        // Both channels move by the same fraction f: red is f and blue 1 - f, so their sum stays 1
        // at any point of the fade.
        EXPECT_NEAR(sprite->blendColor().r + sprite->blendColor().b, 1.0f, 1e-5f);
        EXPECT_EQ(done.calls, 0) << i;
    }
    expectColour(sprite->blendColor(), Color4f(1.0f, 0.0f, 0.0f, 1.0f));
    // The end is reported one frame after the colour was reached, at 2.5 s. The payload is the
    // FadeTo itself, which has switched itself off by then.
    frame(0.5, UpdateStage::FrameLogic);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.payload, fade);
    EXPECT_FALSE(fade->active());
    EXPECT_FALSE(fade->isFading());
    expectColour(sprite->blendColor(), Color4f(1.0f, 0.0f, 0.0f, 1.0f));

    call(fade, "fadeBack");
    // The first frame after fadeBack still shows the target. The next two add 1 s each: 1 of 2 s
    // gives half red, half blue, and 2 of 2 s gives the saved blue and the second event.
    frame(0.5, UpdateStage::FrameLogic);
    expectColour(sprite->blendColor(), Color4f(1.0f, 0.0f, 0.0f, 1.0f)); // starts at the target
    frame(1.0, UpdateStage::FrameLogic);
    expectColour(sprite->blendColor(), Color4f(0.5f, 0.0f, 0.5f, 1.0f));
    frame(1.0, UpdateStage::FrameLogic);
    expectColour(sprite->blendColor(), Color4f(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(done.calls, 2);
    EXPECT_FALSE(fade->active());
}

TEST_F(Fades, APauseHaltsAFadeAndATurnGoesOnFromTheProgressReached)
{
    FadeTo* fade = fadeTo();
    // With no fade before it, fadeBack starts at the target red and heads for the sprite's own
    // blue. The 0.1 s frame only sets it going; the 1 s frame then covers half of the 2 s.
    fade->fadeBack();
    frame(0.1, UpdateStage::FrameLogic);
    frame(1.0, UpdateStage::FrameLogic);
    const Color4f halfway = sprite->blendColor();
    expectColour(halfway, Color4f(0.5f, 0.0f, 0.5f, 1.0f));
    // Real time moves on by 2.5 s here while game time and dt stand still, so a fade driven by
    // real time would fail the check.
    for (int i = 0; i < 5; ++i)
        frame(0.5, UpdateStage::FrameLogic, true);
    expectColour(sprite->blendColor(), halfway);

    // Forward from the halfway point: the second second of the same fade.
    fade->fade();
    frame(0.5, UpdateStage::FrameLogic);
    EXPECT_GT(sprite->blendColor().r, 0.5f);
    frame(0.5, UpdateStage::FrameLogic);
    expectColour(sprite->blendColor(), Color4f(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(fade->active());
}

TEST_F(Fades, AFadeStartedFromTheFadeDoneHandlerIsCancelled)
{
    FadeTo* fade = fadeTo(R"(color="1 0 0 1" duration="0.5" fadeOnActivate="false")");
    // The handler calls fade() on the very component that is reporting its end. That call must not
    // survive the handler's return, or the fade would restart for ever.
    done.refade = fade;
    fade->fade();
    // 0.9 s in all, enough for the 0.5 s fade to end; one more frame then shows that no second
    // fade is running.
    for (int i = 0; i < 3; ++i)
        frame(0.3, UpdateStage::FrameLogic);
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(fade->isFading());
    EXPECT_FALSE(fade->active());
    frame(0.3, UpdateStage::FrameLogic);
    EXPECT_EQ(done.calls, 1);
}

TEST_F(Fades, OnlyTheChosenChannelsFadeAndIgnoreAlphaWinsOverIgnoreColor)
{
    struct Case {
        const char* flags;
        Color4f end;
    };
    // The sprite starts as blue with alpha 1 and the target is red with alpha 0.2. With both flags
    // set the result is the same as with ignoreAlpha alone: the colour fades and alpha stays 1.
    const Case cases[] = {
        {R"(ignoreAlpha="true")", Color4f(1.0f, 0.0f, 0.0f, 1.0f)},
        {R"(ignoreColor="true")", Color4f(0.0f, 0.0f, 1.0f, 0.2f)},
        {R"(ignoreAlpha="true" ignoreColor="true")", Color4f(1.0f, 0.0f, 0.0f, 1.0f)},
        {"", Color4f(1.0f, 0.0f, 0.0f, 0.2f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const std::string attributes = std::string(R"(color="1 0 0 0.2" duration="1" fadeOnActivate="false" )") + c.flags;
        FadeTo* fade = fadeTo(attributes.c_str());
        fade->fade();
        // 1.5 s for a 1 s fade leaves room for the extra frame that either direction may take to
        // finish.
        for (int i = 0; i < 3; ++i)
            frame(0.5, UpdateStage::FrameLogic);
        expectColour(sprite->blendColor(), c.end);
        fade->fadeBack();
        for (int i = 0; i < 3; ++i)
            frame(0.5, UpdateStage::FrameLogic);
        expectColour(sprite->blendColor(), Color4f(0.0f, 0.0f, 1.0f, 1.0f));
        // The node goes before the next case loads another "A" with its own flags.
        NodeManager::destroy(sprite->owner(), true);
    }
}

TEST_F(Fades, AZeroDurationWritesTheEndColoursAtOnceAndCompletesOnceTimeHasMoved)
{
    FadeTo* fade = fadeTo(R"(color="1 0 0 0.5" duration="0" fadeOnActivate="false")");
    fade->fade();
    // The stage runs without moving the clocks, so zero time has passed out of a zero duration.
    // The end colours must still be written, but the event waits until game time moves.
    ComponentManager::updateComponents(UpdateStage::FrameLogic);
    expectColour(sprite->blendColor(), Color4f(1.0f, 0.0f, 0.0f, 0.5f));
    EXPECT_EQ(done.calls, 0) << "no game time has passed";
    frame(0.0, UpdateStage::FrameLogic, true);
    EXPECT_EQ(done.calls, 0);
    frame(0.02, UpdateStage::FrameLogic);
    EXPECT_EQ(done.calls, 1);

    fade->fadeBack();
    ComponentManager::updateComponents(UpdateStage::FrameLogic);
    expectColour(sprite->blendColor(), Color4f(0.0f, 0.0f, 1.0f, 1.0f));
    frame(0.02, UpdateStage::FrameLogic);
    EXPECT_EQ(done.calls, 2);
    // Zero elapsed time over a zero duration would give NaN if it were simply divided.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(std::isnan(sprite->blendColor()[i]));
}

TEST_F(Fades, SwitchingOnAfterTheLevelStartedFadesAndAFadeWithoutRenderersStillEnds)
{
    // Loaded by hand since fadeTo() adds a sprite and turns fadeOnActivate off; here the attribute
    // is left out, and switching on is what starts the fade.
    Node* a = load(R"(<node name="bare"><FadeTo duration="1" active="false"/></node>)");
    auto* fade = a->getComponent<FadeTo>();
    EXPECT_TRUE(a->blendable());
    EXPECT_FALSE(fade->isFading());
    Event* e = Singleton<EventManager>::instance()->getEvent(a, "fadeDone");
    e->connectMethod<FadeDone, &FadeDone::on>(&done);
    write(fade, "active", "true");
    EXPECT_TRUE(fade->isFading());
    EXPECT_FALSE(fade->fadingBack());
    for (int i = 0; i < 3; ++i)
        frame(0.5, UpdateStage::FrameLogic);
    EXPECT_EQ(done.calls, 1);
}

// ---- DistanceAlpha

TEST_F(EffectsTest, DistanceAlphaRampsFromToInsideTheDeadZoneToFromAtTheRadius)
{
    struct Case {
        const char* attributes;
        float distance;
        float fraction; // of the way from "from" to "to"
    };
    // 13 lies midway between 6 and 20, hence the fraction 0.5 and an alpha of 0.2 + 0.6 × 0.5 =
    // 0.5. A fallOffFactor of 2 gives 0.25, the square of 0.5, and so 0.35. With deadZoneFactor 1
    // the alpha stays at "to", even at 50.
    const Case cases[] = {
        {"", 0.0f, 1.0f},
        {"", 6.0f, 1.0f},
        {"", 13.0f, 0.5f},
        {"", 20.0f, 0.0f},
        {"", 35.0f, 0.0f},
        {R"(fallOffFactor="2")", 13.0f, 0.25f},
        {R"(deadZoneFactor="1")", 13.0f, 1.0f},
        {R"(deadZoneFactor="1")", 50.0f, 1.0f},
    };
    // Loaded once and before the lamps, so each lamp finds its target by name.
    Node* target = load(R"(<node name="bird"/>)");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + " at " + std::to_string(c.distance));
        const std::string xml = std::string(R"(<node name="lamp" position="2 3"><SpriteRenderer/>)") +
                                R"(<DistanceAlpha target="bird" from="0.2" to="0.8" )" + c.attributes + "/></node>";
        Node* lamp = load(xml.c_str());
        auto* effect = lamp->getComponent<DistanceAlpha>();
        ASSERT_EQ(effect->targetNode(), target);
        // Straight below the lamp at (2, 3), so the distance between the two is exactly
        // c.distance.
        target->setPosition(V2f(2.0f, 3.0f - c.distance));
        NodeManager::update();
        ComponentManager::updateComponents(UpdateStage::FrameLogic);
        EXPECT_NEAR(lamp->getComponent<SpriteRenderer>()->blendColor().a, 0.2f + 0.6f * c.fraction, 1e-5f);
        NodeManager::destroy(lamp, true);
    }
}

TEST_F(EffectsTest, DistanceAlphaIsAClassOfItsOwnAndAGoneOrUnknownTargetLeavesTheAlphaAlone)
{
    EXPECT_TRUE(DistanceAlpha::_info.parentName.empty());
    EXPECT_FALSE(ComponentManager::implements(DistanceAlpha::_info.type, Show::_info.type, true));
    Node* lamp = load(R"(<node name="lamp"><SpriteRenderer/><DistanceAlpha target="bird"/></node>)");
    auto* effect = lamp->getComponent<DistanceAlpha>();
    EXPECT_EQ(effect->getProperty("excludePaths"), nullptr);
    EXPECT_EQ(effect->targetNode(), nullptr) << "no such node at the level start";
    auto* sprite = lamp->getComponent<SpriteRenderer>();
    // A value the effect would not write by itself, so an untouched alpha can be told from a
    // computed one.
    sprite->setAlpha(0.4f);
    ComponentManager::updateComponents(UpdateStage::FrameLogic);
    EXPECT_FLOAT_EQ(sprite->blendColor().a, 0.4f);

    // Named later: looked up at once.
    Node* bird = load(R"(<node name="bird" position="100 0"/>)");
    write(effect, "target", "bird");
    EXPECT_EQ(effect->targetNode(), bird);
    // The bird is 100 units from the lamp at the origin, far out on the ramp, so the alpha drops
    // to 0, the "from" value when none is given.
    ComponentManager::updateComponents(UpdateStage::FrameLogic);
    EXPECT_FLOAT_EQ(sprite->blendColor().a, 0.0f);

    // Set back from 0 first; otherwise a leftover 0 could not be told from a freshly written one.
    sprite->setAlpha(0.4f);
    NodeManager::destroy(bird, true);
    EXPECT_EQ(effect->targetNode(), nullptr);
    ComponentManager::updateComponents(UpdateStage::FrameLogic);
    EXPECT_FLOAT_EQ(sprite->blendColor().a, 0.4f);
}

} // namespace
