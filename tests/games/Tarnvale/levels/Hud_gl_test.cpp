// The single-player HUD and the title's slider as a player sees and clicks
// them in windows of the sizes players have: the health bar, the lives as
// hearts, the slivers and the coins drawn inside the window, apart from
// each other, in their colours, the counts in text tall enough to read,
// standing out over white cloud and dark ground and, six digits long,
// inside their backing; the pause button and the slider answer a click
// where they are drawn and not beside; the "paused" band says so and
// leaves the CONTROLS panel's header uncovered; the coins lying in a level
// in the gold of the HUD's coin icon.
#include "games/Tarnvale/Readouts.h"
#include "games/Tarnvale/levels/Window.h"

#include "Tarnvale/levels/GameLevel.h"
#include "components/ui/LocalizedLabel.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>

using namespace KRN;
using namespace KRN::Test;

namespace {

const WindowSize windowSizes[] = {{1280, 720}, {1366, 768}, {1920, 1080}, {2560, 1440}, {1280, 1024}};

class HudInView : public LevelInWindow, public ::testing::WithParamInterface<WindowSize> {
protected:
    WindowSize window() const override { return GetParam(); }
    void SetUp() override
    {
        LevelInWindow::SetUp();
        if (HasFatalFailure())
            return;
        // A player's progress: three lives and twelve coins.
        writeProgress("health=\"100\" lives=\"3\" coins=\"12\" lastLevelName=\"ruins\" lastLevelKind=\"Singleplayer\" "
                      "reachedLevels=\"meadow,ruins\"");
    }

    // The node's box: the UI layer's pixels are about the window's centre.
    Box box(Node* node) const
    {
        const AxisAlignedBox2f& b = node->boundingBox();
        return {int(std::floor(b.min.x + 0.5f * float(width()))), int(std::floor(b.min.y + 0.5f * float(height()))),
                int(std::ceil(b.max.x + 0.5f * float(width()))), int(std::ceil(b.max.y + 0.5f * float(height())))};
    }
    // The pixels of the box within 40 of the colour in every channel.
    int coloured(const Box& b, int r, int g, int bl) const
    {
        const Pixels pixels = read(b);
        const Box& in = pixels.box();
        int n = 0;
        for (int y = in.y0; y < in.y1; ++y)
            for (int x = in.x0; x < in.x1; ++x) {
                const unsigned char* p = pixels(x, y);
                n += std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - bl) < 40;
            }
        return n;
    }
    // The box round the region's pixels within `tolerance` of the colour in
    // every channel; of no area when there are none.
    Box found(const Box& region, std::array<int, 3> colour, int tolerance) const
    {
        const Pixels pixels = read(region);
        const Box& in = pixels.box();
        Box b{width(), height(), 0, 0};
        for (int y = in.y0; y < in.y1; ++y)
            for (int x = in.x0; x < in.x1; ++x) {
                const unsigned char* p = pixels(x, y);
                if (std::abs(p[0] - colour[0]) < tolerance && std::abs(p[1] - colour[1]) < tolerance &&
                    std::abs(p[2] - colour[2]) < tolerance) {
                    b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x + 1), std::max(b.y1, y + 1)};
                }
            }
        return b.x1 > b.x0 ? b : Box{0, 0, 0, 0};
    }
    // Going along row y from `inside` towards `outside`, the last column
    // whose colour is nearer what lies at `inside` than what lies at
    // `outside`: the drawn edge of a shape on that side, by the
    // half-blended column of its soft border.
    int edge(int inside, int outside, int y) const
    {
        const Pixels row = read({std::min(inside, outside), y, std::max(inside, outside) + 1, y + 1});
        const unsigned char* in = row(inside, y);
        const unsigned char* out = row(outside, y);
        auto distance = [](const unsigned char* a, const unsigned char* b) {
            return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
        };
        const int step = outside < inside ? -1 : 1;
        int x = inside;
        while (x != outside && distance(row(x + step, y), in) < distance(row(x + step, y), out))
            x += step;
        return x;
    }
};

