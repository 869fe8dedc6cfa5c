// No prop hides the whole bird: in every themed level and the workshop, the
// bird put at the centre of each prop drawn on a front layer, in a window of
// 1280 x 720, still shows at least a quarter of the yellow it shows in open
// air (the same frame with the front layers hidden).
#include "games/Tarnvale/levels/Window.h"

#include "components/box2d/Box2dBody.h"
#include "components/rendering/PathRenderer.h"
#include "components/rendering/SpriteRendererBase.h"
#include "core/GameClock.h"
#include "core/Layer.h"
#include "core/NodeManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <sstream>

using namespace KRN;
using namespace KRN::Test;

namespace {

// The levels and, of each, props the search must find among its front ones.
struct PropsCase {
    const char* level;
    std::vector<const char*> props;
};

void PrintTo(const PropsCase& c, std::ostream* os) { *os << c.level; }

const PropsCase propsCases[] = {
    {"meadow", {"leaves", "fruitWest", "fruitEast"}},
    {"pond", {"wheel", "thornBush"}},
    {"forest", {}},
    {"cliffs", {}},
    {"hazards", {"thornBush", "mudBushWest", "mudBushEast"}},
    {"wind", {}},
    {"ruins", {}},
    {"ice", {}},
    {"chase", {}},
    {"workshop", {"kite", "firefly"}},
};

constexpr Layer::Value firstFrontLayer = Layer::Front01, lastFrontLayer = Layer::Front;
bool onFrontLayer(const Node* node)
{
    return node->effectiveLayer() >= firstFrontLayer && node->effectiveLayer() <= lastFrontLayer;
}

// A layer no level draws on: the bird drawn alone there.
constexpr Layer::Value propAloneLayer = Layer::Front10;

// The bird's colour as it shows: red and green well above blue.
bool birdYellow(const unsigned char* p) { return p[0] > 150 && p[1] > 150 && p[2] < 90; }

// What a prop draws: a sprite or a path; null for other nodes.
RenderBase2D* shapeOf(Node* node)
{
    if (auto* sprite = node->getComponent<SpriteRendererBase>())
        return sprite;
    return node->getComponent<PathRenderer>();
}

// The middle of a prop's shape where it is now (a prop may move), not of
// its node's box, which takes in what else the node carries (a trail).
V2f centreOf(Node* node) { return node->localToGlobal(shapeOf(node)->center()); }

// What shows of the bird at a prop.
struct PropSight {
    int bird = 0;   // its yellow pixels drawn alone
    int open = 0;   // of those, yellow in the frame with the front layers hidden
    int shown = 0;  // yellow in the frame as the player gets it
    bool whole = true; // none on the read box's rim
    V2f at{0.0f, 0.0f};
};

class PropsInFront : public LevelInWindow, public ::testing::WithParamInterface<PropsCase> {
protected:
    // The props a level's files place on the front layers where the bird
    // can be (inside the level's frame): nodes that draw a sprite or a path
    // there, outside the bird and what spawners make (the wind's leaves and
    // streaks: roots without a name of their own).
    std::vector<Node*> frontProps() const
    {
        const std::vector<Node*>& spawned = NodeManager::spawnedRootNodes();
        const Node* own = bird()->root();
        const V4f frame = camera()->worldFrame();
        std::vector<Node*> props;
        std::vector<Node*> open;
        for (Node* root : NodeManager::orderedRootNodes())
            if (root != own && !root->namedByHandle() &&
                std::find(spawned.begin(), spawned.end(), root) == spawned.end())
                open.push_back(root);
        while (!open.empty()) {
            Node* node = open.back();
            open.pop_back();
            if (!node->active())
                continue;
            open.insert(open.end(), node->children().begin(), node->children().end());
            if (!onFrontLayer(node) || !shapeOf(node))
                continue;
            const V2f at = centreOf(node);
            if (at.x > frame.x && at.y > frame.y && at.x < frame.x + frame.z && at.y < frame.y + frame.w)
                props.push_back(node);
        }
        return props;
    }

    // At `at`, still, no key down.
    void place(V2f at)
    {
        hold({});
        Box2dBody* body = bird()->getComponent<Box2dBody>();
        body->setModelPosition(at);
        body->setModelVelocity(V2f(0.0f, 0.0f));
        body->setAngle(0.0f);
        body->setAngularVelocity(0.0f);
    }

