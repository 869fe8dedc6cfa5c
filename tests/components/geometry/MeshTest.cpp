/*
 * Checks a grid of points laid out row by row and the colours kept beside them. Each case parses a
 * small node from XML, takes the mesh component from it and then compares points, bounds and node
 * position, either straight after loading or after a change. Loading may shift the points about
 * their centre and move the node to match, so cases that want plain grid coordinates switch
 * autoCenter off. Components are started before each case and released after it, because the nodes
 * live in shared managers.
 */
#include "components/geometry/Mesh.h"

#include "common/ComponentSupport.h"
#include "common/NoticeRecorder.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

using namespace KRN;

namespace {

class MeshTest : public ::testing::Test {
protected:
    void SetUp() override { KRN::Test::startComponents(64); }
    void TearDown() override
    {
        KRN::Test::releaseComponents();
        Singleton<EventManager>::instance()->clear();
    }

    // Returns null when no node could be made from the text, which is why the cases assert on the
    // result before using it.
    static Mesh* mesh(const std::string& meshAttributes, const std::string& nodeAttributes = "")
    {
        TiXmlDocument document;
        document.Parse(("<node name=\"m\" " + nodeAttributes + "><Mesh " + meshAttributes + "/></node>").c_str());
        Node* node = NodeManager::createFromXml(document.FirstChildElement(), FixedSymbolize("level"));
        return node ? node->getComponent<Mesh>() : nullptr;
    }

    // Built anew with the fixture and before SetUp, so it is already there when a case loads its
    // level.
    KRN::Test::NoticeRecorder notices;
};

void expectPoints(const std::vector<V2f>& actual, const std::vector<V2f>& expected)
{
    // The size check must come first, since the loop indexes both lists by the expected length. An
    // ASSERT leaves just this helper, so the calling case goes on after a mismatch.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(actual[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(actual[i].y, expected[i].y) << i;
    }
}

TEST_F(MeshTest, IsASpatialComponentWithItsSavedProperties)
{
    EXPECT_TRUE(ComponentManager::implements(Mesh::_info.type, Spatial2d::_info.type, false));
    const FixedSymbol name = FixedSymbolize("Mesh");
    for (const char* property : {"dimensions", "points", "autoCenter", "size"})
        EXPECT_NE(ComponentManager::getComponentDefProperty(name, property), nullptr) << property;
}

// The default 2 x 2 grid runs from 0 to 1, x fastest. Its centre (0.5, 0.5) is taken off each
// point and added to the node's position, so the points keep their place in the world.
TEST_F(MeshTest, DefaultMeshIsAUnitGridCentredOnItsMovedNode)
{
    Mesh* m = mesh("");
    ASSERT_NE(m, nullptr);
    expectPoints(m->points, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}});
    EXPECT_EQ(m->colors.size(), 4u);
    EXPECT_EQ(m->size(), V2f(1.0f, 1.0f));
    EXPECT_EQ(m->center(), V2f(0.0f, 0.0f));
    EXPECT_EQ(m->owner()->position(), V2f(0.5f, 0.5f));
}

TEST_F(MeshTest, WithoutAutoCenterTheNodeStaysAndTheCentreIsThePointsBox)
{
    Mesh* m = mesh("autoCenter=\"false\"", "position=\"3 4\"");
    ASSERT_NE(m, nullptr);
    expectPoints(m->points, {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    EXPECT_EQ(m->center(), V2f(0.5f, 0.5f));
    EXPECT_EQ(m->owner()->position(), V2f(3.0f, 4.0f));
}

TEST_F(MeshTest, AutoCenterKeepsThePointsInPlaceInTheWorldUnderAScaledNode)
{
    Mesh* m = mesh("dimensions=\"2 1\" points=\"0 0, 4 2\"", "position=\"10 0\" scale=\"2 2\"");
    ASSERT_NE(m, nullptr);
    // The centre of the box is (2, 1), so (0, 0) becomes (-2, -1) and (4, 2) becomes (2, 1).
    expectPoints(m->points, {{-2, -1}, {2, 1}});
    // The centre (2, 1) of node space lies at 10 + 2 * (2, 1) in the world.
    EXPECT_EQ(m->owner()->position(), V2f(14.0f, 2.0f));
    // The size is measured in node space: the node's scale of 2 does not turn it into 8 x 4.
    EXPECT_EQ(m->size(), V2f(4.0f, 2.0f));
}

TEST_F(MeshTest, SetDimensionsRebuildsOnlyWhenTheCountChanges)
{
    Mesh* m = mesh("autoCenter=\"false\" dimensions=\"2 3\"");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->points.size(), 6u);
    m->points[5] = V2f(7.0f, 7.0f);
    // Both 2 x 3 and 3 x 2 hold 6 points, so the list is kept, edited point included, and just the
    // row length changes.
    m->setDimensions(V2u(3, 2));
    EXPECT_EQ(m->dimensions(), V2u(3, 2));
    ASSERT_EQ(m->points.size(), 6u);
    EXPECT_EQ(m->points[5], V2f(7.0f, 7.0f));

    const V2f sizeBefore = m->size();
    m->setDimensions(V2u(3, 3));
    ASSERT_EQ(m->points.size(), 9u);
    ASSERT_EQ(m->colors.size(), 9u);
    // In rows of three, index 5 is column 2 of row 1, hence (2, 1). The edited (7, 7) is gone with
    // the rebuild.
    EXPECT_EQ(m->points[5], V2f(2.0f, 1.0f));
    for (const V4f& c : m->colors)
        EXPECT_EQ(c, V4f(1.0f));
    // No reposition: the bounds stay those of the earlier points.
    EXPECT_EQ(m->size(), sizeBefore);
}

TEST_F(MeshTest, AGridAboveTheCapIsRefusedAndTheMeshKeepsItsGrid)
{
    // From a level: the default grid stands, and the editor hears why.
    const size_t before = notices.mark();
    Mesh* m = mesh("autoCenter=\"false\" dimensions=\"100000 100000\"");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(notices.mark(), before + 1);
    EXPECT_NE(notices.notices().back().text.find("100000 x 100000"), std::string::npos);
    EXPECT_EQ(m->dimensions(), V2u(2, 2));
    EXPECT_EQ(m->points.size(), 4u);
    EXPECT_EQ(m->colors.size(), 4u);

    // Set later: the grid it had stays.
    m->setDimensions(V2u(3, 3));
    struct Case {
        V2u dimensions;
        V2u kept;
        size_t points;
    };
    // 513 * 512 = 262656 is just over the cap and 512 * 512 = 262144 meets it exactly. In 32 bits
    // 4294967295 squared would wrap to 1 and look acceptable. The accepted grid must stay last,
    // because the refused ones expect the 3 x 3 grid still in place.
    const Case cases[] = {{V2u(513, 512), V2u(3, 3), 9},
                          {V2u(4294967295u, 4294967295u), V2u(3, 3), 9},
                          {V2u(512, 512), V2u(512, 512), size_t(Mesh::MaxPoints)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dimensions.x) + " x " + std::to_string(c.dimensions.y));
        m->setDimensions(c.dimensions);
        EXPECT_EQ(m->dimensions(), c.kept);
        EXPECT_EQ(m->points.size(), c.points);
        EXPECT_EQ(m->colors.size(), c.points);
    }
}