bool overlap(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

Box grown(const Box& b, int by) { return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by}; }

// A pixel's relative luminance (sRGB), 0 black to 1 white.
double luminance(const unsigned char* p)
{
    auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]);
}

// The contrast of two luminances, 1 (none) to 21 (black on white).
double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// The pause button's two bars and the title's slider (1 0.85 0.3), the
// slider let go beyond its pull (0.4 1 0.5).
constexpr std::array<int, 3> Amber{255, 217, 77};
constexpr std::array<int, 3> LetGo{102, 255, 128};

} // namespace

// In the ruins a second in, the bird just hurt to 40 of its 100 health:
// every part inside the window and none over another; the bar red to 40
// and the lost health pale behind it to the end, each life a red heart
// (about half its square, its darker rim aside: both lobes and the middle
// red, the cleft between the lobes and the square's lower corners not),
// the sliver and coin icons in their colours (the soft edges of the
// texture take up to a third), the counts 0 and 12 in white text at least
// 16 pixels high.
TEST_P(HudInView, HealthLivesSliversAndCoinsAreDrawnInsideTheWindow)
{
    startInLevel("ruins");
    ASSERT_EQ(stateName(), "Singleplayer.ruins");
    frames(60);
    // A hit takes the bird to 40 of its 100: the bar's red drops at once.
    ASSERT_NE(bird(), nullptr);
    const float forty = 40.0f;
    ASSERT_TRUE(bird()->setPropertyValue("Health", "health", &forty));
    Singleton<EventManager>::instance()->emitNodeEvent(bird(), "damaged", nullptr);
    frame();
    draw();

    struct Part {
        const char* name;
        Node* node;
        std::array<int, 3> colour; // what it is drawn in
        double share;              // of its box at least
    };
    auto find = [](const char* path) { return Node::find(Symbolize((std::string("modeHUD.HUD.") + path).c_str())); };
    std::vector<Part> parts = {
        {"health", find("health.foreground"), {217, 31, 26}, 0.6},
        {"lost health", find("health.middleground"), {255, 230, 191}, 0.3},
        {"slivers", find("slivers.icon"), {140, 217, 255}, 0.6},
        {"coins", find("coins.icon"), {255, 204, 51}, 0.6},
        {"sliver count", find("slivers.label"), {255, 255, 255}, 0.1},
        {"coin count", find("coins.label"), {255, 255, 255}, 0.1},
    };
    for (int i = 0; i < 3; ++i)
        parts.push_back({"life", find(("lives.heart_00" + std::to_string(i)).c_str()), {229, 38, 51}, 0.4});
    EXPECT_FALSE(find("lives.heart_003")->active()) << "three lives, three hearts";
    EXPECT_EQ(find("coins.label")->getComponent<BitmapFontLabel>()->displayText(), "12");
    EXPECT_EQ(find("slivers.label")->getComponent<BitmapFontLabel>()->displayText(), "0");

    std::vector<Box> boxes;
    for (const Part& part : parts) {
        ASSERT_NE(part.node, nullptr) << part.name;
        EXPECT_TRUE(nodeShown(part.node)) << part.name;
        const Box b = box(part.node);
        EXPECT_TRUE(inside(b)) << part.name << " at " << b.x0 << ", " << b.y0 << " to " << b.x1 << ", " << b.y1;
        EXPECT_GE(coloured(b, part.colour[0], part.colour[1], part.colour[2]), int(part.share * b.area()))
            << part.name << " not drawn in its colour";
        boxes.push_back(b);
    }
    for (int i = 0; i < 3; ++i) {
        const Box b = box(find(("lives.heart_00" + std::to_string(i)).c_str()));
        const int w = b.x1 - b.x0, h = b.y1 - b.y0, middle = (b.x0 + b.x1) / 2;
        auto red = [&](int x, int y) { return coloured({x, y, x + 1, y + 1}, 229, 38, 51) == 1; };
        EXPECT_TRUE(red(b.x0 + w / 4, b.y1 - h / 3) && red(b.x1 - 1 - w / 4, b.y1 - h / 3)) << "the lobes, life " << i;
        EXPECT_TRUE(red(middle, (b.y0 + b.y1) / 2)) << "the middle, life " << i;
        EXPECT_FALSE(red(middle, b.y1 - 4)) << "the cleft, life " << i;
        EXPECT_FALSE(red(b.x0 + 4, b.y0 + 4) || red(b.x1 - 5, b.y0 + 4)) << "the lower corners, life " << i;
    }
    // The red ends at 40 of the bar's 100: the rest still shows the lost
    // health, which trails behind.
    const Box bar = box(find("health.background"));
    const int end = bar.x0 + (bar.x1 - bar.x0) * 2 / 5;
    EXPECT_GE(coloured({bar.x0, bar.y0, end - 4, bar.y1}, 217, 31, 26), (end - 4 - bar.x0) * (bar.y1 - bar.y0) / 2);
    EXPECT_EQ(coloured({end + 4, bar.y0, bar.x1, bar.y1}, 217, 31, 26), 0);
    for (const char* label : {"slivers.label", "coins.label"})
        EXPECT_GE(box(find(label)).y1 - box(find(label)).y0, 16) << label;
    // The whole bar, the counts with their icons, the row of lives: apart.
    const std::vector<std::pair<const char*, Box>> groups = {
        {"health", box(find("health.background"))},
        {"slivers", box(find("slivers"))},
        {"coins", box(find("coins"))},
        {"lives", box(find("lives"))},
    };
    for (std::size_t i = 0; i < groups.size(); ++i) {
        EXPECT_TRUE(inside(groups[i].second)) << groups[i].first;
        for (std::size_t j = i + 1; j < groups.size(); ++j)
            EXPECT_FALSE(overlap(groups[i].second, groups[j].second)) << groups[i].first << " and " << groups[j].first;
    }
}

