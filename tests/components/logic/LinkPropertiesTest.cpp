// When a property link copies: its event, its trigger and every frame with
// syncOnUpdate; and the mapped float link.
#include "components/logic/LogicFixture.h"

#include "components/logic/LinkProperties.h"
#include "components/logic/MapPropertiesF32.h"
#include "componentsystem/ComponentManager.h"

#include <cmath>
#include <limits>

using namespace KRN;
using namespace KRN::Test;

namespace {

using LinkPropertiesTest = LogicTest;

// A value behind a setter that counts its calls.
class LinkEchoTarget : public Component {
    KRN_COMPONENT(LinkEchoTarget, Component, 0)
public:
    static void declareProperties(ComponentProperties<LinkEchoTarget>& p)
    {
        // Registering a getter and setter pair, not the bare field, sends each copy through
        // setLevel, where it can be counted.
        p.rw("level", &LinkEchoTarget::level, &LinkEchoTarget::setLevel, 0.0f);
    }
    float level() const { return m_level; }
    // Equal values are counted as well, because the count is about calls and not about changes.
    void setLevel(float value)
    {
        m_level = value;
        ++writes;
    }
    int writes = 0;

private:
    float m_level = 0.0f;
};

// Registration is what lets the XML below create this type by its name.
KRN_REGISTER_COMPONENT(LinkEchoTarget)

TEST_F(LinkPropertiesTest, LinkPropertiesIsAnAbstractBaseUnderEventPropertyBase)
{
    const u32 type = ComponentManager::typeSafe("LinkProperties");
    ASSERT_NE(type, ComponentManager::unregisteredType);
    EXPECT_TRUE(ComponentManager::isAbstract(type));
    EXPECT_EQ(ComponentManager::getInfoSafe(type)->parentName, FixedSymbolize("EventPropertyBase"));
    EXPECT_EQ(ComponentManager::getComponentProperty(FixedSymbolize("LinkProperties"), "sourcePath")->typeId(),
              PropertyType::Path);
}

TEST_F(LinkPropertiesTest, SyncOnUpdateFollowsTheSourceFromTheFirstFrame)
{
    Node* n = load(R"(<node name="n"><Sink name="from"/><Sink name="to"/>
        <LinkPropertiesF32 syncOnUpdate="true" sourcePath=":Sink(from)/f32" path=":Sink(to)/f32"/></node>)");
    Sink* from = get<Sink>(n, "from");
    Sink* to = get<Sink>(n, "to");
    // The two ends differ before start(), so a copy made while loading would show at once. The
    // first one may come only with the first frame.
    from->f32 = 3.0f;
    to->f32 = 1.0f;
    start();
    EXPECT_EQ(to->f32, 1.0f) << "nothing at load";
    frame();
    EXPECT_EQ(to->f32, 3.0f);
    from->f32 = -2.0f;
    frame();
    EXPECT_EQ(to->f32, -2.0f);
}

TEST_F(LinkPropertiesTest, AnInactiveLinkCopiesNoFrameButItsEventStillCopies)
{
    // The two links differ in deactivateable. The steady one lacks it, so being inactive stops its
    // copy per frame but not its event; the switching one has it and loses the event too.
    Node* n = load(R"(<node name="n"><Sink name="from"/><Sink name="to"/>
        <LinkPropertiesI32 name="steady" event="go" syncOnUpdate="true" active="false"
            sourcePath=":Sink(from)/i32" path=":Sink(to)/i32"/>
        <LinkPropertiesF32 name="switching" event="go" deactivateable="true" active="false"
            sourcePath=":Sink(from)/f32" path=":Sink(to)/f32"/></node>)");
    start();
    Sink* from = get<Sink>(n, "from");
    Sink* to = get<Sink>(n, "to");
    from->i32 = 4;
    from->f32 = 4.0f;
    frame();
    EXPECT_EQ(to->i32, 0);
    fire(n, "go");
    EXPECT_EQ(to->i32, 4);
    EXPECT_EQ(to->f32, 0.0f) << "deactivateable and inactive: not subscribed";
    // A direct trigger asks neither for activity nor for a subscription, so even the unsubscribed
    // link copies.
    get<LinkPropertiesF32>(n, "switching")->trigger();
    EXPECT_EQ(to->f32, 4.0f) << "trigger copies regardless";
}

TEST_F(LinkPropertiesTest, ARewrittenSourcePathResolvesAgainAtOnce)
{
    Node* n = load(R"(<node name="n"><Sink name="a"/><Sink name="b"/><Sink name="to"/>
        <LinkPropertiesF32 event="go" sourcePath=":Sink(a)/f32" path=":Sink(to)/f32"/></node>)");
    LinkPropertiesF32* link = get<LinkPropertiesF32>(n);
    get<Sink>(n, "a")->f32 = 1.0f;
    get<Sink>(n, "b")->f32 = 2.0f;
    setText(link, "sourcePath", ":Sink(b)/f32"); // before SceneLoaded: stored
    EXPECT_EQ(link->source(), nullptr);
    start();
    fire(n, "go");
    EXPECT_EQ(get<Sink>(n, "to")->f32, 2.0f);
    setText(link, "sourcePath", ":Sink(a)/f32");
    fire(n, "go");
    EXPECT_EQ(get<Sink>(n, "to")->f32, 1.0f);
    setText(link, "sourcePath", ":Sink(gone)/f32");
    // The target gets a value neither source holds, so a copy from the former source would be
    // seen. A source path that no longer resolves must leave the target as it is.
    get<Sink>(n, "to")->f32 = 9.0f;
    fire(n, "go");
    EXPECT_EQ(get<Sink>(n, "to")->f32, 9.0f);
}

TEST_F(LinkPropertiesTest, SourcesThatCannotBeReadAreRefused)
{
    // Both links fail to find a readable source, but for different reasons: one names a property
    // that can only be written, the other a property that does not exist. Only the first is
    // reported.
    Node* n = load(R"(<node name="n"><Sink/>
        <LinkPropertiesF32 name="hidden" event="go" sourcePath=":Sink/hidden" path=":Sink/f32"/>
        <LinkPropertiesF32 name="missing" event="go" sourcePath=":Sink/none" path=":Sink/f32"/></node>)");
    start();
    get<Sink>(n)->f32 = 5.0f;
    fire(n, "go");
    EXPECT_EQ(get<Sink>(n)->f32, 5.0f);
    // The write-only one is worth a note; a path that names nothing is silent.
    ASSERT_EQ(noticeMark(), 1u);
    EXPECT_NE(notifications()[0].text.find(":Sink/hidden"), std::string::npos);
}

TEST_F(LinkPropertiesTest, AReadOnlySourceIsReadThroughItsGetterAndAnyPayloadCopiesAlike)
{
    Node* n = load(R"(<node name="n"><Sink/>
        <LinkPropertiesF32 event="go" sourcePath=":Sink/counted" path=".other:Sink/f32"/></node>)");
    Node* other = load(R"(<node name="other"><Sink/></node>)");
    start();
    get<Sink>(n)->f32 = 6.0f;
    int payload = 0;
    // The event carries a pointer to an int here, and the link must not take it for the value. The
    // single read also shows that resolving the path does not call the getter.
    event(n, "go")->emit(&payload);
    EXPECT_EQ(get<Sink>(other)->f32, 6.0f);
    EXPECT_EQ(get<Sink>(n)->reads, 1);
}

TEST_F(LinkPropertiesTest, ADestroyedSourceOrTargetEndsTheCopy)
{
    // One link would read from a dead sink and the other would write into one, so both ends are
    // covered.
    Node* n = load(R"(<node name="n"><Sink/>
        <LinkPropertiesF32 name="in" syncOnUpdate="true" sourcePath=".source:Sink/f32" path=":Sink/f32"/>
        <LinkPropertiesF32 name="out" syncOnUpdate="true" sourcePath=":Sink/f32" path=".target:Sink/f32"/></node>)");
    Node* source = load(R"(<node name="source"><Sink/></node>)");
    Node* target = load(R"(<node name="target"><Sink/></node>)");
    start();
    Component* oldSource = get<Sink>(source);
    Component* oldTarget = get<Sink>(target);
    static_cast<Sink*>(oldSource)->f32 = 1.0f;
    NodeManager::destroy(source, false);
    NodeManager::destroy(target, false);
    // A new node takes both freed sinks' slots.
    Node* again = load(R"(<node name="again"><Sink/><Sink/></node>)");
    ASSERT_EQ(again->componentList().size(), 2u);
    // Which freed slot is handed out first does not matter, only that both are in use again.
    // Otherwise a stale pointer would touch unused memory and the checks below would prove
    // nothing.
    ASSERT_TRUE((again->componentList()[0] == oldTarget && again->componentList()[1] == oldSource) ||
                (again->componentList()[0] == oldSource && again->componentList()[1] == oldTarget));
    static_cast<Sink*>(oldSource)->f32 = 2.0f; // what the dead link would read
    // If the first link still lived, this 7 would become 2; if the second did, oldTarget would
    // receive a value in place of its 0.
    get<Sink>(n)->f32 = 7.0f;
    frame();
    EXPECT_EQ(get<Sink>(n)->f32, 7.0f);
    EXPECT_EQ(static_cast<Sink*>(oldTarget)->f32, 0.0f);
    EXPECT_TRUE(notifications().empty());
}

TEST_F(LinkPropertiesTest, ALinkFromAPropertyToItselfRunsTheSetterOnEveryCopy)
{
    Node* n = load(R"(<node name="n"><LinkEchoTarget/>
        <LinkPropertiesF32 event="go" syncOnUpdate="true" sourcePath=":LinkEchoTarget/level"
            path=":LinkEchoTarget/level"/></node>)");
    LinkEchoTarget* target = get<LinkEchoTarget>(n);
    target->setLevel(2.5f);
    // The setup call above was counted too, so the count starts over before start(), which must
    // not copy.
    target->writes = 0;
    start();
    EXPECT_EQ(target->writes, 0);
    fire(n, "go");
    frame();
    frame();
    get<LinkPropertiesF32>(n)->trigger();
    // One write from the event, one from each of the two frames and one from the trigger make 4.
    // Skipping equal values would leave 0, and a setter with side effects would not run.
    EXPECT_EQ(target->writes, 4) << "unchanged values are written too";
    EXPECT_EQ(target->level(), 2.5f);
}

// ---- MapPropertiesF32

TEST_F(LinkPropertiesTest, TheMapTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        V2f from, to;
        bool clamp;
        float source, expected;
    };
    const V2f unit(0.0f, 1.0f);
    // The source becomes a fraction of the from range, which is then laid over the to range. For
    // 300 in 100 to 500 that is 0.5, giving 0.2 + 0.5 * 0.6 = 0.5; 900 gives 2 and so 1.4 unless
    // clamped to 0.8. A reversed range works alike: 0.25 in 1 to 0 is 0.75, giving 7.5. A from
    // range with equal ends yields the second to value, whatever the source, which avoids dividing
    // by zero.
    const Case cases[] = {
        {unit, unit, true, 0.25f, 0.25f},
        {unit, unit, true, 1.7f, 1.0f},
        {unit, unit, true, -3.0f, 0.0f},
        {V2f(100, 500), V2f(0.2f, 0.8f), true, 300.0f, 0.5f},
        {V2f(100, 500), V2f(0.2f, 0.8f), true, 50.0f, 0.2f},
        {V2f(100, 500), V2f(0.2f, 0.8f), true, 900.0f, 0.8f},
        {V2f(100, 500), V2f(0.2f, 0.8f), false, 900.0f, 1.4f},
        {V2f(1, 0), V2f(0, 10), true, 0.25f, 7.5f},
        {V2f(5, 5), V2f(2, 9), true, 5.0f, 9.0f},
        {V2f(5, 5), V2f(2, 9), false, -40.0f, 9.0f},
        {V2f(5, 5), unit, true, nan, 1.0f},
        {V2f(3, 3), V2f(3, 3), true, 8.0f, 3.0f},
        {unit, V2f(3, 3), true, 0.6f, 3.0f},
        {unit, V2f(3, 3), false, 123.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from.x << "," << c.from.y << " to " << c.to.x << ","
                                        << c.to.y << " clamp " << c.clamp << " source " << c.source);
        EXPECT_NEAR(MapPropertiesF32::map(c.source, c.from, c.to, c.clamp), c.expected, 1e-5f);
    }
    // Over a range with different ends NaN stays NaN, clamped or not, so clamping must not turn it
    // into one of the ends. The table above holds the exception, the range with equal ends.
    EXPECT_TRUE(std::isnan(MapPropertiesF32::map(nan, unit, unit, true)));
    EXPECT_TRUE(std::isnan(MapPropertiesF32::map(nan, V2f(100, 500), V2f(0.2f, 0.8f), false)));
}

