// The single-player HUD as a player sees it in windows of the sizes players
// have: the health bar, the lives, the slivers and the coins drawn inside
// the window, apart from each other, in their colours, the counts in text
// tall enough to read; the coins lying in a level in the gold of the HUD's
// coin icon.
#include "common/GLTestContext.h"
#include "games/Tarnvale/Readouts.h"
#include "games/Tarnvale/levels/Walkthrough.h"

#include <GL/glew.h>

#include <fstream>

using namespace KRN;
using namespace KRN::Test;

namespace {

struct WindowSize {
    int width;
    int height;
};

void PrintTo(const WindowSize& size, std::ostream* os) { *os << size.width << " x " << size.height; }

const WindowSize windowSizes[] = {{1280, 720}, {1366, 768}, {1920, 1080}, {2560, 1440}};

// A part's box in window pixels, from the left and the bottom.
struct Box {
    int x0, y0, x1, y1;
    int area() const { return (x1 - x0) * (y1 - y0); }
};

class HudInView : public LevelPlay, public ::testing::WithParamInterface<WindowSize> {
protected:
    void SetUp() override
    {
        LevelPlay::SetUp();
        if (HasFatalFailure())
            return;
        const WindowSize size = GetParam();
        ASSERT_TRUE(GLTestContext::resize(unsigned(size.width), unsigned(size.height)));
        Singleton<RenderContext>::instance()->setWindowSize(V2u(unsigned(size.width), unsigned(size.height)));
        // A player's progress: three lives and twelve coins.
        const std::string folder = std::string(System::syncPath().c_str()) + "master";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/user.progress.xml")
            << "<root health=\"100\" lives=\"3\" coins=\"12\" lastLevelName=\"ruins\" lastLevelKind=\"Singleplayer\" "
               "reachedLevels=\"meadow,ruins\" />";
    }
    void TearDown() override
    {
        LevelPlay::TearDown();
        GLTestContext::resize(64, 64);
    }

    // The frame drawn and read back whole.
    void drawAndRead()
    {
        frame(true);
        const WindowSize size = GetParam();
        m_pixels.assign(std::size_t(size.width) * std::size_t(size.height) * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
    }
    const unsigned char* pixel(int x, int y) const
    {
        return &m_pixels[(std::size_t(y) * std::size_t(GetParam().width) + std::size_t(x)) * 4];
    }
    // The node's box: the UI layer's pixels are about the window's centre.
    Box box(Node* node) const
    {
        const AxisAlignedBox2f& b = node->boundingBox();
        const WindowSize size = GetParam();
        return {int(std::floor(b.min.x + 0.5f * float(size.width))), int(std::floor(b.min.y + 0.5f * float(size.height))),
                int(std::ceil(b.max.x + 0.5f * float(size.width))), int(std::ceil(b.max.y + 0.5f * float(size.height)))};
    }
    bool inside(const Box& b) const
    {
        return b.x0 >= 0 && b.y0 >= 0 && b.x1 <= GetParam().width && b.y1 <= GetParam().height && b.area() > 0;
    }
    // The pixels of the box within 40 of the colour in every channel.
    int coloured(const Box& b, int r, int g, int bl) const
    {
        int n = 0;
        for (int y = std::max(b.y0, 0); y < std::min(b.y1, GetParam().height); ++y)
            for (int x = std::max(b.x0, 0); x < std::min(b.x1, GetParam().width); ++x) {
                const unsigned char* p = pixel(x, y);
                n += std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - bl) < 40;
            }
        return n;
    }

private:
    std::vector<unsigned char> m_pixels;
};

bool overlap(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

} // namespace

// In the ruins a second in, the bird just hurt to 40 of its 100 health:
// every part inside the window and none over another; the bar red to 40
// and the lost health pale behind it to the end, each life's heart is
// red, the sliver and coin icons in their colours (the soft edges of the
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
    drawAndRead();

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
        parts.push_back({"life", find(("lives.heart_00" + std::to_string(i)).c_str()), {229, 38, 51}, 0.6});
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

// A coin lying in the level is drawn in the gold of the HUD's coin icon:
// the ruins' first, east of the start, in view as the level starts.
TEST_P(HudInView, TheLevelsCoinsAreDrawnInTheGoldOfTheHudsCoinIcon)
{
    startInLevel("ruins");
    ASSERT_EQ(stateName(), "Singleplayer.ruins");
    frame();
    drawAndRead();
    Node* icon = Node::find(Symbolize("modeHUD.HUD.coins.icon"));
    Node* coin = Node::find(Symbolize("coin1"));
    ASSERT_TRUE(icon && coin && coin->active());
    const Box iconBox = box(icon);
    const unsigned char* gold = pixel((iconBox.x0 + iconBox.x1) / 2, (iconBox.y0 + iconBox.y1) / 2);
    EXPECT_GT(int(gold[0]), int(gold[2]) + 100) << "the icon is gold";
    // The coin's middle, a few pixels across.
    const V2f at = camera()->worldToScreen(coin->worldPosition());
    const Box middle = {int(at.x) - 2, int(at.y) - 2, int(at.x) + 3, int(at.y) + 3};
    ASSERT_TRUE(inside(middle)) << at.x << ", " << at.y;
    EXPECT_EQ(coloured(middle, gold[0], gold[1], gold[2]), middle.area())
        << "the icon " << int(gold[0]) << ", " << int(gold[1]) << ", " << int(gold[2]) << "; the coin's middle "
        << int(pixel(int(at.x), int(at.y))[0]) << ", " << int(pixel(int(at.x), int(at.y))[1]) << ", "
        << int(pixel(int(at.x), int(at.y))[2]);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, HudInView, ::testing::ValuesIn(windowSizes),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });
