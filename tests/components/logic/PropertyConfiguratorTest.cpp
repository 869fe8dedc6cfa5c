// Property configurators: the walk over the subtree, its fall-off, its
// stops, the instance name, the text member and the paths it refuses.
#include "components/logic/LogicFixture.h"

#include "components/logic/PropertyConfigurator.h"
#include "componentsystem/ComponentManager.h"

#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

// A class derived from the sink: a path naming the sink reaches it too.
class ConfiguratorSinkChild : public Sink {
    // Naming Sink as the parent is what lets sinkValues and a path written for Sink find this
    // class; a class outside the family would be passed over by both.
    KRN_COMPONENT(ConfiguratorSinkChild, Sink, 0)
};

KRN_REGISTER_COMPONENT(ConfiguratorSinkChild)

class PropertyConfiguratorTest : public LogicTest {
protected:
    // A chain top > d1 > d2 > d3, each with one sink; the configurator on top.
    static Node* loadChain(const char* configurator)
    {
        // The configurator's XML is spliced in beside top's own sink, so the owner is itself a
        // target and d1, d2 and d3 lie one, two and three levels below it.
        const std::string xml = std::string(R"(<node name="top"><Sink/>)") + configurator +
                                R"(<node name="d1"><Sink/><node name="d2"><Sink/><node name="d3"><Sink/></node>
                                </node></node></node>)";
        return load(xml.c_str());
    }
    // The f32 of the sink on each node of the chain, top down.
    static std::vector<float> chainValues(Node* node)
    {
        std::vector<float> values;
        // Only the first child is followed, so the list holds one value per level and ends with
        // the node that has no children. Each node on the way must carry a Sink, as its pointer is
        // used at once.
        for (; node; node = node->children().empty() ? nullptr : node->children()[0])
            values.push_back(get<Sink>(node)->f32);
        return values;
    }
    // A field of every component of the sink family on the node, in order.
    template <class V>
    static std::vector<V> sinkValues(Node* node, V Sink::*field)
    {
        std::vector<V> values;
        // The family check accepts Sink itself as well as classes derived from it, and it is what
        // makes the cast to Sink valid. Values come in the order the node holds its components,
        // which the instance name test relies on.
        for (Component* c : node->components())
            if (ComponentManager::implements(c->type(), Sink::_info.type, true))
                values.push_back(static_cast<Sink*>(c)->*field);
        return values;
    }
};

TEST_F(PropertyConfiguratorTest, TheFamilyRegistersUnderItsAbstractBase)
{
    const u32 base = ComponentManager::typeSafe("PropertyConfiguratorBase");
    // Asserted, not merely expected, because the lines below look the class up by this type.
    ASSERT_NE(base, ComponentManager::unregisteredType);
    EXPECT_TRUE(ComponentManager::isAbstract(base));
    EXPECT_EQ(ComponentManager::getInfoSafe(base)->parentName, FixedSymbolize("OnEvent"));
    EXPECT_EQ(propertyNames("PropertyConfiguratorBase"),
              (std::vector<std::string>{"path", "excludeOwner", "stopAtChildConfigurator"}));
    EXPECT_EQ(ComponentManager::getComponentProperty(FixedSymbolize("PropertyConfiguratorBase"), "path")->typeId(),
              PropertyType::Symbol);
    // The base's path, excludeOwner and stopAtChildConfigurator are absent here, so propertyNames
    // gives the properties a class adds itself and not the inherited ones.
    EXPECT_EQ(propertyNames("PropertyConfiguratorF32"), (std::vector<std::string>{"value", "fallOff"}));
    for (const char* member : {"PropertyConfigurator", "PropertyConfiguratorBool", "PropertyConfiguratorF32",
                               "PropertyConfiguratorCallback"}) {
        SCOPED_TRACE(member);
        const u32 type = ComponentManager::typeSafe(member);
        ASSERT_NE(type, ComponentManager::unregisteredType);
        EXPECT_FALSE(ComponentManager::isAbstract(type));
        EXPECT_EQ(ComponentManager::getInfoSafe(type)->parentName, FixedSymbolize("PropertyConfiguratorBase"));
    }
    Node* n = load(R"(<node><PropertyConfiguratorBool/></node>)");
    // An element without attributes shows the defaults: the walk stops at child configurators with
    // the same path, and the owner's own components are included.
    EXPECT_TRUE(get<PropertyConfiguratorBool>(n)->stopAtChildConfigurator);
    EXPECT_FALSE(get<PropertyConfiguratorBool>(n)->excludeOwner);
}

