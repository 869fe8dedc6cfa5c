// The water surface: columns sized from the parent's path, the wave step,
// splashes of bodies entering and leaving, and the triangles it writes.
#include "components/geometry/HeightField.h"

#include "components/box2d/Box2dBody.h"
#include "components/box2d/PhysicsFixture.h"
#include "core/EventManager.h"

#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

class HeightFieldTest : public PhysicsTest {
protected:
    // Builds a one-node level around the given attributes and returns its component. The node owns
    // that component, so the pointer must not be used once the node is destroyed.
    static HeightField* field(const char* attributes = "")
    {
        const std::string xml = std::string("<node name=\"water\"><HeightField ") + attributes + "/></node>";
        return load(xml.c_str())->getComponent<HeightField>();
    }
};

// Six columns come from the default width 30 over a column width of 5. The starting splash of 3
// sits in column 6 / 2 = 3. Five neighbouring pairs with two triangles each give 5 * 6 = 30
// points.
TEST_F(HeightFieldTest, WithTheDefaultsTheSurfaceHasSixColumnsAndStartsWithASplash)
{
    HeightField* f = field();
    ASSERT_EQ(f->columns(), 6u);
    EXPECT_EQ(f->heights(), (std::vector<float>{0.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f}));
    EventRecorder changed;
    changed.listen(f->owner(), "pathChanged");
    f->update(UpdateStage::FrameInterpolate);
    EXPECT_EQ(changed.calls, 1);
    EXPECT_EQ(changed.last, f);
    ASSERT_EQ(f->points.size(), 30u);
    // Two triangles per pair of columns, from the bottom up to the surface.
    EXPECT_EQ(f->points[0], V2f(0.0f, 0.0f));
    EXPECT_EQ(f->points[1], V2f(0.0f, 20.0f));
    EXPECT_EQ(f->points[2], V2f(5.0f, 20.0f));
    EXPECT_EQ(f->points[5], V2f(5.0f, 0.0f));
    EXPECT_EQ(f->points[13], V2f(10.0f, 20.0f));
    // Column 3 stands at x = 3 * 5 = 15, and its height adds to the resting level: 20 + 3 = 23.
    EXPECT_EQ(f->points[14], V2f(15.0f, 23.0f));
    float left = 1e9f, right = -1e9f;
    for (const V2f& p : f->points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
    }
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 25.0f);
    // The last column stands at 5 * 5 = 25, not at 30, so centring moves the node by -25 / 2 =
    // -12.5 and -20 / 2 = -10.
    EXPECT_EQ(f->owner()->position(), V2f(-12.5f, -10.0f));
}

TEST_F(HeightFieldTest, OneWaveStepPassesTheSplashToTheNeighbours)
{
    HeightField* f = field();
    f->update(UpdateStage::TickPostPhysics);
    // The new heights fit the old height plus the new velocity / 180: column 2 gets 1.32 / 180 =
    // 0.00733, column 3 gets 3 - 2.96677 / 180 = 2.98352. Column 5 keeps velocity 0 yet ends at
    // the height of column 4. The two sides of the splash differ slightly, 1.32 against 1.31275,
    // so the order in which columns are worked through matters to these numbers.
    const std::vector<float> h{0.0f, 0.0f, 0.00733f, 2.98352f, 0.00729f, 0.00729f};
    const std::vector<float> v{0.0f, 0.0f, 1.32f, -2.96677f, 1.31275f, 0.0f};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(f->heights()[i], h[i], 1e-5f);
        EXPECT_NEAR(f->velocities()[i], v[i], 1e-5f);
    }
    // The time scale does not change the step.
    Singleton<Korrin>::instance()->setTimeScale(0.0f);
    f->update(UpdateStage::TickPostPhysics);
    EXPECT_LT(f->heights()[3], 2.98352f - 0.01f);
}

// The column count is the width over the column width, cut down to a whole number: 34.9 / 5 gives
// 6, 30 / 2 gives 15, 60 / 5 gives 12. The width itself stays as given, 34.9 and not 30.
TEST_F(HeightFieldTest, ColumnsComeFromTheParentsPathOrTheTruncatedWidth)
{
    struct Case {
        const char* what;
        const char* xml;
        unsigned columns;
        float width, height;
    };
    for (const Case& c : {Case{"width 34.9", R"(<node name="w"><HeightField width="34.9"/></node>)", 6, 34.9f, 20.0f},
                          Case{"column width 2", R"(<node name="w"><HeightField columnWidth="2"/></node>)", 15, 30.0f, 20.0f},
                          Case{"the parent's path",
                               R"(<node name="pool"><Path points="0 0, 60 0, 60 24, 0 24"/><node name="w"><HeightField/></node></node>)",
                               12, 60.0f, 24.0f}}) {
        SCOPED_TRACE(c.what);
        Node* n = load(c.xml);
        HeightField* f = n->getComponent<HeightField>();
        // The component sits on the root in the first two cases and on the child in the third,
        // where the parent carries the path.
        if (!f)
            f = n->children().front()->getComponent<HeightField>();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->columns(), c.columns);
        EXPECT_EQ(f->width, c.width);
        EXPECT_EQ(f->height, c.height);
        n->destroy(false);
    }
}

