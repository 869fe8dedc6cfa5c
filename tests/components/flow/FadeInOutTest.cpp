// Fading a subtree in and out through actions.
#include "components/rendering/EffectsTest.h"

#include "common/ComponentSupport.h"
#include "components/flow/FadeInOut.h"
#include "memory/Poison.h"

using namespace KRN;

namespace {

using FadeInOutTest = KRN::Test::EffectsTest;

TEST_F(FadeInOutTest, AFadeInOutMadeFromAnActiveDefFadesItsSubtreeInWithTheDefsDuration)
{
    Node* a = load(R"(<node name="A"><node name="b"><SpriteRenderer/></node><SpriteRenderer/><FadeInOut duration="2"/></node>)");
    auto* sprite = a->getComponent<SpriteRenderer>();
    auto* child = node("A.b")->getComponent<SpriteRenderer>();
    EXPECT_FALSE(a->getComponent<FadeInOut>()->action().isNull());
    EXPECT_FLOAT_EQ(sprite->blendColor().a, 1.0f) << "nothing before the actions run";
    // While fading in, alpha is the time passed divided by the duration: 0.02 / 2 = 0.01 here, and
    // 1.0 / 2 = 0.5 after the next run.
    runActions(0.02);
    EXPECT_NEAR(sprite->blendColor().a, 0.01f, 1e-5f);
    runActions(0.98);
    EXPECT_NEAR(sprite->blendColor().a, 0.5f, 1e-5f);
    EXPECT_NEAR(child->blendColor().a, 0.5f, 1e-5f);
    // With true as the second argument, 2.5 seconds go by that do not count for the fade, although
    // they are longer than its whole duration.
    for (int i = 0; i < 5; ++i)
        runActions(0.5, true);
    EXPECT_NEAR(sprite->blendColor().a, 0.5f, 1e-5f) << "game time";
    runActions(1.0);
    EXPECT_FLOAT_EQ(sprite->blendColor().a, 1.0f);
    EXPECT_FLOAT_EQ(child->blendColor().a, 1.0f);
}

TEST_F(FadeInOutTest, EverySwitchOfAFadeInOutFadesAndAFadeInStartsAgainFromZero)
{
    // Loading with active="false" starts a fade too: out from 1, which half of its one second
    // brings to 0.5.
    Node* a = load(R"(<node name="A"><SpriteRenderer/><FadeInOut duration="1" active="false"/></node>)");
    auto* fader = a->getComponent<FadeInOut>();
    auto* sprite = a->getComponent<SpriteRenderer>();
    runActions(0.5);
    EXPECT_NEAR(sprite->blendColor().a, 0.5f, 1e-5f) << "made inactive: a fade out";

    write(fader, "active", "true");
    runActions(0.25);
    EXPECT_NEAR(sprite->blendColor().a, 0.25f, 1e-5f) << "from 0, not from 0.5";
    write(fader, "active", "false");
    // A fade out scales the alpha it finds: 0.25 * (1 - 0.5) = 0.125.
    runActions(0.5);
    EXPECT_NEAR(sprite->blendColor().a, 0.125f, 1e-5f) << "out from where it was";
    write(fader, "active", "true");
    runActions(0.1);
    EXPECT_NEAR(sprite->blendColor().a, 0.1f, 1e-5f);
    // Switching on again while on fades in again.
    write(fader, "active", "true");
    // Counted from zero again: 0.2, where the earlier fade going on would give 0.1 + 0.2 = 0.3.
    runActions(0.2);
    EXPECT_NEAR(sprite->blendColor().a, 0.2f, 1e-5f);
    EXPECT_EQ(Singleton<ActionManager>::instance()->numActions(), 1u) << "each fade replaced the last";
}

TEST_F(FadeInOutTest, AFadeInOutsFadeSkipsADestroyedRendererAndOutlivesTheComponent)
{
    Node* a = load(R"(<node name="A"><SpriteRenderer name="gone"/><SpriteRenderer name="kept"/><FadeInOut/></node>)");
    // No duration is given, and an alpha of 0.3 after 0.3 seconds means that the default is one
    // second.
    runActions(0.3);
    auto* gone = a->getComponent<SpriteRenderer>(Symbolize("gone"));
    a->removeComponent(gone, true);
    runActions(0.1);
    // A freed renderer is left alone (in sanitizer builds its slot is
    // poisoned: a write by the fade would have been reported).
    EXPECT_TRUE(KRN::Test::isReleased(gone));
    if constexpr (!Poison::enabled) {
        EXPECT_FLOAT_EQ(gone->blendColor().a, 0.3f) << "a freed renderer is left alone";
    }
    // Loaded after the release, so this renderer may get the freed slot. The fade must not reach
    // it through its old reference, which the 0.9 at the end proves.
    auto* stranger = loadRenderer<SpriteRenderer>(R"(<node name="elsewhere"><SpriteRenderer/></node>)");
    stranger->setAlpha(0.9f);
    // The running fade does not need its component: 0.3 + 0.1 + 0.2 seconds give the kept sprite
    // 0.6.
    a->removeComponent(a->getComponent<FadeInOut>(), true);
    runActions(0.2);
    auto* kept = a->getComponent<SpriteRenderer>(Symbolize("kept"));
    EXPECT_NEAR(kept->blendColor().a, 0.6f, 1e-5f);
    // This passes the end, 0.6 + 0.5 = 1.1 seconds, and alpha stops at 1.
    runActions(0.5);
    EXPECT_FLOAT_EQ(kept->blendColor().a, 1.0f);
    EXPECT_FLOAT_EQ(stranger->blendColor().a, 0.9f);
}

} // namespace