// The pause button in the lower right corner, found on screen by its two
// yellow bars: a click between them, given as the window's events, pauses
// the game under the main menu; a click ten pixels left of the button's
// drawn edge, past its margin of five, does not.
TEST_P(HudInView, ThePauseButtonAnswersAClickWhereItIsDrawnAndNotBesideIt)
{
    startInLevel("ruins");
    ASSERT_EQ(stateName(), "Singleplayer.ruins");
    frames(30);
    draw();
    const WindowSize size = GetParam();
    const Box bars = found({size.width / 2, 0, size.width, size.height / 2}, Amber, 30);
    ASSERT_GT(bars.area(), 0) << "no pause button drawn in the lower right quarter";
    EXPECT_NEAR(bars.x1 - bars.x0, 30, 4) << "two bars 10 wide with 10 between them";
    EXPECT_NEAR(bars.y1 - bars.y0, 28, 4) << "36 high, less their soft ends";
    const int x = (bars.x0 + bars.x1) / 2, y = (bars.y0 + bars.y1) / 2;
    const int edge = this->edge(bars.x0 - 6, bars.x0 - 60, y);
    EXPECT_NEAR(x - edge, 32, 3) << "the 64-pixel button's left edge";

    click(edge - 10, y);
    frame();
    EXPECT_FALSE(paused()) << "a click beside the button at " << edge - 10 << ", " << y;
    EXPECT_EQ(menuState(), "connectingState");
    click(x, y);
    frame();
    EXPECT_TRUE(paused()) << "a click on the button at " << x << ", " << y;
    EXPECT_EQ(menuState(), "mainMenu");
}

