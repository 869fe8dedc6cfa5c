// Pad button press times run on the application's real time: the engine runs
// headless with a clock of the test's.
#include "Korrin/KorrinFixture.h"

#include "common/InputTestSupport.h"
#include "input/EventSource.h"
#include "input/InputManager.h"

using namespace KRN;
using Lines = std::vector<std::string>;

namespace {

// One hold: how long the key stays down, and whether its release should also send the signal with
// duration.
struct HoldCase {
    double seconds;
    bool withDuration;
};

class PadButtonHold : public KRN::Test::KorrinTest, public ::testing::WithParamInterface<HoldCase> {
protected:
    // Space acts as player 0's Cross button here, which the signals report as button 14.
    static void space(bool pressed)
    {
        const sf::Event event = KRN::Test::keyEvent(sf::Keyboard::Space, pressed);
        Singleton<InputManager>::instance()->eventSource()->handleEvent(event, 600);
    }
};

} // namespace

TEST_P(PadButtonHold, ReleaseCountsAsHeldWithDurationBetweenATenthAndThreeSeconds)
{
    start();
    frame(1.0 / 60.0);
    KRN::Test::SignalRecorder signals;
    space(true);
    const float pressedAt = Singleton<InputManager>::instance()->pressTime(0, Joy::Cross);
    EXPECT_FLOAT_EQ(pressedAt, float(korrin->realTime()));

    // Rounds to whole frames at 60 a second: 0.05 s gives 3 frames, 1 s gives 60 and 4 s gives
    // 240.
    const int steps = int(GetParam().seconds * 60.0 + 0.5);
    for (int i = 0; i < steps; ++i)
        frame(1.0 / 60.0);
    const float held = float(GetParam().seconds);
    // Half and double the hold are far enough from the real time that frame rounding cannot change
    // either answer.
    EXPECT_TRUE(Singleton<InputManager>::instance()->isGamepadButtonDownForDuration(0, Joy::Cross, held / 2));
    EXPECT_FALSE(Singleton<InputManager>::instance()->isGamepadButtonDownForDuration(0, Joy::Cross, held * 2));
    space(false);
    Lines expected{"PadPressed 0 14", "PadReleased 0 14"};
    // Both ends of the range are covered: 0.05 s is too short and 4 s too long, so only the 1 s
    // hold adds this signal.
    if (GetParam().withDuration)
        expected.push_back("PadReleasedWithDuration 0 14");
    EXPECT_EQ(signals.starting("Pad"), expected);
}

INSTANTIATE_TEST_SUITE_P(Holds, PadButtonHold,
                         ::testing::Values(HoldCase{0.05, false}, HoldCase{1.0, true}, HoldCase{4.0, false}));

// A key held past the keyboard's repeat delay repeats its button, and the
// hold still counts from the first press.
TEST_F(PadButtonHold, RepeatsDoNotRestartTheHold)
{
    start();
    frame(1.0 / 60.0);
    KRN::Test::SignalRecorder signals;
    space(true);
    const float pressedAt = Singleton<InputManager>::instance()->pressTime(0, Joy::Cross);
    // 72 frames make 1.2 s. Repeats come at i = 30, 33 and so on up to 69, which is 14 of them.
    for (int i = 0; i < 72; ++i) {
        frame(1.0 / 60.0);
        if (i >= 30 && i % 3 == 0)
            space(true); // auto-repeat after half a second, 20 a second
    }
    EXPECT_EQ(Singleton<InputManager>::instance()->pressTime(0, Joy::Cross), pressedAt);
    // The first press is 1.2 s old, but the first repeat only about 0.7 s, so this fails if any
    // repeat restarts the hold.
    EXPECT_TRUE(Singleton<InputManager>::instance()->isGamepadButtonDownForDuration(0, Joy::Cross, 1.0f));
    space(false);
    const Lines pad = signals.starting("Pad");
    // One first press, 14 repeats and two release signals, so index 14 is the last repeat.
    ASSERT_EQ(pad.size(), 1u + 14u + 2u);
    EXPECT_EQ(pad[14], "PadPressed 0 14");
    EXPECT_EQ(Lines(pad.end() - 2, pad.end()), (Lines{"PadReleased 0 14", "PadReleasedWithDuration 0 14"}));
}
