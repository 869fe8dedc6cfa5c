// The Grabable's side of the grab protocol: its holders, the "grabbed" tags
// on its connected bodies, "onAttach" and "onDetach", the joint node, the
// timeout override and handing over through forceRelease.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"

#include <memory>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// A body with a hinged child ("lid") and a body jointed to it from another root.
const char* const hingedBoxXml = R"(<node name="box" position="0 0"><Box2dBody gravityScale="0"/>
    <Grabable %s/>
    <node name="lid" position="0 1"><Box2dBody gravityScale="0"/><Box2dRevoluteJoint/></node></node>)";

std::string grabableBox(const char* grabableAttributes = "")
{
    char xml[512];
    std::snprintf(xml, sizeof xml, hingedBoxXml, grabableAttributes);
    return xml;
}

std::string holderXml(const char* name)
{
    return std::string(R"(<node name=")") + name + R"("><Box2dBody gravityScale="0"/><Grabber/></node>)";
}

} // namespace

class GrabableTest : public EnvironmentTest {};

TEST_F(GrabableTest, TwoHoldersAttachTwiceAndTheTagsStayUntilTheLastDetaches)
{
    KRN::Node* box = load(grabableBox());
    KRN::Node* lid = box->getChildByPath("lid");
    KRN::Node* stranger = load(R"(<node name="stranger"><Box2dBody/><Box2dRevoluteJoint bodyA="box"/></node>)");
    KRN::Node* first = load(holderXml("first"));
    KRN::Node* second = load(holderXml("second"));
    auto* grabable = box->getComponent<Grabable>();
    EnvironmentEars ears;
    ears.listen(box, {"onAttach", "onDetach"});

    grabable->onGrab(first);
    grabable->onGrab(second);
    EXPECT_EQ(ears.names, (std::vector<std::string>{"onAttach", "onAttach"}));
    EXPECT_EQ(ears.payloads, (std::vector<void*>{first, second}));
    EXPECT_TRUE(box->hasAnyTags(GameTags::grabbed));
    EXPECT_TRUE(lid->hasAnyTags(GameTags::grabbed)) << "jointed to it as its child";
    EXPECT_FALSE(stranger->hasAnyTags(GameTags::grabbed)) << "jointed, but not parent and child";
    bool grabbed = false;
    EXPECT_TRUE(box->getPropertyValue("Grabable", "isGrabbed", &grabbed));
    EXPECT_TRUE(grabbed);

    ears.clear();
    grabable->onDetach(stranger);
    EXPECT_TRUE(ears.names.empty()) << "not a holder: nothing happens";
    grabable->onDetach(first);
    EXPECT_TRUE(lid->hasAnyTags(GameTags::grabbed)) << "still held by the second";
    grabable->onDetach(second);
    EXPECT_FALSE(box->hasAnyTags(GameTags::grabbed));
    EXPECT_FALSE(lid->hasAnyTags(GameTags::grabbed));
    EXPECT_EQ(ears.names, (std::vector<std::string>{"onDetach", "onDetach"}));
    EXPECT_EQ(ears.payloads, (std::vector<void*>{first, second}));
    EXPECT_FALSE(grabable->isGrabbed());
}

TEST_F(GrabableTest, ADetachTakesTheLastEntryOfItsHolderAndKeepsTheOrder)
{
    KRN::Node* box = load(grabableBox());
    KRN::Node* a = load(holderXml("a"));
    KRN::Node* b = load(holderXml("b"));
    auto* grabable = box->getComponent<Grabable>();
    for (KRN::Node* n : {a, b, a, b})
        grabable->onGrab(n);
    grabable->onDetach(a);
    EXPECT_EQ(grabable->grabbers, (std::vector<KRN::PoolHandle>{a->handle, b->handle, b->handle}));
}