TEST_F(LinkPropertiesTest, TheMappedLinkCopiesTheMappedValueAndSavesItsRanges)
{
    Node* n = load(R"(<node name="n"><Sink name="from"/><Sink name="to"/>
        <MapPropertiesF32 event="go" from="100 500" to="0.2 0.8" clamp="false"
            sourcePath=":Sink(from)/f32" path=":Sink(to)/f32"/></node>)");
    start();
    MapPropertiesF32* map = get<MapPropertiesF32>(n);
    ASSERT_NE(map, nullptr);
    // The mapped link sits under the plain float link and not beside it, and the event, the paths
    // and syncOnUpdate used below work on it in the same way.
    EXPECT_EQ(ComponentManager::getInfoSafe(MapPropertiesF32::_info.type)->parentName,
              FixedSymbolize("LinkPropertiesF32"));
    get<Sink>(n, "from")->f32 = 900.0f;
    fire(n, "go");
    EXPECT_NEAR(get<Sink>(n, "to")->f32, 1.4f, 1e-5f);
    map->clamp = true; // takes effect at the next copy
    fire(n, "go");
    EXPECT_NEAR(get<Sink>(n, "to")->f32, 0.8f, 1e-5f);
    // Switching this on during play is enough: the next frame copies without an event, and 300
    // lies halfway, which gives 0.5.
    map->syncOnUpdate = true;
    get<Sink>(n, "from")->f32 = 300.0f;
    frame();
    EXPECT_NEAR(get<Sink>(n, "to")->f32, 0.5f, 1e-5f);
}

} // namespace
