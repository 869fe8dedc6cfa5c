// The spatial base and the sizer: the size as stored, and the node's local
// bounding box built from it.
#include "components/spatial/Sizer.h"

#include "common/ComponentSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

using namespace KRN;

namespace KRN::Test {

// Records what its overridden size operation and its init see.
class RecordingSpatial : public Spatial2d {
    KRN_COMPONENT(RecordingSpatial, Spatial2d, 0)
public:
    struct Def : Spatial2d::Def {};

    // The call is logged before it is forwarded to the base, and the width is cut to an int, so a
    // size of 7 x 7 leaves the line "setSize 7".
    void setSize(V2f size) override
    {
        calls.push_back("setSize " + std::to_string(int(size.x)));
        Spatial2d::setSize(size);
    }
    // The base handles the stage first and the log line follows. Whatever the base calls while it
    // applies the def therefore stands ahead of "DefApplied" in calls.
    void init(void* data, InitStage::Enum stage) override
    {
        Spatial2d::init(data, stage);
        if (stage == InitStage::DefApplied)
            calls.push_back("DefApplied");
    }
    // A fixed centre off the origin, so that a box built from center() can be told apart from one
    // built around the node's own position.
    V2f center() const override { return V2f(10.0f, 0.0f); }

    std::vector<std::string> calls;
};

KRN_REGISTER_COMPONENT(RecordingSpatial)

} // namespace KRN::Test

namespace {

using KRN::Test::RecordingSpatial;

class Spatial2dTest : public ::testing::Test {
protected:
    void SetUp() override { KRN::Test::startComponents(16); }
    void TearDown() override { KRN::Test::releaseComponents(); }

    // Creates a node from the first element of the text. The result can be null, so tests that
    // depend on the node itself assert on it.
    static Node* load(const char* xml)
    {
        TiXmlDocument document;
        document.Parse(xml);
        return NodeManager::createFromXml(document.FirstChildElement(), FixedSymbolize("level"));
    }
};

TEST_F(Spatial2dTest, SizeIsStoredAsGivenAndOnlyAPositiveAreaEntersTheNodesBox)
{
    struct Case {
        const char* xml;
        V2f size;
        AxisAlignedBox2f box;
    };
    // The box reaches half the size to each side of the centre: 2 x 4 gives (-1, -2) to (1, 2). A
    // zero or negative side still reads back unchanged from the sizer but adds nothing to the box.
    // In the last row the parts are (-1, -1) to (1, 1) and (-2, -0.5) to (2, 0.5). Their union
    // takes its width from the second and its height from the first, while getComponent returns
    // the first sizer, hence the expected size of 2 x 2.
    const Case cases[] = {
        {R"(<node name="n"><Sizer/></node>)", V2f(0, 0), {V2f(0, 0), V2f(0, 0)}},
        {R"(<node name="n"><Sizer size="2 4"/></node>)", V2f(2, 4), {V2f(-1, -2), V2f(1, 2)}},
        {R"(<node name="n"><Sizer size="0 3"/></node>)", V2f(0, 3), {V2f(0, 0), V2f(0, 0)}},
        {R"(<node name="n"><Sizer size="-2 2"/></node>)", V2f(-2, 2), {V2f(0, 0), V2f(0, 0)}},
        // The union of the node's spatial components.
        {R"(<node name="n"><Sizer size="2 2"/><Sizer size="4 1"/></node>)", V2f(2, 2), {V2f(-2, -1), V2f(2, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        Node* node = load(c.xml);
        ASSERT_NE(node, nullptr);
        auto* sizer = node->getComponent<Sizer>();
        ASSERT_NE(sizer, nullptr);
        EXPECT_EQ(sizer->size(), c.size);
        EXPECT_EQ(sizer->width(), c.size.x);
        EXPECT_EQ(sizer->height(), c.size.y);
        EXPECT_EQ(node->localBoundingBox().min, c.box.min);
        EXPECT_EQ(node->localBoundingBox().max, c.box.max);
        // Each row names its node "n", so the node goes before the next row is loaded.
        NodeManager::destroy(node, false);
    }
}

TEST_F(Spatial2dTest, PropertiesReadSizeAndTheReadOnlyCenter)
{
    Node* node = load(R"(<node name="n"><Sizer size="3 1"/></node>)");
    auto* sizer = node->getComponent<Sizer>();
    std::string text;
    sizer->getProperty("center")->getString(sizer, text);
    EXPECT_EQ(text, "0.0 0.0");
    // Writing through the property has to reach the box as well as the stored size: 6 x 2 halves
    // to a maximum of (3, 1).
    sizer->getProperty("size")->setString(sizer, "6 2");
    EXPECT_EQ(sizer->size(), V2f(6, 2));
    // The node's box follows the new size.
    EXPECT_EQ(node->localBoundingBox().max, V2f(3, 1));
    // The centre cannot be written.
    sizer->getProperty("center")->setString(sizer, "5 5");
    // Emptied so that the text left from the first read cannot satisfy the comparison below.
    text.clear();
    sizer->getProperty("center")->getString(sizer, text);
    EXPECT_EQ(text, "0.0 0.0");
}

// The centre (10, 0) with half extents of 1 gives 9 to 11 across and -1 to 1 up.
TEST_F(Spatial2dTest, AnOverriddenCenterMovesTheBox)
{
    Node* node = load(R"(<node name="n"><RecordingSpatial size="2 2"/></node>)");
    EXPECT_EQ(node->localBoundingBox().min, V2f(9, -1));
    EXPECT_EQ(node->localBoundingBox().max, V2f(11, 1));
}

TEST_F(Spatial2dTest, ReappliedDefCallsTheOverriddenSetSizeBeforeDefApplied)
{
    Node* node = load(R"(<node name="n"><RecordingSpatial size="4 4"/></node>)");
    auto* spatial = node->getComponent<RecordingSpatial>();
    // Loading the node has already applied a def once. Clearing the log leaves just the calls of
    // the second application.
    spatial->calls.clear();
    RecordingSpatial::Def def;
    def.size = V2f(7, 7);
    spatial->fromDef(&def, true);
    EXPECT_EQ(spatial->calls, (std::vector<std::string>{"setSize 7", "DefApplied"}));
    // createDef hands over a new def that the caller must delete, so it goes straight into a
    // unique_ptr.
    std::unique_ptr<Component::Def> back(spatial->createDef());
    EXPECT_EQ(static_cast<Spatial2d::Def*>(back.get())->size, V2f(7, 7));
}

// An abstract component in the data is skipped without failing the load: the node exists, has no
// components, and its box stays at zero.
TEST_F(Spatial2dTest, DataCannotCreateABareSpatial2d)
{
    EXPECT_TRUE(ComponentManager::isAbstract(ComponentManager::typeSafe("Spatial2d")));
    Node* node = load(R"(<node name="n"><Spatial2d size="1 1"/></node>)");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->components().empty());
    EXPECT_EQ(node->localBoundingBox().max, V2f(0, 0));
}

} // namespace
