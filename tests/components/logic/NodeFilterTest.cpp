// The node filter's rules, their combination and inversion, and the
// contract that fixtures and other consumers rely on.
#include "components/logic/LogicFixture.h"

#include "components/logic/Activator.h"
#include "components/logic/NodeFilter.h"
#include "componentsystem/ComponentManager.h"
#include "core/Enum.h"
#include "core/TemplateManager.h"

#include <tinyxml.h>

#include <string>

namespace KRN::Test {

// Lets through every node but the one named in "refuse".
class RefuseOne : public NodeFilter {
    KRN_COMPONENT(RefuseOne, NodeFilter, 0)
public:
    // Extends the base's Def, so a definition carries the inherited rules next to the refused
    // name.
    struct Def : NodeFilter::Def {
        Symbol refuse;
    };
    static void declareProperties(ComponentProperties<RefuseOne>& p)
    {
        // Ties the one property name to both the live member and its counterpart in Def.
        p.field("refuse", &RefuseOne::refuse, &Def::refuse);
    }
    // Replaces the inherited rules altogether: the base's filter() is not called, so tags or nodes
    // set on this component would not change the answer. A null node is refused.
    bool filter(Node* node) const override { return node && node->name() != refuse; }
    Symbol refuse;
};

KRN_REGISTER_COMPONENT(RefuseOne)

} // namespace KRN::Test

using namespace KRN;
using namespace KRN::Test;

namespace {

// Adds a Tags enum to the logic fixture, so that filters can name tags, and makes each filter on a
// holder node of its own, apart from the nodes it judges.
class NodeFilterTest : public LogicTest {
protected:
    void SetUp() override
    {
        LogicTest::SetUp();
        // Each value is a single bit, so several names combine into a mask: player and enemy
        // together give 3.
        Enum::getOrCreate("Tags", 77)->add("player", 1).add("enemy", 2).add("bird", 4).add("small", 8);
    }

    void TearDown() override
    {
        // Templates that a test parsed must not be found by the next one; they go before the base
        // fixture releases the components.
        Singleton<TemplateManager>::instance()->clear();
        LogicTest::TearDown();
    }

    // A filter with the attributes, on a node of its own.
    static NodeFilter* filterWith(const std::string& attributes)
    {
        // The attributes are pasted into the tag as they are, so they must be well-formed XML. All
        // holders share one name, which is why callers keep the returned pointer and destroy the
        // holder through owner().
        Node* holder = load(("<node name=\"holder\"><NodeFilter " + attributes + "/></node>").c_str());
        return holder ? holder->getComponent<NodeFilter>() : nullptr;
    }
};

TEST_F(NodeFilterTest, IsAConcreteClassThatDataCreates)
{
    ASSERT_TRUE(ComponentManager::isRegistered("NodeFilter"));
    EXPECT_FALSE(ComponentManager::isAbstract(NodeFilter::_info.type));
    // RefuseOne has to count as a NodeFilter here, since consumers look filters up by the base
    // type.
    EXPECT_TRUE(ComponentManager::implements(RefuseOne::_info.type, NodeFilter::_info.type, false));
    // The comparison includes the order, so moving a property in the registration fails here as
    // well as adding or removing one.
    EXPECT_EQ(propertyNames("NodeFilter::Def"),
              (std::vector<std::string>{"tags", "excludeTags", "components", "templates", "nodes",
                                        "excludeNodes", "applyToRoot", "onlyRootNodes", "exclude", "allTags",
                                        "allExcludeTags", "allComponents", "allRules", "checkTemplateHierarchy"}));

    Node* node = load(R"(<node name="gate"><NodeFilter name="door" tags="player, nosuch" exclude="false"/></node>)");
    ASSERT_NE(node, nullptr);
    auto* filter = get<NodeFilter>(node, "door");
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->tagMask(), 1u) << "a name the enum lacks adds nothing";
    // The list keeps both names as written, although only player (1) contributes to the mask.
    EXPECT_EQ(filter->tags().size(), 2u);
}

