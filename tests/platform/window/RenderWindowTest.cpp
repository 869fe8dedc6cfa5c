// Where the window goes on the desktop, and which sizes it may take.
#include "platform/window/RenderWindow.h"

#include "core/PropertyManager.h"
#include "platform/window/RenderContext.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

using KRN::V2u;
using KRN::Internal::RenderWindow;

namespace {

struct PlacementCase {
    const char* name;
    V2u saved, desktop;
    unsigned placementHeight;
    bool titleBar;
    unsigned x, y;
};

class WindowPlacement : public ::testing::TestWithParam<PlacementCase> {};

} // namespace

TEST_P(WindowPlacement, FollowsTheWindowsOwnHeight)
{
    const PlacementCase& c = GetParam();
    const RenderWindow::Placement p = RenderWindow::placeWindowed(c.saved, c.desktop);
    EXPECT_EQ(p.placementHeight, c.placementHeight);
    EXPECT_EQ(p.titleBar, c.titleBar);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, WindowPlacement,
    ::testing::Values(
        // 1200 - 1080 = 120 leaves room for a title bar; lifted by 30 from centred.
        PlacementCase{"DefaultOnTallerDesktop", {1920, 1080}, {1920, 1200}, 1080, true, 0, 30},
        // The clamp leaves just the room for a title bar: the top-left corner.
        PlacementCase{"ClampedOnSixteenByNine", {1920, 1040}, {1920, 1080}, 1040, true, 0, 0},
        // A size read from a file is not clamped: as high as the desktop, no title bar.
        PlacementCase{"AsHighAsTheDesktop", {1920, 1080}, {1920, 1080}, 1080, false, 0, 0},
        PlacementCase{"Centred", {1280, 720}, {1920, 1080}, 720, true, 320, 150},
        // 39 pixels of room are too few for a title bar.
        PlacementCase{"JustTooLittleRoom", {1280, 720}, {1280, 759}, 720, false, 0, 19},
        PlacementCase{"JustEnoughRoom", {1280, 720}, {1280, 760}, 720, true, 0, 0},
        // Other shapes than 16:9 are placed by their own height and stay on the desktop.
        PlacementCase{"FiveByFourDesktop", {1280, 984}, {1280, 1024}, 984, true, 0, 0},
        PlacementCase{"FourByThree", {1024, 768}, {1920, 1080}, 768, true, 448, 126},
        PlacementCase{"UltraWide", {3440, 1400}, {3440, 1440}, 1400, true, 0, 0}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

TEST(WindowSize, ClampsToTheDesktopLessTitleBarRoom)
{
    EXPECT_EQ(RenderWindow::clampToDesktop({2560, 1600}, {1920, 1080}), V2u(1920, 1040));
    EXPECT_EQ(RenderWindow::clampToDesktop({1280, 720}, {1920, 1080}), V2u(1280, 720));
    EXPECT_EQ(RenderWindow::clampToDesktop({800, 600}, {640, 30}), V2u(640, 0));
}

// No side 0 and none past what drivers give a framebuffer.
TEST(WindowSize, OnlySizesAWindowCanHaveFit)
{
    EXPECT_TRUE(RenderWindow::sizeFits({1280, 720}));
    EXPECT_TRUE(RenderWindow::sizeFits({2560, 1600}));
    EXPECT_TRUE(RenderWindow::sizeFits({16384, 16384}));
    for (V2u hostile : {V2u(100000, 100000), V2u(40000, 30000), V2u(4294966496u, 4294966696u), V2u(0, 0), V2u(0, 600),
                        V2u(800, 0), V2u(16385, 600)})
        EXPECT_FALSE(RenderWindow::sizeFits(hostile)) << hostile.x << " " << hostile.y;
}

TEST(WindowSize, AHeadlessContextKeepsItsSizeAndOpensNothing)
{
    KRN::RenderContext context;
    context.setHeadless(true);
    context.setWindowSize({2560, 1600});
    EXPECT_EQ(context.savedWindowSize(), V2u(2560, 1600));
    context.init();
    EXPECT_TRUE(context.isOpen());
    EXPECT_TRUE(context.hasFocus());
    EXPECT_EQ(context.windowSize(), V2u(2560, 1600));
    context.shutdown();
    EXPECT_FALSE(context.isOpen());
}

TEST(WindowSize, TheRenderContextsPropertiesReachItsSetters)
{
    KRN::RenderContext* context = Singleton<KRN::RenderContext>::instance();
    context->setHeadless(true);
    KRN::PropertyManager* properties = Singleton<KRN::PropertyManager>::instance();
    KRN::PropertyBase* size = properties->get("RenderContext.windowSize");
    KRN::PropertyBase* fullscreen = properties->get("RenderContext.fullscreen");
    KRN::PropertyBase* vsync = properties->get("RenderContext.verticalSync");
    ASSERT_TRUE(size && fullscreen && vsync);
    EXPECT_EQ(size->typeId(), 29);
    EXPECT_EQ(fullscreen->typeId(), 1);
    EXPECT_EQ(size->toString(context), "1920 1080");
    EXPECT_TRUE(size->isDefault(context) && fullscreen->isDefault(context) && vsync->isDefault(context));

    size->setString(context, "1280 720");
    fullscreen->setString(context, "false");
    vsync->setString(context, "false");
    EXPECT_EQ(context->savedWindowSize(), V2u(1280, 720));
    EXPECT_FALSE(context->fullscreen());
    EXPECT_FALSE(context->verticalSync());
    Singleton<KRN::RenderContext>::destroyInstance();
    Singleton<KRN::PropertyManager>::destroyInstance();
}

namespace {

// A pacer on a clock of the test's: sleeping moves the clock to the deadline.
struct PacedClock {
    explicit PacedClock(KRN::FramePacer& pacer)
    {
        pacer.now = [this] { return at; };
        pacer.sleepUntil = [this](KRN::FramePacer::Clock::time_point until) {
            sleeps.push_back(std::chrono::duration<double, std::milli>(until - start).count());
            at = until;
        };
    }
    void advance(double ms)
    {
        at += std::chrono::duration_cast<KRN::FramePacer::Clock::duration>(std::chrono::duration<double, std::milli>(ms));
    }

    KRN::FramePacer::Clock::time_point start = KRN::FramePacer::Clock::time_point() + std::chrono::hours(1);
    KRN::FramePacer::Clock::time_point at = start;
    std::vector<double> sleeps; // deadlines, ms after the start
};

} // namespace

TEST(FramePacing, FramesEndOnePeriodApartAndALateOneStartsAgain)
{
    KRN::FramePacer pacer;
    PacedClock clock(pacer);
    pacer.pace(); // the first frame sets the cadence
    clock.advance(5.0);
    pacer.pace(); // early: waits for the rest of the period
    clock.advance(10.0);
    pacer.pace();
    clock.advance(50.0);
    pacer.pace(); // late: no wait, a new cadence from now
    clock.advance(1.0);
    pacer.pace();
    ASSERT_EQ(clock.sleeps.size(), 3u);
    EXPECT_NEAR(clock.sleeps[0], 1000.0 / 60.0, 1e-3);
    EXPECT_NEAR(clock.sleeps[1], 2000.0 / 60.0, 1e-3);
    EXPECT_NEAR(clock.sleeps[2], 2000.0 / 60.0 + 50.0 + 1000.0 / 60.0, 1e-3);
}

TEST(FramePacing, FramesFollowTheDisplaysRateOrSixtyWhereItIsUnknown)
{
    const struct {
        double rate;
        double periodMs;
    } cases[] = {{144.0, 1000.0 / 144.0}, {59.94, 1000.0 / 59.94}, {0.0, 1000.0 / 60.0},
                 {-75.0, 1000.0 / 60.0}, {std::nan(""), 1000.0 / 60.0}, {HUGE_VAL, 1000.0 / 60.0}};
    for (const auto& c : cases) {
        KRN::FramePacer pacer;
        pacer.setRate(c.rate);
        PacedClock clock(pacer);
        pacer.pace();
        pacer.pace();
        ASSERT_EQ(clock.sleeps.size(), 1u) << c.rate;
        EXPECT_NEAR(clock.sleeps[0], c.periodMs, 1e-3) << c.rate;
    }
}

TEST(FramePacing, AHeadlessContextPacesOnlyWithVerticalSyncOn)
{
    KRN::RenderContext context;
    context.setHeadless(true);
    context.init();
    PacedClock clock(context.pacer());
    context.useVerticalSync(false);
    for (int i = 0; i < 3; ++i)
        context.postDraw();
    EXPECT_TRUE(clock.sleeps.empty());
    context.useVerticalSync(true);
    for (int i = 0; i < 3; ++i)
        context.postDraw();
    EXPECT_EQ(clock.sleeps.size(), 2u);
    context.shutdown();
}
