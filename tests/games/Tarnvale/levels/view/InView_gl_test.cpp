// What a player sees of the bird and of the level: flown to the workshop's
// top corners and along its ceiling, and walked along the meadow's ground,
// the bird is drawn whole, inside the window and clear of the HUD and of
// the props it passes; and with the view at any corner of a themed level's
// frame, in windows of 1280 x 720 and 1920 x 1080, no row or column of the
// window is left black.
#include "games/Tarnvale/levels/Window.h"

#include "components/rendering/CameraTracker.h"
#include "core/GameClock.h"
#include "core/Layer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>

using namespace KRN;
using namespace KRN::Test;

namespace {

using K = sf::Keyboard;

// What the frame shows of the bird.
struct BirdSeen {
    int pixels = 0; // drawn alone
    int hidden = 0; // of those, not as drawn alone in the frame
    Box box{0, 0, 0, 0};
    V2f at{0.0f, 0.0f};
};

std::ostream& operator<<(std::ostream& os, const BirdSeen& seen)
{
    return os << "the bird at " << seen.at.x << ", " << seen.at.y << ": " << seen.hidden << " of its " << seen.pixels
              << " pixels hidden, drawn in " << seen.box.x0 << ", " << seen.box.y0 << " to " << seen.box.x1 << ", "
              << seen.box.y1;
}

// A layer no level draws on: the bird drawn alone there.
constexpr Layer::Value aloneLayer = Layer::Front10;

// Hidden: at most this share of the bird's pixels, its soft edges, which
// drawn alone blend with black and in the level with what lies behind.
constexpr double edgeShare = 0.06;

// In a window of 1280 x 720, the HUD's tallest share of the view.
class BirdInView : public LevelInWindow {
protected:
    // The frame as the player gets it, then the bird drawn alone on a layer
    // of its own with every other layer hidden, both of one moment (the
    // game clock stopped in between), read back in the bird's box on screen
    // and a margin round it. The bird's pixels are those the lone drawing
    // lights; one of them is hidden where the frame shows another colour
    // there: the HUD or a prop in front of it.
    BirdSeen seeBird()
    {
        BirdSeen seen;
        Node* player = bird();
        if (!player) {
            ADD_FAILURE() << "no bird";
            return seen;
        }
        seen.at = player->worldPosition();
        GameClock* clock = the<GameClock>();
        clock->setPaused(true);
        draw();
        // Both layers move with the world: the bird lies in one box on either.
        const Box around = onScreen(player);
        const Pixels frame = read(around);
        const std::array<uint8_t, Layer::Count> shown = Layer::visible;
        Layer::visible.fill(0);
        Layer::visible[aloneLayer] = 1;
        const Layer::Value own = player->layer();
        player->setLayer(aloneLayer);
        draw();
        const Pixels alone = read(around);
        player->setLayer(own);
        Layer::visible = shown;
        clock->setPaused(false);

        const Box& taken = alone.box();
        seen.box = {width(), height(), 0, 0};
        for (int y = taken.y0; y < taken.y1; ++y)
            for (int x = taken.x0; x < taken.x1; ++x) {
                const unsigned char* lone = alone(x, y);
                if (lone[0] + lone[1] + lone[2] <= 24)
                    continue;
                ++seen.pixels;
                seen.box = {std::min(seen.box.x0, x), std::min(seen.box.y0, y), std::max(seen.box.x1, x + 1),
                            std::max(seen.box.y1, y + 1)};
                const unsigned char* drawn = frame(x, y);
                seen.hidden += std::abs(drawn[0] - lone[0]) + std::abs(drawn[1] - lone[1]) +
                                   std::abs(drawn[2] - lone[2]) >
                               48;
            }
        // What the lone drawing lights lies within the box read: short of
        // its sides but where they are the window's edges.
        EXPECT_TRUE(seen.pixels == 0 || ((seen.box.x0 > taken.x0 || taken.x0 == 0) &&
                                         (seen.box.y0 > taken.y0 || taken.y0 == 0) &&
                                         (seen.box.x1 < taken.x1 || taken.x1 == width()) &&
                                         (seen.box.y1 < taken.y1 || taken.y1 == height())))
            << "the bird drawn out to the edge of the box read round it, " << taken.x0 << ", " << taken.y0 << " to " << taken.x1
            << ", " << taken.y1 << ": " << seen;
        return seen;
    }