TEST_F(MeshTest, CellsAddressRowsAndCellsOutsideAreIgnored)
{
    Mesh* m = mesh("autoCenter=\"false\"");
    ASSERT_NE(m, nullptr);
    // The index is x + y * columns, here with 2 columns. The column is not held to the row length,
    // so (2, 0) reads index 2, the start of row 1. Cell (0, 2) gives index 4, past the four
    // points, and answers FLT_MAX.
    EXPECT_EQ(m->getPoint(V2u(2, 0)), V2f(0.0f, 1.0f));
    EXPECT_EQ(m->getPoint(V2u(1, 1)), V2f(1.0f, 1.0f));
    EXPECT_EQ(m->getPoint(V2u(0, 2)), V2f(FLT_MAX, FLT_MAX));
    // An index that would wrap round in 32 bits stays outside.
    EXPECT_EQ(m->getPoint(V2u(0, 0x80000000u)), V2f(FLT_MAX, FLT_MAX));

    m->setPoint(V2u(1, 1), V2f(3.0f, 5.0f));
    EXPECT_EQ(m->points[3], V2f(3.0f, 5.0f));
    EXPECT_EQ(m->size(), V2f(3.0f, 5.0f)); // repositioned
    // With 2 columns the index wraps to 0 in 32 bits, so a wrapped write would land on the first
    // point.
    m->setPoint(V2u(0, 0x80000000u), V2f(9.0f, 9.0f));
    EXPECT_EQ(m->points[0], V2f(0.0f, 0.0f));
}

TEST_F(MeshTest, ClosestPointAnswersACellAndZeroWithoutPointsOrColumns)
{
    Mesh* m = mesh("autoCenter=\"false\"");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getClosestPoint(V2f(0.9f, 1.2f)), V2u(1, 1));
    EXPECT_EQ(m->getClosestPoint(V2f(-3.0f, 0.4f)), V2u(0, 0));
    EXPECT_EQ(m->getClosestPoint(V2f(0.5f, 0.5f)), V2u(0, 0)); // equally near: the first

    // The count goes from 4 to 0, so the grid is rebuilt as an empty one.
    m->setDimensions(V2u(0, 5));
    EXPECT_TRUE(m->points.empty());
    EXPECT_EQ(m->getClosestPoint(V2f(1.0f, 1.0f)), V2u(0, 0));
    // Points written without columns to count them by.
    m->points = {V2f(0.0f, 0.0f), V2f(2.0f, 2.0f)};
    // The second point is an exact hit, but turning its index into a cell means dividing by the
    // column count, which is 0 here.
    EXPECT_EQ(m->getClosestPoint(V2f(2.0f, 2.0f)), V2u(0, 0));
}

TEST_F(MeshTest, SavedPointsOverrideTheBuiltGridAndComeBackInTheDef)
{
    // The third point is at 5, where a built 3 x 1 grid would have 2, so the check shows which
    // source won.
    Mesh* m = mesh("autoCenter=\"false\" dimensions=\"3 1\" points=\"0 0, 1 0, 5 0\"");
    ASSERT_NE(m, nullptr);
    expectPoints(m->points, {{0, 0}, {1, 0}, {5, 0}});
    // createDef hands over a new object, and the unique_ptr frees it at the end of the case.
    std::unique_ptr<Component::Def> def(m->createDef());
    const auto& own = static_cast<const Mesh::Def&>(*def);
    EXPECT_EQ(own.dimensions, V2u(3, 1));
    expectPoints(own.points, m->points);
    EXPECT_EQ(own.size, V2f(5.0f, 0.0f));
    EXPECT_FALSE(own.autoCenter);
}

} // namespace