TEST_F(PropertyConfiguratorTest, FallOffHalvesTheValueAtEachLevelOrSkipsTheOwner)
{
    // Each level down divides the value by one plus the fall-off. With value 9 and fall-off 2 the
    // divisor is 3, giving 9, 3, 1 and 1/3; without a fall-off the divisor is 1 and the value
    // stays 8. Leaving out the owner does not shift the levels: in the last case the owner keeps
    // 0, and d1 still gets 4, not 8.
    struct Case {
        const char* configurator;
        std::vector<float> expected;
    } cases[] = {
        {R"(<PropertyConfiguratorF32 event="windy" path=":Sink/f32" value="8" fallOff="1"/>)", {8, 4, 2, 1}},
        {R"(<PropertyConfiguratorF32 event="windy" path=":Sink/f32" value="8"/>)", {8, 8, 8, 8}},
        {R"(<PropertyConfiguratorF32 event="windy" path=":Sink/f32" value="9" fallOff="2"/>)", {9, 3, 1, 1.0f / 3}},
        {R"(<PropertyConfiguratorF32 event="windy" path=":Sink/f32" value="8" fallOff="1" excludeOwner="true"/>)",
         {0, 4, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configurator);
        Node* top = loadChain(c.configurator);
        start();
        EXPECT_EQ(chainValues(top), std::vector<float>({0, 0, 0, 0})) << "nothing before the event";
        fire(top, "windy");
        std::vector<float> got = chainValues(top);
        // The loop below indexes both lists with one counter, so unequal lengths must end the test
        // here.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_FLOAT_EQ(got[i], c.expected[i]) << "depth " << i;
        // Every case loads its own node named top, so the last one is removed before the next is
        // built.
        NodeManager::destroy(top, false);
    }
    EXPECT_TRUE(notifications().empty());
}

TEST_F(PropertyConfiguratorTest, AChildWhoseFirstConfiguratorHasTheSamePathIsSkippedWithItsSubtree)
{
    // The three children differ only in their configurators. In blocked the first one has the same
    // path as top's, so neither that node nor the one below it is set. In entered the first one
    // has another path, and the second, though its path matches, does not count. The node after
    // has none and shows that a stop ends one branch, not the whole walk.
    Node* top = load(R"(<node name="top">
        <PropertyConfiguratorF32 event="windy" path=":Sink/f32" value="8"/>
        <node name="blocked"><Sink/>
            <PropertyConfiguratorBool path=":Sink/f32" active="false"/>
            <node name="below"><Sink/></node></node>
        <node name="entered"><Sink/>
            <PropertyConfiguratorF32 path=":Sink/i32"/>
            <PropertyConfiguratorF32 path=":Sink/f32"/>
            <node name="below"><Sink/></node></node>
        <node name="after"><Sink/></node></node>)");
    start();
    fire(top, "windy");
    const std::vector<Node*>& children = top->children();
    EXPECT_EQ(get<Sink>(children[0])->f32, 0.0f) << "same path, another member, inactive: still a stop";
    EXPECT_EQ(get<Sink>(children[0]->children()[0])->f32, 0.0f);
    EXPECT_EQ(get<Sink>(children[1])->f32, 8.0f) << "only the first configurator counts";
    EXPECT_EQ(get<Sink>(children[1]->children()[0])->f32, 8.0f);
    EXPECT_EQ(get<Sink>(children[2])->f32, 8.0f) << "the walk goes on after a stop";

    // Both members are changed after loading and take effect at the next event, so they are read
    // when the walk runs. The new value 5 tells the second walk from the first: the node below
    // blocked goes from 0 straight to 5.
    get<PropertyConfiguratorF32>(top)->stopAtChildConfigurator = false;
    get<PropertyConfiguratorF32>(top)->value = 5.0f;
    fire(top, "windy");
    EXPECT_EQ(get<Sink>(children[0]->children()[0])->f32, 5.0f);
}

TEST_F(PropertyConfiguratorTest, AnInstanceNameSetsTheFirstOfThatNameElseEveryComponentOfTheClassFamily)
{
    // Top holds four sinks of the family, three of them called gust, so a walk that set every
    // match would show 1 in three places. In the child the derived class stands before the plain
    // Sink of the same name, which makes it the first match there.
    Node* top = load(R"(<node name="top">
        <Sink name="gust"/><Sink name="calm"/><Sink name="gust"/><ConfiguratorSinkChild name="gust"/>
        <PropertyConfiguratorF32 name="named" event="named" path=":Sink(gust)/f32" value="1"/>
        <PropertyConfiguratorF32 name="any" event="any" path=":Sink/i32" value="0"/>
        <PropertyConfigurator name="anyInt" event="any" path=":Sink/i32" value="7"/>
        <node name="child"><ConfiguratorSinkChild name="gust"/><Sink name="gust"/></node></node>)");
    start();
    fire(top, "named");
    EXPECT_EQ(sinkValues(top, &Sink::f32), (std::vector<float>{1, 0, 0, 0}));
    EXPECT_EQ(sinkValues(top->children()[0], &Sink::f32), (std::vector<float>{1, 0}))
        << "a derived class bearing the name is first";

    // Two configurators hear this event. The F32 one, aimed at an integer, was refused and writes
    // nothing, so its 0 cannot replace the 7 of the text member whichever runs first. With no
    // instance name in the path, all four sinks on top and both on the child are set.
    fire(top, "any");
    EXPECT_EQ(sinkValues(top, &Sink::i32), (std::vector<int32_t>{7, 7, 7, 7}));
    EXPECT_EQ(sinkValues(top->children()[0], &Sink::i32), (std::vector<int32_t>{7, 7}));
    // The f32 member aimed at an i32 was refused; the text member was not.
    ASSERT_EQ(noticeMark(), 1u);
    EXPECT_NE(notifications()[0].text.find("i32"), std::string::npos);
}

TEST_F(PropertyConfiguratorTest, TheTextMemberParsesItsValueInTheTargetsOwnType)
{
    // All six configurators wait for the same event, so a single fire sets every field. The text
    // member has no type of its own: "0.25 0.5 0.75 1" becomes a colour, "-2.5" a double and
    // "gusty" a symbol, according to the property the path names.
    Node* top = load(R"(<node name="top"><Sink/>
        <PropertyConfigurator event="set" path=":Sink/color" value="0.25 0.5 0.75 1"/>
        <PropertyConfigurator event="set" path=":Sink/b" value="true"/>
        <PropertyConfigurator event="set" path=":Sink/f64" value="-2.5"/>
        <PropertyConfigurator event="set" path=":Sink/sym" value="gusty"/>
        <PropertyConfiguratorBool event="set" path=":Sink/b" value="true"/>
        <PropertyConfiguratorCallback event="set" path=":Sink/poke"/>
        <node><Sink/></node></node>)");
    start();
    fire(top, "set");
    // The owner and its child must end up alike, since no fall-off or exclusion is given. One poke
    // on each node means the callback runs once for every sink reached.
    for (Node* n : {top, top->children()[0]}) {
        const Sink* sink = get<Sink>(n);
        EXPECT_EQ(sink->color, Color4f(0.25f, 0.5f, 0.75f, 1.0f));
        EXPECT_TRUE(sink->b);
        EXPECT_EQ(sink->f64, -2.5);
        EXPECT_STREQ(sink->sym.c_str(), "gusty");
        EXPECT_EQ(sink->pokes, 1);
    }
    EXPECT_TRUE(notifications().empty());
}

TEST_F(PropertyConfiguratorTest, UnknownClassesAndPropertiesAreReportedWhenTheDefIsApplied)
{
    // An unknown class gives two notices, because a property cannot be found without its class,
    // while a known class with an unknown property gives one. The path "top" has neither a colon
    // nor a slash, so both names come out empty, which explains the double spaces in its messages.
    struct Case {
        std::string path;
        std::vector<std::string> notices;
    } cases[] = {
        {":Gale/f32", {"Component Gale not registered!", "Property f32 not registered!"}},
        {":Sink/gale", {"Property gale not registered!"}},
        {":Sink/f32", {}},
        {"top", {"Component  not registered!", "Property  not registered!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 20));
        // Notices pile up over the whole test, so each case has to begin with an empty list for
        // its texts to compare equal.
        notices.clear();
        const std::string xml =
            R"(<node name="top"><Sink/><PropertyConfiguratorF32 event="set" value="3" path=")" + c.path + R"("/></node>)";
        Node* top = load(xml.c_str());
        std::vector<std::string> texts;
        for (const NoticeRecorder::Notice& n : notifications()) {
            EXPECT_EQ(n.level, WarnLevel::Warning);
            texts.push_back(n.text);
        }
        // Compared before the scene starts and the event fires, so these notices can only come
        // from loading.
        EXPECT_EQ(texts, c.notices);
        start();
        fire(top, "set");
        // A path that gave a notice must leave the sink at 0; only the valid one writes its 3.
        EXPECT_EQ(get<Sink>(top)->f32, c.notices.empty() ? 3.0f : 0.0f);
        NodeManager::destroy(top, false);
    }
}

TEST_F(PropertyConfiguratorTest, AClassNameOfAnyLengthIsReportedWhole)
{
    // The path is a name, cut where every name is cut; the notices hold what is left.
    const std::string xml = R"(<node name="top"><Sink/><PropertyConfiguratorF32 event="set" value="3" path=":)" +
                            std::string(3000, 'G') + R"(/f32"/></node>)";
    Node* top = load(xml.c_str());
    // The path is read back from the component, because the expected notice must be built from the
    // name as it was kept and not from the one written in the XML.
    const std::string path = get<PropertyConfiguratorF32>(top)->path().c_str();
    ASSERT_GT(path.size(), 1000u);
    ASSERT_EQ(noticeMark(), 2u);
    // The class name runs from behind the colon to the slash. If the cut removed the slash, find
    // returns npos, and the huge count makes substr take the whole rest, so the expected text is
    // right in both cases.
    EXPECT_EQ(notifications()[0].text, "Component " + path.substr(1, path.find('/', 1) - 1) + " not registered!");
    // With start position 0, rfind can match only at the front, which makes this a prefix test.
    // The rest is left open, since the property name depends on where the path was cut.
    EXPECT_EQ(notifications()[1].text.rfind("Property ", 0), 0u);
    start();
    fire(top, "set");
    EXPECT_EQ(get<Sink>(top)->f32, 0.0f);
}

TEST_F(PropertyConfiguratorTest, AValueMemberAimedAtAnotherValueTypeIsRefusedWithOneWarning)
{
    // Three mismatches: a float aimed at a vector, a bool at a byte and a bool at a callback.
    // Their warnings are expected in the order of the elements.
    Node* top = load(R"(<node name="top"><Sink/>
        <PropertyConfiguratorF32 event="set" path=":Sink/v2" value="3"/>
        <PropertyConfiguratorBool event="set" path=":Sink/u8" value="true"/>
        <PropertyConfiguratorBool event="set" path=":Sink/poke" value="true"/></node>)");
    // Values other than zero are set before the event, so a stray write to either part of the
    // vector would show.
    get<Sink>(top)->v2 = V2f(1.0f, 2.0f);
    ASSERT_EQ(noticeMark(), 3u);
    EXPECT_NE(notifications()[0].text.find("v2"), std::string::npos);
    EXPECT_NE(notifications()[1].text.find("u8"), std::string::npos);
    EXPECT_NE(notifications()[2].text.find("poke"), std::string::npos);
    start();
    fire(top, "set");
    EXPECT_EQ(get<Sink>(top)->v2, V2f(1.0f, 2.0f));
    EXPECT_EQ(get<Sink>(top)->u8, 0);
    EXPECT_EQ(get<Sink>(top)->pokes, 0);
    // A refused path leaves the configurator without a target, which is why the event finds
    // nothing to write.
    EXPECT_EQ(get<PropertyConfiguratorF32>(top)->targetProperty(), nullptr);
}

TEST_F(PropertyConfiguratorTest, ClearingThePathKeepsTheTargetAndANewPathReplacesIt)
{
    Node* top = load(R"(<node name="top"><Sink/>
        <PropertyConfiguratorF32 event="set" path=":Sink/f32" value="3"/></node>)");
    start();
    PropertyConfiguratorF32* configurator = get<PropertyConfiguratorF32>(top);
    // The target is looked up when a path is set and is held apart from the path's text. Emptying
    // the text therefore does not undo it, and the event still writes 3.
    setText(configurator, "path", "");
    EXPECT_STREQ(configurator->path().c_str(), "");
    fire(top, "set");
    EXPECT_EQ(get<Sink>(top)->f32, 3.0f);
    setText(configurator, "path", "elsewhere:Sink/hidden");
    // A new value tells the two events apart: hidden receives 4, while f32 keeps the 3 of the
    // first event because the new target has replaced it.
    configurator->value = 4.0f;
    fire(top, "set");
    EXPECT_EQ(get<Sink>(top)->hidden, 4.0f) << "the node part is ignored";
    EXPECT_EQ(get<Sink>(top)->f32, 3.0f);
}

} // namespace
