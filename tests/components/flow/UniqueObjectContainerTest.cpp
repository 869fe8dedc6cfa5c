// Unique-object containers: taking objects in up to their capacity, what
// they announce, what leaves the world, edit mode, and the purge.
#include "gameflow/UniqueObjectFixture.h"

#include "common/NoticeRecorder.h"
#include "components/flow/UniqueObjectContainer.h"
#include "core/EventManager.h"
#include "core/tasks/TaskManager.h"

#include <string>
#include <vector>

namespace KRN::Test {

namespace {

// Notes the container events of a node: "consumed <path>" and "consumerFilled".
struct Announcements {
    // Kept in order of arrival, so a test can check that "consumed" comes before "consumerFilled"
    // as well as that both were sent.
    std::vector<std::string> seen;
    // The payload is cast unchecked, so it must be the UniqueObject taken in. The text uses its
    // original path, not its node name: the dispensed node "made" is noted as "consumed
    // cave.made".
    void consumed(void* payload) { seen.push_back(std::string("consumed ") + static_cast<UniqueObject*>(payload)->originalPath().c_str()); }
    // A missing payload gets a text of its own, so comparing with plain "consumerFilled" also
    // proves that the event carried something.
    void filled(void* payload) { seen.push_back(payload ? "consumerFilled" : "consumerFilled without container"); }

    // The events hold on to this recorder, so it has to stay in place while they can fire; the
    // fixture below keeps it as a member. The node must exist already, which is why the tests call
    // this after the level has started.
    void listen(Node* node)
    {
        EventManager* events = Singleton<EventManager>::instance();
        events->getEvent(node, "consumed")->connectMethod<Announcements, &Announcements::consumed>(this);
        events->getEvent(node, "consumerFilled")->connectMethod<Announcements, &Announcements::filled>(this);
    }
};

// Emits "onEnter" directly with the object's node as payload, so a test needs no bodies or
// movement to bring something in. A null object is passed on as it is.
void enter(Node* container, Node* object) { Singleton<EventManager>::instance()->getEvent(container, "onEnter")->emit(object); }

// The end of the frame, where entered objects leave.
void endFrame() { Singleton<TaskManager>::instance()->update(); }

} // namespace

// Starts a level with a pedestal and feeds it through enter() and endFrame(). Whether a test calls
// play() first decides its mode: with it the registry survives the level load, without it the test
// runs in edit mode and the load starts the registry over.
class Containers : public UniqueObjectTest {
protected:
    // A pedestal for shards, shards and an orb to bring to it, and a rock;
    // the unique objects are the level's progress, as a game's are.
    void startPedestal(const char* capacity, const char* extra = "")
    {
        // The capacity is pasted in as text, and the extra markup lands inside the pedestal node
        // after its container, so components given there share the pedestal's events.
        startLevel(R"(<node name="rock"/>)",
                   std::string(R"(<node name="pedestal"><UniqueObject/><UniqueObjectContainer templateName="shard" capacity=")") +
                       capacity + R"("/>)" + extra + R"(</node>
            <node name="shard1" ref="shard"/><node name="shard2" ref="shard"/><node name="orb1" ref="orb"/>)");
        // Connected once the level is up, so the notes cover only what the test itself brings in,
        // not what the container found in the registry while loading.
        announcements.listen(node("pedestal"));
    }
    // Looked up anew on each call, so it also finds the new component after a level reset has
    // replaced the node.
    UniqueObjectContainer* pedestal() const { return node("pedestal")->getComponent<UniqueObjectContainer>(); }
    // The key under which the registry files the pedestal's objects. The template name is empty
    // because the pedestal node comes from no template.
    static UniqueObjectInfo pedestalId() { return identity("Level.alpha", "pedestal", ""); }

    Announcements announcements;