// Over white cloud and over dark ground alike, the counts and their icons
// stand out: with a backdrop of either colour over the whole level behind
// the HUD, each count's glyphs against what lies round them, and each icon
// against what lies round it, have a contrast of at least 3 to 1 (the least
// for large text and graphics).
TEST_P(HudInView, TheCountsAndIconsStandOutOverWhiteCloudAndDarkGround)
{
    startInLevel("ruins");
    ASSERT_EQ(stateName(), "Singleplayer.ruins");
    frames(30);
    // On the layer below the HUD's, over the level.
    TiXmlDocument document;
    document.Parse("<node name=\"hudTestBackdrop\" layer=\"UI world\">"
                   "<SpriteRenderer texture=\"white\" size=\"8000 8000\" /></node>");
    Node* backdrop = NodeManager::createFromXml(document.FirstChildElement(), FixedSymbolize("level"));
    ASSERT_NE(backdrop, nullptr);
    auto* backdropSprite = backdrop->getComponent<SpriteRenderer>();
    ASSERT_NE(backdropSprite, nullptr);
    auto find = [](const char* path) { return Node::find(Symbolize((std::string("modeHUD.HUD.") + path).c_str())); };
    const WindowSize size = GetParam();

    const struct {
        const char* name;
        Color4f colour;
    } backdrops[] = {{"white cloud", Color4f(1.0f, 1.0f, 1.0f, 1.0f)}, {"dark ground", Color4f(0.12f, 0.1f, 0.08f, 1.0f)}};
    for (const auto& back : backdrops) {
        SCOPED_TRACE(back.name);
        backdropSprite->setSavedBlendColor(back.colour);
        frame();
        draw();
        const Pixels centre = read({size.width / 4, size.height / 2, size.width / 4 + 1, size.height / 2 + 1});
        const unsigned char* middle = centre(size.width / 4, size.height / 2);
        ASSERT_NEAR(middle[0], int(back.colour.r * 255.0f), 3) << "the backdrop drawn over the level";
        ASSERT_NEAR(middle[2], int(back.colour.b * 255.0f), 3);
        for (const char* part : {"slivers.label", "coins.label", "slivers.icon", "coins.icon"}) {
            SCOPED_TRACE(part);
            Node* node = find(part);
            ASSERT_NE(node, nullptr);
            const Box b = box(node);
            ASSERT_TRUE(inside(grown(b, 6)));
            const Pixels around = read(grown(b, 5));
            // A label's glyphs are its brightest pixels; an icon is the
            // middle half of its box.
            const bool label = std::string(part).find("label") != std::string::npos;
            double shape = 0.0;
            std::vector<double> inner;
            const Box middleHalf{b.x0 + (b.x1 - b.x0) / 4, b.y0 + (b.y1 - b.y0) / 4, b.x1 - (b.x1 - b.x0) / 4,
                                 b.y1 - (b.y1 - b.y0) / 4};
            const Box& taken = label ? b : middleHalf;
            for (int y = taken.y0; y < taken.y1; ++y)
                for (int x = taken.x0; x < taken.x1; ++x)
                    inner.push_back(luminance(around(x, y)));
            ASSERT_FALSE(inner.empty());
            shape = label ? *std::max_element(inner.begin(), inner.end()) : median(inner);
            // What lies round it: the ring 2 to 5 pixels out of its box.
            std::vector<double> ring;
            const Box near = grown(b, 2), far = grown(b, 5);
            for (int y = far.y0; y < far.y1; ++y)
                for (int x = far.x0; x < far.x1; ++x)
                    if (x < near.x0 || x >= near.x1 || y < near.y0 || y >= near.y1)
                        ring.push_back(luminance(around(x, y)));
            EXPECT_GE(contrast(shape, median(ring)), 3.0)
                << "luminance " << shape << " against " << median(ring) << " round its box " << b.x0 << ", "
                << b.y0 << " to " << b.x1 << ", " << b.y1;
        }
    }
    NodeManager::destroy(backdrop, false);
}

