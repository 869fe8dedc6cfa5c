// The HUD's counts in the upper right corner: backings as wide as their
// icon and number need, never narrower than authored, from the window's
// edge inwards with the authored gaps. The six-digit count as drawn in a
// window is held by the levels' Hud_gl_test.
#include "games/Tarnvale/GameFixture.h"

#include "Tarnvale/hud/HudCounts.h"
#include "components/rendering/BitmapFontLabel.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/SceneManager.h"

#include <string>
#include <vector>

using namespace KRN;
using KorrinGames::HudCounts;

namespace {

// The shipped HUD's places about the window's right edge at x 0: the coins'
// backing 108 wide, 30 in from the edge, the slivers' 12 inside the coins'.
const std::vector<HudCounts::Place> shipped = {{108, -30}, {108, -150}};

struct LayoutCase {
    const char* name;
    std::vector<HudCounts::Place> places;
    std::vector<HudCounts::Content> contents;
    std::vector<HudCounts::Fitted> fitted;
};

TEST(HudCountsLayout, BackingsHoldTheirIconAndNumberFromTheWindowsEdgeInwards)
{
    // Content = icon + 8 + number; a backing needs it and 16 on either side.
    const LayoutCase cases[] = {
        {"one digit each: as authored, icon and number about the middle",
         shipped,
         {{22, 12}, {14, 12}},
         {{108, -84, -10, 15}, {108, -204, -10, 11}}},
        {"six coins' digits: the coins' backing widens inwards, the slivers' keeps its gap",
         shipped,
         {{22, 96}, {14, 12}},
         {{158, -109, -52, 15}, {108, -254, -10, 11}}},
        {"both wide",
         shipped,
         {{22, 96}, {14, 100}},
         {{158, -109, -52, 15}, {154, -277, -54, 11}}},
        {"a content exactly filling the authored width",
         shipped,
         {{22, 46}, {14, 54}},
         {{108, -84, -27, 15}, {108, -204, -31, 11}}},
        {"authored gap of 40 and wider backings",
         {{200, 500}, {120, 260}},
         {{20, 300}, {10, 10}},
         {{360, 320, -154, 14}, {120, 40, -9, 9}}},
        {"no counts", {}, {}, {}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<HudCounts::Fitted> fitted = HudCounts::layout(c.places, c.contents);
        ASSERT_EQ(fitted.size(), c.fitted.size());
        for (size_t i = 0; i < fitted.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(fitted[i].width, c.fitted[i].width);
            EXPECT_FLOAT_EQ(fitted[i].centre, c.fitted[i].centre);
            EXPECT_FLOAT_EQ(fitted[i].icon, c.fitted[i].icon);
            EXPECT_FLOAT_EQ(fitted[i].number, c.fitted[i].number);
        }
    }
}

class HudCountsTest : public KorrinGames::Test::GameTest {
protected:
    // The shipped HUD's counts as placed in a 1280-wide window (right edge at
    // 640), with numbers of the given widths.
    static Node* hud(float coinsNumber, float sliversNumber, bool withSliversIcon = true)
    {
        const auto count = [](const char* name, float x, float icon, float number, bool withIcon) {
            return std::string("<node name=\"") + name + "\" position=\"" + std::to_string(x) +
                   " 324\"><SpriteRenderer size=\"108 48\"/>" +
                   (withIcon ? "<node name=\"icon\" position=\"-26 0\"><SpriteRenderer size=\"" +
                                   std::to_string(icon) + " 22\"/></node>"
                             : "") +
                   "<node name=\"label\" position=\"14 0\"><BitmapFontLabel size=\"" + std::to_string(number) +
                   " 20\"/></node></node>";
        };
        return load(("<node name=\"HUD\">" + count("slivers", 436, 14, sliversNumber, withSliversIcon) +
                     count("coins", 556, 22, coinsNumber, true) + "</node>")
                        .c_str());
    }
    static void setNumberWidth(Node* hud, const char* count, float width)
    {
        Node* node = hud->getChildByPath((std::string(count) + ".label").c_str());
        BitmapFontLabel* label = node->getComponent<BitmapFontLabel>();
        label->setSize(V2f(width, label->size().y));
    }
    static float backingWidth(Node* hud, const char* count)
    {
        return hud->getChildByPath(count)->getComponent<SpriteRenderer>()->size().x;
    }
    static float x(Node* hud, const char* path) { return hud->getChildByPath(path)->position().x; }
};

// Fitted as the numbers change: widened for six digits, back to the
// authored places for one (taken at the first fit, not from a widened
// backing); nothing before the HUD's parts are placed as the level starts.
TEST_F(HudCountsTest, FittingFollowsTheNumbersFromTheAuthoredPlaces)
{
    Node* counts = hud(96, 12);
    HudCounts fitter;
    fitter.fit(counts);
    EXPECT_FLOAT_EQ(backingWidth(counts, "coins"), 108) << "not before the level starts";
    EXPECT_FLOAT_EQ(x(counts, "coins.label"), 14);

    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneStarting);
    fitter.fit(counts);
    EXPECT_FLOAT_EQ(backingWidth(counts, "coins"), 158);
    EXPECT_FLOAT_EQ(x(counts, "coins"), 640 - 30 - 79);
    EXPECT_FLOAT_EQ(x(counts, "coins.icon"), -52);
    EXPECT_FLOAT_EQ(x(counts, "coins.label"), 15);
    EXPECT_FLOAT_EQ(backingWidth(counts, "slivers"), 108);
    EXPECT_FLOAT_EQ(x(counts, "slivers"), 640 - 30 - 158 - 12 - 54);
    EXPECT_FLOAT_EQ(x(counts, "slivers.icon"), -10);

    setNumberWidth(counts, "coins", 12);
    fitter.fit(counts);
    EXPECT_FLOAT_EQ(backingWidth(counts, "coins"), 108) << "back to the authored width";
    EXPECT_FLOAT_EQ(x(counts, "coins"), 556);
    EXPECT_FLOAT_EQ(x(counts, "slivers"), 436);

    // A new HUD (here placed in a window 112 narrower) takes its places again.
    fitter.forget();
    counts->getChildByPath("coins")->setPosition(V2f(500, 324));
    counts->getChildByPath("slivers")->setPosition(V2f(380, 324));
    setNumberWidth(counts, "coins", 96);
    fitter.fit(counts);
    EXPECT_FLOAT_EQ(x(counts, "coins"), 584 - 30 - 79);
    EXPECT_FLOAT_EQ(x(counts, "slivers"), 584 - 30 - 158 - 12 - 54);
    setNumberWidth(counts, "coins", 12);
    fitter.fit(counts);
    EXPECT_FLOAT_EQ(x(counts, "coins"), 500);
    EXPECT_FLOAT_EQ(x(counts, "slivers"), 380);
}

TEST_F(HudCountsTest, AHudMissingAPartOfACountIsLeftAsItIs)
{
    Node* counts = hud(96, 12, false);
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneStarting);
    HudCounts fitter;
    fitter.fit(counts);
    EXPECT_FLOAT_EQ(backingWidth(counts, "coins"), 108);
    EXPECT_FLOAT_EQ(x(counts, "coins"), 556);
    EXPECT_FLOAT_EQ(x(counts, "coins.label"), 14);
    fitter.fit(nullptr);
}

} // namespace