    // The box drawn and read back: RGBA rows from its bottom.
    std::vector<unsigned char> drawAndReadBox(const Box& box)
    {
        frame(true);
        std::vector<unsigned char> rgba(std::size_t(box.area()) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    // The bird held at the prop's centre for a few frames (what reacts to
    // it does) and the view on it, then of one moment (the game clock
    // stopped) the frame as the player gets it, the same with the front
    // layers hidden, and the bird alone, each read in a box round the bird.
    PropSight seeBirdAt(Node* prop)
    {
        Camera2D* cam = camera();
        cam->setTargetPosition(centreOf(prop), true);
        for (int f = 0; f < 10; ++f) {
            place(centreOf(prop));
            frame();
        }
        const V2f at = centreOf(prop);
        place(at);
        GameClock* clock = the<GameClock>();
        clock->setPaused(true);

        // Two units round the bird's centre, more than its rig reaches.
        const V2f centre = cam->worldToScreen(at);
        const float reach = std::abs(cam->worldToScreen(at + V2f(2.0f, 0.0f)).x - centre.x);
        Box box{std::max(0, int(centre.x - reach)), std::max(0, int(centre.y - reach)),
                std::min(width(), int(centre.x + reach) + 1), std::min(height(), int(centre.y + reach) + 1)};
        PropSight seen;
        seen.at = at;
        if (!inside(box)) {
            ADD_FAILURE() << "the bird at " << at.x << ", " << at.y << " is out of the window";
            clock->setPaused(false);
            return seen;
        }

        const std::vector<unsigned char> shown = drawAndReadBox(box);
        const std::array<uint8_t, Layer::Count> visible = Layer::visible;
        for (uint32_t layer = firstFrontLayer; layer <= lastFrontLayer; ++layer)
            Layer::visible[layer] = 0;
        const std::vector<unsigned char> open = drawAndReadBox(box);
        Layer::visible.fill(0);
        Layer::visible[propAloneLayer] = 1;
        const Layer::Value own = bird()->layer();
        bird()->setLayer(propAloneLayer);
        const std::vector<unsigned char> alone = drawAndReadBox(box);
        bird()->setLayer(own);
        Layer::visible = visible;
        clock->setPaused(false);

        const int w = box.x1 - box.x0, h = box.y1 - box.y0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t i = (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
                if (!birdYellow(&alone[i]))
                    continue;
                ++seen.bird;
                seen.open += birdYellow(&open[i]);
                seen.shown += birdYellow(&shown[i]);
                if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                    seen.whole = false;
            }
        return seen;
    }
};

} // namespace

// Bigger props turn see-through round the bird; smaller ones leave enough of
// it round them.
TEST_P(PropsInFront, NoFrontPropHidesTheWholeBird)
{
    const PropsCase& c = GetParam();
    startInLevel(c.level);
    ASSERT_EQ(stateName(), levelState(c.level));
    ASSERT_NE(bird(), nullptr);
    ASSERT_NE(camera(), nullptr);
    frames(2);

    const std::vector<Node*> props = frontProps();
    std::set<std::string> names;
    for (Node* prop : props)
        names.insert(prop->name().c_str());
    for (const char* expected : c.props)
        EXPECT_TRUE(names.count(expected)) << "no front prop " << expected;

    for (Node* prop : props) {
        const std::string name = prop->fullNameText();
        SCOPED_TRACE(name);
        const PropSight seen = seeBirdAt(prop);
        std::ostringstream figures;
        figures << seen.shown << " of " << seen.open << " (" << seen.bird << " alone) at " << seen.at.x << ", "
                << seen.at.y;
        RecordProperty(name, figures.str());
        // The bird whole in the box and in open air there.
        ASSERT_GT(seen.bird, 300) << figures.str();
        ASSERT_TRUE(seen.whole) << figures.str();
        ASSERT_GE(seen.open, seen.bird * 9 / 10) << figures.str();
        EXPECT_GE(seen.shown * 4, seen.open) << "the bird at the centre of " << name << ": " << figures.str();
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, PropsInFront, ::testing::ValuesIn(propsCases),
                         [](const ::testing::TestParamInfo<PropsCase>& info) { return std::string(info.param.level); });