// Paused, the main menu's CONTROLS opens its panel under the "paused" band:
// the band shows, and neither its box nor its colour reaches the panel's
// header row (ACTION, KEY, PAD).
TEST_P(HudInView, ThePausedBandLeavesTheControlsPanelsHeaderUncovered)
{
    startInLevel("ruins");
    ASSERT_EQ(stateName(), "Singleplayer.ruins");
    frames(30);
    tap(sf::Keyboard::Escape);
    ASSERT_EQ(menuState(), "mainMenu");
    frames(30); // the main menu takes keys 0.3 s after it opens
    tap(sf::Keyboard::Right);
    frames(15);
    tap(sf::Keyboard::Return);
    frames(30);
    ASSERT_EQ(menuState(), "controlsMenu");
    ASSERT_TRUE(paused());
    Node* panel = Node::find(FindSymbol("controlsMenu"));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->position(), V2f(0.0f, 0.0f)) << "the panel has slid in";
    draw();

    Node* band = Node::find(FindSymbol("modeHUD.HUD.paused"));
    ASSERT_NE(band, nullptr);
    ASSERT_TRUE(band->getComponent<SpriteRenderer>()->visible());
    const Box bandBox = box(band);
    EXPECT_TRUE(inside(bandBox));
    // The band at 0.8 over whatever lies below it is yellow: red and green
    // high, blue low.
    auto yellowish = [this](const Box& b) {
        const Pixels pixels = read(b);
        const Box& in = pixels.box();
        int n = 0;
        for (int y = in.y0; y < in.y1; ++y)
            for (int x = in.x0; x < in.x1; ++x) {
                const unsigned char* p = pixels(x, y);
                n += p[0] > 150 && p[1] > 120 && p[0] - p[2] > 80;
            }
        return n;
    };
    EXPECT_GE(yellowish(bandBox), bandBox.area() / 2) << "the band is drawn";
    for (const char* caption : {"action", "key", "pad"}) {
        SCOPED_TRACE(caption);
        Node* header = panel->getChildByPath((std::string("captions.") + caption).c_str());
        ASSERT_NE(header, nullptr);
        const Box text = box(header);
        EXPECT_TRUE(inside(text));
        EXPECT_FALSE(overlap(bandBox, text)) << "the band " << bandBox.y0 << " to " << bandBox.y1 << ", the text "
                                             << text.y0 << " to " << text.y1;
        EXPECT_EQ(yellowish(text), 0) << "the band's colour over the header's text";
    }
}

// Paused, the band says so: its word from the language's table, in the
// HUD's dark blue on the band's yellow, drawn inside the band (a blank
// band has none of that blue); going on hides the word with the band.
TEST_P(HudInView, ThePausedBandSaysSo)
{
    startInLevel("ruins");
    ASSERT_EQ(stateName(), "Singleplayer.ruins");
    frames(30);
    tap(sf::Keyboard::Escape);
    ASSERT_TRUE(paused());
    frames(30);
    draw();
    Node* band = Node::find(FindSymbol("modeHUD.HUD.paused"));
    ASSERT_NE(band, nullptr);
    ASSERT_TRUE(band->getComponent<SpriteRenderer>()->visible());
    const Box bandBox = box(band);
    ASSERT_TRUE(inside(bandBox));
    // The HUD's dark blue (0.12 0.16 0.3) on the band, in its middle.
    const std::array<int, 3> blue{31, 41, 77};
    const Box ink = found(bandBox, blue, 40);
    EXPECT_GE(ink.area(), bandBox.area() / 20) << "no word drawn on the band";
    EXPECT_NEAR((ink.x0 + ink.x1) / 2, (bandBox.x0 + bandBox.x1) / 2, 4) << "the word in the band's middle";
    EXPECT_GE(coloured(bandBox, blue[0], blue[1], blue[2]), 200) << "the word's strokes";

    Node* word = band->getChildByPath("text");
    ASSERT_NE(word, nullptr);
    auto* label = word->getComponent<LocalizedLabel>();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->visible());
    EXPECT_EQ(label->key(), "hud.paused");
    EXPECT_EQ(label->displayText(), TranslateLabelText("hud.paused"));
    EXPECT_EQ(label->displayText(), "PAUSED");
    tap(sf::Keyboard::Escape);
    frames(30);
    EXPECT_FALSE(paused());
    EXPECT_FALSE(band->getComponent<SpriteRenderer>()->visible());
    EXPECT_FALSE(label->visible()) << "the word goes with the band";
}

