// The flash pulser: its pulse shape, the forced amplitude and offset, and
// the renderers' alpha following the pulse unchanged.
#include "games/Tarnvale/GameFixture.h"

#include "Tarnvale/environment/FlashPulser.h"
#include "components/rendering/SpriteRenderer.h"

#include <cmath>

namespace KorrinGames::Test {

using FlashPulserTest = GameTest;

TEST_F(FlashPulserTest, PulseIsTheCutOffSumOfThreeSinesScaledByTargetAlpha)
{
    // The saved 5 and 3 differ from the 2 and -1 expected below, so values simply taken from the
    // XML would fail the test.
    KRN::Node* sky = load(R"(<node name="sky"><SpriteRenderer needsCamera="false"/>
        <FlashPulser targetAlpha="0.7" amplitude="5" offset="3"/></node>)");
    start();
    FlashPulser* flash = sky->getComponent<FlashPulser>();
    ASSERT_NE(flash, nullptr);
    const float pi = 3.14159265f;
    struct Case {
        float phase;
        float pulse;
    };
    // At pi/2 the pulse is 4/7 of targetAlpha, here 0.4. The other phases must give exactly 0,
    // never a negative alpha.
    for (const Case& c : {Case{pi / 2.0f, 4.0f / 7.0f * 0.7f}, Case{3.0f * pi / 2.0f, 0.0f}, Case{0.0f, 0.0f},
                          Case{-1.0f, 0.0f}}) {
        SCOPED_TRACE(c.phase);
        EXPECT_NEAR(flash->getPulseValue(c.phase), c.pulse, 1e-4f);
    }
    // The saved amplitude and offset give way at init.
    EXPECT_FLOAT_EQ(flash->amplitude(), 2.0f);
    EXPECT_FLOAT_EQ(flash->offset(), -1.0f);
    EXPECT_TRUE(sky->blendable());
}

TEST_F(FlashPulserTest, RenderersTakeThePulseAsTheirAlpha)
{
    struct Case {
        const char* targetAlpha;
        double seconds; // frequency 1: a quarter period is pi / 2
        float alpha;
    };
    // At 0.25 s the phase is pi/2, so targetAlpha 1 gives about 0.571 and 0.5 gives half of that.
    // At 0.75 s it is 3 pi/2, where the pulse is cut off at 0.
    for (const Case& c : {Case{"1", 0.25, 4.0f / 7.0f}, Case{"0.5", 0.25, 2.0f / 7.0f}, Case{"1", 0.75, 0.0f},
                          Case{"0", 0.25, 0.0f}}) {
        SCOPED_TRACE(std::string(c.targetAlpha) + " at " + std::to_string(c.seconds));
        KRN::Node* sky = load((std::string(R"(<node name="sky"><SpriteRenderer needsCamera="false"/><FlashPulser targetAlpha=")") +
                               c.targetAlpha + R"("/></node>)")
                                  .c_str());
        start();
        // The phase counts from this row's own start(): a time carried over from the row before
        // would miss the expected alpha.
        endFrame(c.seconds);
        // The update is called by hand for the one stage in which the alpha is checked.
        sky->getComponent<FlashPulser>()->update(KRN::UpdateStage::FrameDraw);
        EXPECT_NEAR(sky->getComponent<KRN::SpriteRenderer>()->blendColor().a, c.alpha, 1e-3f);
        KRN::NodeManager::destroy(sky, false);
    }
}

} // namespace KorrinGames::Test