TEST_F(GrabableTest, ForceReleaseLetsTheLastHolderGoFirstAndSilently)
{
    KRN::Node* box = load(grabableBox("polygamous=\"true\""));
    box->addTags(GameTags::creature, false);
    KRN::Node* a = load(holderXml("a"));
    KRN::Node* b = load(holderXml("b"));
    auto* grabable = box->getComponent<Grabable>();
    a->getComponent<Grabber>()->grabTarget(grabable, KRN::V2f(0.0f, 0.0f), true);
    b->getComponent<Grabber>()->grabTarget(grabable, KRN::V2f(0.0f, 0.0f), true);
    EXPECT_TRUE(grabable->isPulled());
    the<KRN::GameClock>()->setCurrentTime(5.0);
    EnvironmentEars ears;
    ears.listen(box, {"onDetach", "damage"});
    box->triggerPropertyCallback("Grabable", "forceRelease");
    EXPECT_EQ(ears.names, (std::vector<std::string>{"onDetach", "onDetach"})) << "no stun: silent";
    EXPECT_EQ(ears.payloads, (std::vector<void*>{b, a}));
    EXPECT_EQ(a->getComponent<Grabber>()->grabState(), Grabber::Idle);
    EXPECT_EQ(b->getComponent<Grabber>()->grabState(), Grabber::Idle);
    EXPECT_TRUE(grabable->grabbers.empty());
    EXPECT_FALSE(grabable->isPulled());
}

TEST_F(GrabableTest, GoneOrIdleHoldersCountForNothingAndForceReleaseStillEnds)
{
    KRN::Node* box = load(grabableBox());
    KRN::Node* gone = load(holderXml("gone"));
    KRN::Node* idle = load(holderXml("idle"));
    auto* grabable = box->getComponent<Grabable>();
    grabable->onGrab(gone);
    grabable->onGrab(idle); // its Grabber never grabbed: it cannot let go
    KRN::NodeManager::destroy(gone, false);
    EXPECT_TRUE(grabable->isGrabbed());
    EXPECT_FALSE(grabable->isPulled());
    grabable->forceRelease();
    EXPECT_TRUE(grabable->grabbers.empty());
    EXPECT_FALSE(grabable->isGrabbed());
}

TEST_F(GrabableTest, AnOverriddenTimeoutIsSavedAndTheNextGrabPutsTheConfiguredOneBack)
{
    KRN::Node* box = load(grabableBox("timeout=\"0.3\""));
    KRN::Node* holder = load(holderXml("holder"));
    auto* grabable = box->getComponent<Grabable>();
    EXPECT_FLOAT_EQ(grabable->timeout(), 0.3f);
    grabable->setTimeout(1.0f);
    grabable->restoreTimeoutOnGrab = true;
    std::unique_ptr<KRN::Component::Def> saved(grabable->createDef());
    EXPECT_FLOAT_EQ(static_cast<Grabable::Def*>(saved.get())->timeout, 1.0f);
    EnvironmentEars ears;
    float heardTimeout = 0.0f;
    ears.onHear = [&](const std::string&, void*) { heardTimeout = grabable->timeout(); };
    ears.listen(box, {"onAttach"});
    grabable->onGrab(holder);
    EXPECT_FLOAT_EQ(heardTimeout, 0.3f) << "restored before onAttach";
    EXPECT_FALSE(grabable->restoreTimeoutOnGrab);
    grabable->setTimeout(2.0f);
    grabable->onGrab(holder);
    EXPECT_FLOAT_EQ(grabable->timeout(), 2.0f) << "no restore without the flag";
}

TEST_F(GrabableTest, TheJointNodeIsTheNamedOneElseTheOwnNode)
{
    struct Row {
        const char* attribute;
        const char* expected; // child path, or "" for the own node
    };
    for (Row row : {Row{"jointNode=\"owner.lid\"", "lid"}, Row{"jointNode=\"owner.nosuch\"", ""}, Row{"", ""}}) {
        KRN::Node* box = load(grabableBox(row.attribute));
        auto* grabable = box->getComponent<Grabable>();
        KRN::Node* expected = row.expected[0] ? box->getChildByPath(row.expected) : box;
        EXPECT_EQ(grabable->jointNode(), expected) << row.attribute;
        KRN::NodeManager::destroy(box, false);
    }
    KRN::Node* box = load(grabableBox());
    auto* grabable = box->getComponent<Grabable>();
    const KRN::Symbol lid = KRN::Symbolize("owner.lid");
    ASSERT_TRUE(box->setPropertyValue("Grabable", "jointNode", &lid));
    EXPECT_EQ(grabable->jointNode(), box->getChildByPath("lid")) << "resolved at once";
    KRN::NodeManager::destroy(box->getChildByPath("lid"), false);
    EXPECT_EQ(grabable->jointNode(), box) << "a gone joint node leaves the own node";
}

TEST_F(GrabableTest, PropertiesInOrder)
{
    EXPECT_EQ(classPropertyNames("Grabable"),
              (std::vector<std::string>{"jointNode", "timeout", "polygamous", "isGrabbed", "forceRelease"}));
}

} // namespace KorrinGames::Test