// A player with 123456 coins: the six digits lie inside the coins'
// backing, clear of the coin icon, by the nodes' boxes and by the drawn
// pixels (the white digits inside the backing's dark blue); the backing
// still ends where it did at the window's edge, and the slivers' count
// beside it keeps its gap and stays inside the window.
TEST_P(HudInView, ASixDigitCountStaysInsideItsBacking)
{
    writeProgress("health=\"100\" lives=\"3\" coins=\"123456\" lastLevelName=\"ruins\" lastLevelKind=\"Singleplayer\" "
                  "reachedLevels=\"meadow,ruins\"");
    startInLevel("ruins");
    ASSERT_EQ(stateName(), "Singleplayer.ruins");
    frames(2);
    auto find = [](const char* path) { return Node::find(Symbolize((std::string("modeHUD.HUD.") + path).c_str())); };
    ASSERT_EQ(find("coins.label")->getComponent<BitmapFontLabel>()->displayText(), "123456");
    draw();
    // A group's backing: the sprite on its node.
    auto backing = [this](Node* group) {
        const V2f size = group->getComponent<SpriteRenderer>()->size();
        const V2f at = group->worldPosition();
        return Box{int(std::floor(at.x - 0.5f * size.x + 0.5f * float(width()))),
                   int(std::floor(at.y - 0.5f * size.y + 0.5f * float(height()))),
                   int(std::ceil(at.x + 0.5f * size.x + 0.5f * float(width()))),
                   int(std::ceil(at.y + 0.5f * size.y + 0.5f * float(height())))};
    };
    const Box coins = backing(find("coins")), slivers = backing(find("slivers"));
    const Box number = box(find("coins.label")), icon = box(find("coins.icon"));
    auto within = [](const Box& in, const Box& out) {
        return in.x0 >= out.x0 && in.y0 >= out.y0 && in.x1 <= out.x1 && in.y1 <= out.y1;
    };
    auto text = [](const Box& b) {
        return std::to_string(b.x0) + ", " + std::to_string(b.y0) + " to " + std::to_string(b.x1) + ", " + std::to_string(b.y1);
    };
    EXPECT_TRUE(within(number, coins)) << "the number " << text(number) << ", the backing " << text(coins);
    EXPECT_TRUE(within(icon, coins)) << "the icon " << text(icon) << ", the backing " << text(coins);
    EXPECT_FALSE(overlap(number, icon)) << "the number " << text(number) << ", the icon " << text(icon);
    // The digits as drawn: white, looked for along the backing's rows from
    // the slivers' backing to the window's edge; along a row just above
    // them the backing's drawn ends (its soft border half blended) lie
    // outside the icon and the digits.
    const Box drawn = found({slivers.x1 + 1, coins.y0 - 4, width(), coins.y1 + 4}, {255, 255, 255}, 30);
    ASSERT_GT(drawn.area(), 0) << "no digits drawn";
    EXPECT_GE(drawn.x1 - drawn.x0, 6 * 8) << "six digits";
    EXPECT_FALSE(overlap(drawn, icon)) << "the digits " << text(drawn) << ", the icon " << text(icon);
    const int row = std::max(drawn.y1, icon.y1) + 3, between = (icon.x1 + drawn.x0) / 2;
    const int left = edge(between, slivers.x1 + 6, row), right = edge(between, width() - 4, row);
    EXPECT_LT(left, icon.x0) << "the backing drawn from " << left << ", the icon " << text(icon);
    EXPECT_GE(right, drawn.x1) << "the backing drawn to " << right << ", the digits " << text(drawn);
    // The backing's right end stays 30 pixels from the window's edge; the
    // slivers' backing keeps its 12 pixels to the coins' and stays inside.
    EXPECT_NEAR(coins.x1, width() - 30, 1);
    EXPECT_NEAR(coins.x0 - slivers.x1, 12, 1);
    EXPECT_TRUE(inside(slivers));
    EXPECT_TRUE(within(box(find("slivers.label")), slivers));
}

namespace {

// The title screen, with no progress: the slider below its colour knob.
class TitleInView : public HudInView {
protected:
    void SetUp() override
    {
        HudInView::SetUp();
        std::filesystem::remove_all(std::string(System::syncPath().c_str()) + "master");
    }
};

} // namespace