// Each row makes a new filter, asks it about one node and compares the answer. Unless
// exclude="false" is given, the result of the rules is inverted: tags="player" matches the player
// node and so answers false, while plain matches nothing and answers true.
TEST_F(NodeFilterTest, RulesCombineAndInvertAsTheTableSays)
{
    load(R"(<node name="plain"/>)");
    Node* player = load(R"(<node name="player"/>)");
    Node* enemy = load(R"(<node name="enemy"/>)");
    Node* both = load(R"(<node name="both"/>)");
    Node* sinkOnly = load(R"(<node name="sinkOnly"><Sink/></node>)");
    load(R"(<node name="activatorOnly"><Activator/></node>)");
    load(R"(<node name="sinkAndActivator"><Sink/><Activator/></node>)");
    // The child has the full name "a.b"; it serves the rows on full names, root-only filters and
    // applyToRoot.
    Node* a = load(R"(<node name="a"><node name="b"/></node>)");
    // Masks from the Tags enum: 1 is player, 2 is enemy and 3 is both.
    player->addTags(1, false);
    enemy->addTags(2, false);
    both->addTags(3, false);
    sinkOnly->addTags(2, false);
    // The tag goes on the root alone. The applyToRoot rows need the child to lack it:
    // tags="player" fails on a.b itself and succeeds only when its root is judged instead.
    a->addTags(1, false);

    struct Case {
        const char* attributes;
        const char* node; // full name
        bool counts;
    };
    // Two rows worked through: excludeTags="player,enemy" with allExcludeTags refuses only a node
    // that carries both tags, so player (mask 1) passes and both (mask 3) does not. With allRules,
    // tags="player" nodes="plain" turns player away, because its tag matches but its name does
    // not.
    const Case cases[] = {
        // No rule: OR gives false, inverted; AND gives true, inverted.
        {"", "plain", true},
        {"", "player", true},
        {R"(allRules="true")", "plain", false},
        {R"(allRules="true" exclude="false")", "plain", true},
        {R"(tags="nosuch" exclude="false")", "plain", false},
        // Tags.
        {R"(tags="player")", "player", false},
        {R"(tags="player")", "plain", true},
        {R"(tags="player" exclude="false")", "player", true},
        {R"(tags="player" exclude="false")", "plain", false},
        {R"(tags="player,enemy" exclude="false")", "enemy", true},
        {R"(tags="player,enemy" allTags="true" exclude="false")", "enemy", false},
        {R"(tags="player,enemy" allTags="true" exclude="false")", "both", true},
        {R"(excludeTags="enemy" exclude="false")", "plain", true},
        {R"(excludeTags="enemy" exclude="false")", "enemy", false},
        {R"(excludeTags="player,enemy" allExcludeTags="true" exclude="false")", "player", true},
        {R"(excludeTags="player,enemy" allExcludeTags="true" exclude="false")", "both", false},
        // Components: any listed class, or all of them; exact classes.
        {R"(components="Sink,Activator" exclude="false")", "activatorOnly", true},
        {R"(components="Sink,Activator" exclude="false")", "plain", false},
        {R"(components="Sink,Activator" allComponents="true" exclude="false")", "activatorOnly", false},
        {R"(components="Sink,Activator" allComponents="true" exclude="false")", "sinkAndActivator", true},
        {R"(components="NoSuchClass" exclude="false")", "plain", false},
        // OR is decided by the tags before "nodes" is looked at; AND needs both.
        {R"(tags="player" nodes="plain" exclude="false")", "player", true},
        {R"(tags="player" nodes="plain" exclude="false")", "plain", true},
        {R"(tags="player" nodes="plain" exclude="false")", "enemy", false},
        {R"(tags="player" nodes="plain" allRules="true" exclude="false")", "player", false},
        {R"(tags="enemy" components="Sink" allRules="true" exclude="false")", "sinkOnly", true},
        {R"(tags="enemy" components="Sink" allRules="true" exclude="false")", "enemy", false},
        // Full names; a child's is its root's name, a point and its own.
        {R"(nodes="a.b" exclude="false")", "a.b", true},
        {R"(nodes="b" exclude="false")", "a.b", false},
        {R"(excludeNodes="a.b" exclude="false")", "a.b", false},
        {R"(excludeNodes="a.b" exclude="false")", "plain", true},
        // Children refused before exclude inverts anything.
        {R"(onlyRootNodes="true")", "a.b", false},
        {R"(onlyRootNodes="true")", "a", true},
        {R"(onlyRootNodes="true" exclude="false" allRules="true")", "a.b", false},
        // The root judged instead of the node.
        {R"(tags="player" exclude="false")", "a.b", false},
        {R"(tags="player" exclude="false" applyToRoot="true")", "a.b", true},
        {R"(nodes="a" exclude="false" applyToRoot="true")", "a.b", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + " on " + c.node);
        NodeFilter* filter = filterWith(c.attributes);
        // Stops at a row whose filter could not be made, before the pointer is used below.
        ASSERT_NE(filter, nullptr);
        // Looks the node up by full name, so a child has to be written as "a.b" in the table.
        Node* node = Node::find(Symbolize(c.node));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(filter->filter(node), c.counts);
        // Removes this row's holder before the next row loads another of the same name.
        NodeManager::destroy(filter->owner(), false);
    }
}