    NoticeRecorder notices;
};

TEST_F(Containers, TheObjectThatFillsTheContainerIsAnnouncedAndThenTheNextOneStaysOut)
{
    // Needed before the registry is filled: without a save user the level load would empty it, and
    // the container would start with 0 objects instead of 2.
    play();
    // The storage is registered under the pedestal's identity before anything is put in it, and
    // before the level exists. The container then picks up both shards when it loads: 2 of 3, so
    // one place is left.
    m_registry->registerTemplateStorage("shard", pedestalId());
    m_registry->storeTemplateObject(pedestalId(), identity("Level.beta", "cave.shardA", "shard"));
    m_registry->storeTemplateObject(pedestalId(), identity("Level.beta", "cave.shardB", "shard"));
    startPedestal("3");
    EXPECT_EQ(pedestal()->numStoredObjects(), 2u);
    EXPECT_FALSE(pedestal()->full());

    enter(node("pedestal"), node("shard1"));
    // The third shard brings the count from 2 to 3, so both events come from the same entry, the
    // object first and the full container second.
    EXPECT_EQ(announcements.seen, (std::vector<std::string>{"consumed shard1", "consumerFilled"}));
    EXPECT_EQ(pedestal()->numStoredObjects(), 3u);
    EXPECT_TRUE(pedestal()->full());
    // Asked before the frame ends, while the node that owns this UniqueObject still exists.
    EXPECT_TRUE(pedestal()->isStored(object("shard1")));
    EXPECT_NE(node("shard1"), nullptr) << "it leaves at the end of the frame";
    endFrame();
    EXPECT_EQ(node("shard1"), nullptr);

    // The container holds 3 of 3 now. The second shard causes no event, stays active and remains
    // in the world even after the frame has ended.
    enter(node("pedestal"), node("shard2"));
    endFrame();
    EXPECT_EQ(announcements.seen.size(), 2u);
    ASSERT_NE(node("shard2"), nullptr);
    EXPECT_TRUE(node("shard2")->active());
    EXPECT_EQ(pedestal()->numStoredObjects(), 3u);
}

// Kept as specified: the container cannot know what a derived storeObject
// took, so the object leaves the world either way.
TEST_F(Containers, AnObjectOfAnotherTemplateIsTakenOutWithoutBeingStored)
{
    play();
    startPedestal("3");
    // The orb's template differs from the container's "shard", so the count stays 0 and nothing is
    // announced, yet the node is gone after the frame.
    enter(node("pedestal"), node("orb1"));
    endFrame();
    EXPECT_TRUE(announcements.seen.empty());
    EXPECT_EQ(node("orb1"), nullptr);
    EXPECT_EQ(pedestal()->numStoredObjects(), 0u);
    EXPECT_FALSE(pedestal()->isStored(object("shard1")));

    // Nodes without an identity and empty payloads are left alone.
    enter(node("pedestal"), node("rock"));
    // An empty payload still reaches the container's handler, which has to cope with it.
    enter(node("pedestal"), nullptr);
    endFrame();
    EXPECT_NE(node("rock"), nullptr);
    EXPECT_TRUE(announcements.seen.empty());
}

TEST_F(Containers, ACapacityOfZeroIsAlwaysFull)
{
    play();
    startPedestal("0");
    // With a capacity of 0, the 0 objects stored already reach the limit, so nothing can ever
    // enter.
    EXPECT_TRUE(pedestal()->full());
    std::string full;
    // Level logic reads the state through this property, so its text has to agree with full().
    pedestal()->getProperty("full")->getString(pedestal(), full);
    EXPECT_EQ(full, "true");
    enter(node("pedestal"), node("shard1"));
    endFrame();
    EXPECT_TRUE(announcements.seen.empty());
    EXPECT_NE(node("shard1"), nullptr);
}

TEST_F(Containers, StoredObjectsOutliveTheLevelAndTheRun)
{
    play();
    startPedestal("2");
    enter(node("pedestal"), node("shard1"));
    endFrame();
    // The order matters: the progress is saved after the shard has left, then the registry is
    // emptied and read back, and only then is the level rebuilt. Without the reset the count could
    // come from memory and would prove nothing about the save.
    ASSERT_TRUE(m_saves->saveProgress(nullptr));
    m_registry->reset();
    m_registry->load();
    m_gameStates->resetLevel();
    EXPECT_EQ(pedestal()->numStoredObjects(), 1u);
    EXPECT_EQ(node("shard1"), nullptr) << "its level progress no longer holds it";
}

TEST_F(Containers, InEditModeAFreshContainerStoresLevelObjectsGoDarkAndObjectsMadeAtRunTimeGo)
{
    // No save user: the level load starts the registry over before the
    // container registers, so what it takes in is stored.
    startLevel(R"(<node name="pedestal"><UniqueObject/><UniqueObjectContainer templateName="shard" capacity="3"/></node>
        <node name="shard1" ref="shard"/><node name="shard2" ref="shard"/>
        <node name="dispenser"><DispenseUniqueObjectOnEvent event="give" templateName="shard"/></node>)");
    announcements.listen(node("pedestal"));
    enter(node("pedestal"), node("shard1"));
    EXPECT_EQ(pedestal()->numStoredObjects(), 1u);
    EXPECT_TRUE(pedestal()->isStored(object("shard1")));
    // Gives the dispenser something to hand out. This comes after the level start because the
    // edit-mode load empties the registry.
    m_registry->consumeObject(identity("Level.beta", "cave.made", "shard"));
    Singleton<EventManager>::instance()->getEvent(node("dispenser"), "give")->emit(nullptr);
    // The dispensed node is named after the last part of its path, so "cave.made" appears as
    // "made".
    ASSERT_NE(node("made"), nullptr);
    enter(node("pedestal"), node("made"));
    // Two of three places are taken, so no "consumerFilled" may appear here.
    EXPECT_EQ(announcements.seen, (std::vector<std::string>{"consumed shard1", "consumed cave.made"}));
    EXPECT_EQ(pedestal()->numStoredObjects(), 2u);
    endFrame();
    // A node from the level file is only switched off, so that the edited level keeps it; the node
    // made at run time is destroyed.
    ASSERT_NE(node("shard1"), nullptr);
    EXPECT_FALSE(node("shard1")->active());
    EXPECT_EQ(node("made"), nullptr);

    // Setting the template again keeps what is stored.
    pedestal()->setTemplateName(Symbolize("shard"));
    // The third shard raises the count from 2 to 3. Had setting the template started a new list,
    // the count would be 1.
    enter(node("pedestal"), node("shard2"));
    EXPECT_EQ(pedestal()->numStoredObjects(), 3u);
}

TEST_F(Containers, AContainerWithoutIdentityTakesNothingInAndSaysSoOnce)
{
    play();
    // Two ways to lack an identity: the pedestal has no UniqueObject at all, and the vessel has
    // one only after its container, too late for the container to use it.
    startLevel(R"(<node name="pedestal"><UniqueObjectContainer templateName="shard" capacity="3"/></node>
        <node name="vessel"><UniqueObjectContainer templateName="shard"/><UniqueObject/></node>
        <node name="shard1" ref="shard"/>)");
    const std::vector<NoticeRecorder::Notice>& notes = notices.notices();
    // Asserted rather than expected, because the lines below index both notices.
    ASSERT_EQ(notices.mark(), 2u);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].text, "UniqueObjectContainer: needs a UniqueObject on its node; it takes nothing in");
    EXPECT_EQ(notes[0].node(), node("pedestal"));
    EXPECT_EQ(notes[1].text, "UniqueObjectContainer: the UniqueObject must come before the container on its node");
    announcements.listen(node("pedestal"));
    enter(node("pedestal"), node("shard1"));
    endFrame();
    EXPECT_TRUE(announcements.seen.empty());
    EXPECT_NE(node("shard1"), nullptr);
    EXPECT_EQ(node("pedestal")->getComponent<UniqueObjectContainer>()->numStoredObjects(), 0u);
    // The refused object added no third notice; the complaint belongs to the level start, not to
    // each entry.
    EXPECT_EQ(notices.mark(), 2u);
}

TEST_F(Containers, APurgeEmptiesTheContainerUntilItsTemplateIsSetAgain)
{
    play();
    // The purging component sits on the pedestal itself and therefore reacts to "reset" on that
    // node.
    startPedestal("3", R"(<PurgeUniqueObjectContainerOnEvent event="reset"/>)");
    enter(node("pedestal"), node("shard1"));
    EXPECT_EQ(pedestal()->numStoredObjects(), 1u);
    // The purge drops the registry's list for this container, not just its entries. The next shard
    // is therefore announced and leaves the world, while the count stays at 0.
    Singleton<EventManager>::instance()->getEvent(node("pedestal"), "reset")->emit(nullptr);
    EXPECT_EQ(pedestal()->numStoredObjects(), 0u);
    enter(node("pedestal"), node("shard2"));
    EXPECT_EQ(pedestal()->numStoredObjects(), 0u) << "no list until the template is set again";
    EXPECT_EQ(announcements.seen.back(), "consumed shard2");
    endFrame();
    EXPECT_EQ(node("shard2"), nullptr);
}

} // namespace KRN::Test