// The title's slider, found on screen by its colour below the knob's panel,
// follows a press on it, given as the window's events, and let go more than
// 50 pixels to the right it stays there and turns green; a press four
// pixels left of its drawn edge drags nothing.
TEST_P(TitleInView, TheSliderFollowsAPressWhereItIsDrawnAndNotBesideIt)
{
    startGame("Menu", "sp_startscreen");
    ASSERT_EQ(stateName(), "GameLevel.sp_startscreen");
    frames(30);
    draw();
    const WindowSize size = GetParam();
    const Box below{0, 0, size.width / 2, size.height / 2 - 130};
    const Box slider = found(below, Amber, 30);
    ASSERT_GT(slider.area(), 0) << "no slider drawn below the knob";
    EXPECT_NEAR(slider.x1 - slider.x0, 34, 5) << "40 pixels wide, less its soft ends";
    const int x = (slider.x0 + slider.x1) / 2, y = (slider.y0 + slider.y1) / 2;
    const int edge = this->edge(slider.x0 + 2, slider.x0 - 30, y);
    EXPECT_NEAR(x - edge, 20, 3) << "the 40-pixel slider's left edge";

    auto drag = [this](int from, int y, int by) {
        pointerTo(from, y);
        pointerButton(from, y, true);
        frame();
        for (int step = 1; step <= 4; ++step) {
            pointerTo(from + by * step / 4, y);
            frame();
        }
        pointerButton(from + by, y, false);
        frame();
    };
    drag(edge - 4, y, 80);
    draw();
    EXPECT_EQ(found(below, Amber, 30).x0, slider.x0) << "a press beside the slider drags nothing";
    EXPECT_EQ(found(below, LetGo, 30).area(), 0);

    drag(x, y, 80);
    draw();
    const Box moved = found(below, LetGo, 30);
    ASSERT_GT(moved.area(), 0) << "let go beyond its pull, the slider turns green";
    EXPECT_NEAR(moved.x0, slider.x0 + 80, 2) << "and stays where it was let go";
    EXPECT_EQ(found(below, Amber, 30).area(), 0);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, TitleInView, ::testing::ValuesIn(windowSizes), windowSizeName);

// A coin lying in the level is drawn in the gold of the HUD's coin icon:
// the ruins' first, east of the start, in view as the level starts.
TEST_P(HudInView, TheLevelsCoinsAreDrawnInTheGoldOfTheHudsCoinIcon)
{
    startInLevel("ruins");
    ASSERT_EQ(stateName(), "Singleplayer.ruins");
    frame();
    draw();
    Node* icon = Node::find(Symbolize("modeHUD.HUD.coins.icon"));
    Node* coin = Node::find(Symbolize("coin1"));
    ASSERT_TRUE(icon && coin && coin->active());
    const Box iconBox = box(icon);
    const int iconX = (iconBox.x0 + iconBox.x1) / 2, iconY = (iconBox.y0 + iconBox.y1) / 2;
    const Pixels iconMiddle = read({iconX, iconY, iconX + 1, iconY + 1});
    const unsigned char* gold = iconMiddle(iconX, iconY);
    EXPECT_GT(int(gold[0]), int(gold[2]) + 100) << "the icon is gold";
    // The coin's middle, a few pixels across.
    const V2f at = camera()->worldToScreen(coin->worldPosition());
    const Box middle = {int(at.x) - 2, int(at.y) - 2, int(at.x) + 3, int(at.y) + 3};
    ASSERT_TRUE(inside(middle)) << at.x << ", " << at.y;
    const Pixels coinMiddle = read(middle);
    const unsigned char* seen = coinMiddle(int(at.x), int(at.y));
    EXPECT_EQ(coloured(middle, gold[0], gold[1], gold[2]), middle.area())
        << "the icon " << int(gold[0]) << ", " << int(gold[1]) << ", " << int(gold[2]) << "; the coin's middle "
        << int(seen[0]) << ", " << int(seen[1]) << ", " << int(seen[2]);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, HudInView, ::testing::ValuesIn(windowSizes), windowSizeName);
