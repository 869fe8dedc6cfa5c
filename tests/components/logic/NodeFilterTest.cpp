// The node-filter contract that fixtures and other consumers rely on.
#include "components/logic/LogicFixture.h"

#include "components/logic/NodeFilter.h"
#include "componentsystem/ComponentManager.h"

namespace KRN::Test {

// Lets through every node but the one named in "refuse".
class RefuseOne : public NodeFilter {
    KRN_COMPONENT(RefuseOne, NodeFilter, 0)
public:
    struct Def : NodeFilter::Def {
        Symbol refuse;
    };
    static void declareProperties(ComponentProperties<RefuseOne>& p)
    {
        p.field("refuse", &RefuseOne::refuse, &Def::refuse);
    }
    bool filter(Node* node) const override { return node && node->name() != refuse; }
    Symbol refuse;
};

KRN_REGISTER_COMPONENT(RefuseOne)

} // namespace KRN::Test

using namespace KRN;
using namespace KRN::Test;

namespace {

using NodeFilterTest = LogicTest;

TEST_F(NodeFilterTest, IsAnAbstractBaseThatDataCannotCreate)
{
    ASSERT_TRUE(ComponentManager::isRegistered("NodeFilter"));
    EXPECT_TRUE(ComponentManager::isAbstract(NodeFilter::_info.type));
    EXPECT_TRUE(ComponentManager::implements(RefuseOne::_info.type, NodeFilter::_info.type, false));

    Node* node = load(R"(<node name="gate"><NodeFilter name="door"/></node>)");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->components().empty());
}

TEST_F(NodeFilterTest, ConsumersFindADerivedFilterByTypeAndTheirOwnName)
{
    Node* gate = load(R"(<node name="gate"><RefuseOne name="door" refuse="fox"/><RefuseOne refuse="hen"/></node>)");
    Node* fox = load(R"(<node name="fox"/>)");
    Node* hen = load(R"(<node name="hen"/>)");

    auto* door = gate->getComponent<NodeFilter>(Symbolize("door"));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->name(), Symbolize("door"));
    EXPECT_FALSE(door->filter(fox));
    EXPECT_TRUE(door->filter(hen));
    EXPECT_EQ(gate->getComponent<NodeFilter>(Symbolize("window")), nullptr) << "no fallback to another name";
    auto* unnamed = gate->getComponent<NodeFilter>();
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed, door) << "without a name the first filter answers";
}

} // namespace