TEST_F(NodeFilterTest, TemplatesMatchTheNodesOwnOrWithTheHierarchyAnyAncestor)
{
    TiXmlDocument document;
    // The ref makes Animal the parent template of Wolf, and Animal comes first so that it exists
    // when Wolf refers to it.
    document.Parse(R"(<root><node templateName="Animal"/><node templateName="Wolf" ref="Animal"/></root>)");
    TemplateManager* templates = Singleton<TemplateManager>::instance();
    // Takes the first template element rather than the root; its sibling Wolf is picked up too, as
    // the check below confirms.
    templates->parseScene(document.RootElement()->FirstChildElement(), SceneManager::levelScope());
    ASSERT_NE(templates->getNodeTemplate("Wolf"), nullptr);
    // This node's own template is Wolf. Animal is reached only by going up the template hierarchy,
    // which is the difference the rows below turn on.
    load(R"(<node name="wolf" ref="Wolf"/>)");
    load(R"(<node name="loner"/>)");
    struct Case {
        const char* attributes;
        const char* node;
        bool counts;
    };
    // The last row leaves exclude at its default, so the ancestor match that lets wolf through two
    // rows earlier becomes a refusal.
    const Case cases[] = {
        {R"(templates="Wolf" exclude="false")", "wolf", true},
        {R"(templates="Animal" exclude="false")", "wolf", false},
        {R"(templates="Animal" checkTemplateHierarchy="true" exclude="false")", "wolf", true},
        {R"(templates="Animal" checkTemplateHierarchy="true" exclude="false")", "loner", false},
        {R"(templates="Animal" checkTemplateHierarchy="true")", "wolf", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + " on " + c.node);
        NodeFilter* filter = filterWith(c.attributes);
        EXPECT_EQ(filter->filter(Node::find(Symbolize(c.node))), c.counts);
        NodeManager::destroy(filter->owner(), false);
    }
}

// Adding to "nodes" drops a node from a plain filter at once and tells
// everyone through the global event.
TEST_F(NodeFilterTest, AddToNodesDropsTheNodeAndSendsTheGlobalEvent)
{
    Node* fox = load(R"(<node name="fox"/>)");
    // Without rules and with exclude at its default, the filter lets every node through until a
    // name is listed.
    NodeFilter* filter = filterWith("");
    struct Heard {
        std::vector<void*> payloads;
        void on(void* p) { payloads.push_back(p); }
    } heard;
    // A null node asks for the global event instead of one that belongs to a node.
    event(nullptr, "filterRulesChanged")->connectMethod<Heard, &Heard::on>(&heard);
    EXPECT_TRUE(filter->filter(fox));
    filter->addToNodes(Symbolize("fox"));
    EXPECT_FALSE(filter->filter(fox));
    // Adding a name that is already there is neither ignored nor silent: the list grows to 2 and
    // the event goes out a second time, again with the filter as its payload.
    filter->addToNodes(Symbolize("fox"));
    EXPECT_EQ(filter->nodes().size(), 2u) << "listed again";
    EXPECT_EQ(heard.payloads, (std::vector<void*>{filter, filter}));

    // A letting-through filter learns whom to leave out instead.
    NodeFilter* open = filterWith(R"(exclude="false" allRules="true")");
    // With allRules and no rule the result starts as true, and exclude="false" leaves it so; fox
    // passes until it is excluded by name.
    EXPECT_TRUE(open->filter(fox));
    open->addToExcludeNodes(Symbolize("fox"));
    EXPECT_FALSE(open->filter(fox));
    // The two sends from the first filter plus one from this one: changing the excluded nodes uses
    // the same event.
    EXPECT_EQ(heard.payloads.size(), 3u);
}

// Consumers ask for the base type NodeFilter, with or without a component name, and must get the
// derived object whose own filter() then decides.
TEST_F(NodeFilterTest, ConsumersFindADerivedFilterByTypeAndTheirOwnName)
{
    Node* gate = load(R"(<node name="gate"><RefuseOne name="door" refuse="fox"/><RefuseOne refuse="hen"/></node>)");
    Node* fox = load(R"(<node name="fox"/>)");
    Node* hen = load(R"(<node name="hen"/>)");

    auto* door = gate->getComponent<NodeFilter>(Symbolize("door"));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->name(), Symbolize("door"));
    EXPECT_FALSE(door->filter(fox));
    // The second filter on the gate refuses hen, so a pass here shows that the one named door gave
    // the answer.
    EXPECT_TRUE(door->filter(hen));
    EXPECT_EQ(gate->getComponent<NodeFilter>(Symbolize("window")), nullptr) << "no fallback to another name";
    auto* unnamed = gate->getComponent<NodeFilter>();
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed, door) << "without a name the first filter answers";
}

} // namespace