TEST_F(HeightFieldTest, ASplashSetsTheColumnUnderTheBodyWithinLimits)
{
    HeightField* f = field();
    f->update(UpdateStage::FrameInterpolate); // the node moves to (-12.5, -10)
    f->heights().assign(6, 0.0f);
    const float x0 = f->owner()->position().x;
    struct Case {
        float x, vy;
        int column; // -1: none
        float value;
    };
    // The column is the distance from the node over 5, cut down, and the value is a tenth of the
    // speed held within -4 and 4. So 7 / 5 gives column 1 with -30 / 10 = -3, while -100 would
    // give -10 and stops at -4. A distance of 30.5 gives column 6, one past the last, and changes
    // nothing.
    for (const Case& c : {Case{x0 + 7.0f, -30.0f, 1, -3.0f}, Case{x0 + 12.0f, -100.0f, 2, -4.0f},
                          Case{x0 + 29.0f, 55.0f, 5, 4.0f}, Case{x0 + 0.5f, 12.0f, 0, 1.2f},
                          Case{x0 - 5.5f, -30.0f, -1, 0.0f}, Case{x0 + 30.5f, -30.0f, -1, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << "x " << c.x - x0 << ", vy " << c.vy);
        f->heights().assign(6, 0.0f);
        f->ripple(V2f(c.x, 3.0f), c.vy);
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(f->heights()[size_t(i)], i == c.column ? c.value : 0.0f) << "column " << i;
    }
    // The callback splashes the middle.
    f->heights().assign(6, 0.0f);
    f->ripple();
    EXPECT_EQ(f->heights()[3], 3.0f);
}

TEST_F(HeightFieldTest, BodiesEnteringAndLeavingTheAreaSplash)
{
    Node* pool = load(R"(<node name="pool"><Path points="0 0, 30 0, 30 20, 0 20"/><node name="surface"><HeightField/></node></node>)");
    HeightField* f = pool->children().front()->getComponent<HeightField>();
    ASSERT_NE(f, nullptr);
    f->update(UpdateStage::FrameInterpolate);
    // Clears the starting splash of 3, which would otherwise break the comparison with all zeros
    // below.
    f->heights().assign(6, 0.0f);
    Node* stone = load(R"(<node name="stone" position="-5.5 5"><Box2dBody bodyType="dynamic" gravityScale="0"/></node>)");
    bodyOf(stone)->setVelocity(V2f(0.0f, -30.0f));
    Node* ghost = load(R"(<node name="ghost" position="0 5"/>)");
    EventManager* events = Singleton<EventManager>::instance();
    // The event goes to the pool, not to the surface node: the height field reacts to what enters
    // its parent.
    events->emitNodeEvent(pool, "onEnter", ghost);
    EXPECT_EQ(f->heights(), std::vector<float>(6, 0.0f)) << "a node without a body";
    events->emitNodeEvent(pool, "onEnter", stone);
    // The stone lies at -5.5 and the surface node at -12.5, so the distance is 7 and the column 7
    // / 5 = 1, with the value -30 / 10.
    EXPECT_NEAR(f->heights()[1], -3.0f, 1e-4f);
    bodyOf(stone)->setVelocity(V2f(0.0f, 20.0f));
    events->emitNodeEvent(pool, "onExit", stone);
    EXPECT_NEAR(f->heights()[1], 2.0f, 1e-4f);
}

// A width of 9 gives one column, and one column has no neighbour to form a triangle with. Zero and
// negative sizes must also end below two columns, and each call that reads or writes columns has
// to cope with that.
TEST_F(HeightFieldTest, UnderTwoColumnsThereIsNoWaveSplashOrPoint)
{
    for (const char* attributes : {"width=\"9\"", "columnWidth=\"0\"", "columnWidth=\"-5\"", "width=\"-40\""}) {
        SCOPED_TRACE(attributes);
        HeightField* f = field(attributes);
        EXPECT_LT(f->columns(), 2u);
        f->update(UpdateStage::TickPostPhysics);
        f->ripple(f->owner()->position(), -30.0f);
        f->ripple();
        f->update(UpdateStage::FrameInterpolate);
        EXPECT_TRUE(f->points.empty());
        f->owner()->destroy(false);
    }
}

} // namespace