    // The node's box on screen on the layer it is drawn on, and a margin of
    // eight pixels for the soft edges.
    Box onScreen(Node* node)
    {
        const AxisAlignedBox2f b = node->parallaxedBoundingBox(camera());
        const V2f low = camera()->worldToScreen(b.min), high = camera()->worldToScreen(b.max);
        return {int(std::floor(std::min(low.x, high.x))) - 8, int(std::floor(std::min(low.y, high.y))) - 8,
                int(std::ceil(std::max(low.x, high.x))) + 8, int(std::ceil(std::max(low.y, high.y))) + 8};
    }

    // Drawn whole: inside the window, off its edges, and hidden nowhere
    // but at its soft edges.
    void expectWhole(const BirdSeen& seen, const std::string& where)
    {
        EXPECT_GT(seen.pixels, 100) << where << ": " << seen;
        EXPECT_TRUE(seen.box.x0 > 0 && seen.box.y0 > 0 && seen.box.x1 < width() && seen.box.y1 < height())
            << where << ": " << seen;
        EXPECT_LE(seen.hidden, int(edgeShare * seen.pixels)) << where << ": " << seen;
    }

    // Keys held until the bird comes to rest (moved less than 0.05 in a
    // quarter of a second), at most `limit` frames.
    void holdUntilAtRest(const std::vector<K::Key>& keys, int limit)
    {
        hold(keys);
        V2f last = bird()->worldPosition();
        for (int f = 15; f <= limit; f += 15) {
            frames(15);
            const V2f now = bird()->worldPosition();
            if (glm::length(now - last) < 0.05f)
                return;
            last = now;
        }
    }
};

} // namespace

// Up and west from the start to the ceiling's west end, east along the
// ceiling (ducking under the lamp's hook) to its east end, under the
// health bar, the hearts, the title board and the counts.
TEST_F(BirdInView, AtTheWorkshopsTopCornersAndAlongItsCeiling)
{
    startInLevel("workshop");
    ASSERT_EQ(stateName(), "Singleplayer.workshop");
    ASSERT_NE(bird(), nullptr);
    const V4f area = camera()->worldFrame();
    holdUntilAtRest({K::Up, K::Left}, 600);
    ASSERT_LT(bird()->worldPosition().x, area.x + 3.0f) << "at the west wall";
    expectWhole(seeBird(), "top west corner");
    float last = bird()->worldPosition().x;
    hold({K::Up, K::Right});
    for (int f = 0; f < 40 * 60 && bird()->worldPosition().x < area.x + area.z - 3.0f; f += 30) {
        frames(30);
        if (f % 60 == 0)
            expectWhole(seeBird(), "along the ceiling");
        if (bird()->worldPosition().x - last < 0.05f) {
            hold({K::Down, K::Right});
            frames(15);
            hold({K::Up, K::Right});
        }
        last = bird()->worldPosition().x;
    }
    holdUntilAtRest({K::Up, K::Right}, 300);
    ASSERT_GT(bird()->worldPosition().x, area.x + area.z - 3.0f) << "at the east wall";
    expectWhole(seeBird(), "top east corner");
}

// Landed west of the start, walked to the west wall and back east to the
// exit, hopping over what stands in the way (the well): past the
// checkpoint, the pedestal, the mills and the pinwheels.
TEST_F(BirdInView, AlongTheMeadowsGround)
{
    startInLevel("meadow");
    ASSERT_EQ(stateName(), "Singleplayer.meadow");
    ASSERT_NE(bird(), nullptr);
    const V4f area = camera()->worldFrame();
    holdUntilAtRest({K::Down}, 300);
    const float ground = bird()->worldPosition().y;
    ASSERT_LT(ground, -11.0f) << "landed";
    int samples = 0;
    for (const K::Key way : {K::Left, K::Right}) {
        float last = bird()->worldPosition().x;
        hold({way});
        for (int f = 0; f < 40 * 60 && stateName() == "Singleplayer.meadow"; f += 30) {
            frames(30);
            if (stateName() != "Singleplayer.meadow")
                break;
            const V2f at = bird()->worldPosition();
            if (at.y < ground + 0.5f) {
                std::ostringstream where;
                where << (way == K::Left ? "walking west" : "walking east");
                expectWhole(seeBird(), where.str());
                ++samples;
            }
            if (std::abs(at.x - last) < 0.05f) {
                // At the west wall: turn; in the east: hop over what stops
                // it and come down again.
                if (way == K::Left)
                    break;
                hold({K::Up});
                frames(30);
                // Up with the side climbs along a post's face: on until
                // past it, as a player steers.
                hold({K::Up, way});
                for (int g = 0; g < 120 && bird()->worldPosition().x < at.x + 1.0f; ++g)
                    frame();
                hold({K::Down, way});
                for (int g = 0; g < 120 && bird()->worldPosition().y > ground + 0.5f; ++g)
                    frame();
                hold({way});
            }
            last = at.x;
        }
        if (way == K::Left) {
            EXPECT_LT(bird()->worldPosition().x, area.x + 2.0f) << "at the west wall";
        }
    }
    EXPECT_EQ(stateName(), "Singleplayer.pond") << "the walk east ends in the exit";
    EXPECT_GE(samples, 30);
}

namespace {

const char* const framedLevels[] = {"meadow", "pond", "forest", "cliffs", "hazards", "wind", "ruins", "ice", "chase"};

struct FrameCase {
    const char* level;
    WindowSize size;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.level << " at " << c.size.width << " x " << c.size.height; }

std::vector<FrameCase> frameCases()
{
    std::vector<FrameCase> cases;
    for (const char* level : framedLevels)
        for (const WindowSize size : {WindowSize{1280, 720}, WindowSize{1920, 1080}})
            cases.push_back({level, size});
    return cases;
}

class WholeFrame : public LevelInWindow, public ::testing::WithParamInterface<FrameCase> {
protected:
    WindowSize window() const override { return GetParam().size; }

    // How many rows (or columns) of the window have no pixel drawn, and
    // the first of them. The window's middle column (or row) is read first:
    // a line is read whole only where it shows nothing drawn there.
    int blackLines(bool rows, int* first) const
    {
        const int lines = rows ? height() : width(), length = rows ? width() : height(), middle = length / 2;
        auto drawn = [](const unsigned char* p) { return p[0] >= 8 || p[1] >= 8 || p[2] >= 8; };
        const Pixels across = read(rows ? Box{middle, 0, middle + 1, lines} : Box{0, middle, lines, middle + 1});
        int count = 0;
        for (int i = 0; i < lines; ++i) {
            if (drawn(rows ? across(middle, i) : across(i, middle)))
                continue;
            const Pixels line = read(rows ? Box{0, i, length, i + 1} : Box{i, 0, i + 1, length});
            int j = 0;
            for (; j < length; ++j)
                if (drawn(rows ? line(j, i) : line(i, j)))
                    break;
            if (j == length && !count++)
                *first = i;
        }
        return count;
    }
};

} // namespace

// The view as far as it goes into each corner of the frame: the camera
// let go of the bird and sent far past the corner, where the level's
// bounds stop it, as they stop it behind any bird.
TEST_P(WholeFrame, NoRowOrColumnIsLeftBlackAtTheFramesCorners)
{
    const FrameCase& c = GetParam();
    startInLevel(c.level);
    ASSERT_EQ(stateName(), levelState(c.level));
    Camera2D* cam = camera();
    ASSERT_NE(cam, nullptr);
    Node* follower = Node::find(Symbolize("playerCamera"));
    ASSERT_NE(follower, nullptr);
    ASSERT_NE(follower->getComponent<CameraTracker>(), nullptr);
    frames(2);
    follower->getComponent<CameraTracker>()->setWeight(0.0f);
    const V4f area = cam->worldFrame();
    const V2f low(area.x, area.y), high(area.x + area.z, area.y + area.w);
    const struct {
        const char* name;
        V2f beyond;
    } corners[] = {{"top west", {low.x - 1000.0f, high.y + 1000.0f}},
                   {"top east", {high.x + 1000.0f, high.y + 1000.0f}},
                   {"bottom west", {low.x - 1000.0f, low.y - 1000.0f}},
                   {"bottom east", {high.x + 1000.0f, low.y - 1000.0f}}};
    for (const auto& corner : corners) {
        SCOPED_TRACE(corner.name);
        cam->setTargetPosition(corner.beyond, true);
        frame();
        draw();
        const AxisAlignedBox2<float>& view = cam->bounds();
        ASSERT_NEAR(corner.beyond.x < low.x ? view.min.x : view.max.x, corner.beyond.x < low.x ? low.x : high.x, 0.01f)
            << "the view in the corner";
        ASSERT_NEAR(corner.beyond.y < low.y ? view.min.y : view.max.y, corner.beyond.y < low.y ? low.y : high.y, 0.01f);
        int firstRow = -1, firstColumn = -1;
        EXPECT_EQ(blackLines(true, &firstRow), 0) << "from row " << firstRow;
        EXPECT_EQ(blackLines(false, &firstColumn), 0) << "from column " << firstColumn;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, WholeFrame, ::testing::ValuesIn(frameCases()),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                             return std::string(info.param.level) + "_" + std::to_string(info.param.size.width) + "x" +
                                    std::to_string(info.param.size.height);
                         });
