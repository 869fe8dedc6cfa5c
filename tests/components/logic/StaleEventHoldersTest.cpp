// Whoever keeps a node's event across frames (an action, a bound handler, an
// event component) keeps it by handle: once the node is gone, the node that
// takes its pool slot under the same name is never reached through what
// was kept for the one before.
#include "components/logic/LogicFixture.h"

#include "actions/CoreActions.h"
#include "components/logic/OnEvent.h"

namespace KRN::Test {

// An event component with a second subscription of its own, as the timers
// and the property events keep one.
class StaleHoldersTwoHits : public OnEvent {
    KRN_COMPONENT(StaleHoldersTwoHits, OnEvent, 0)
public:
    void onEvent(void*) override { ++main; }
    void onOther(void*) { ++other; }
    void listenToOther(Symbol event) { m_other = subscribeTo<StaleHoldersTwoHits, &StaleHoldersTwoHits::onOther>(event); }

    int main = 0;
    int other = 0;

private:
    EventHandle m_other;
};

KRN_REGISTER_COMPONENT(StaleHoldersTwoHits)

} // namespace KRN::Test

using namespace KRN;
using namespace KRN::Test;

namespace {

struct StaleHoldersCounter {
    int calls = 0;
    void on(void*) { ++calls; }
    void onOther(void*) { ++calls; }
};

class StaleEventHoldersTest : public LogicTest {
protected:
    void SetUp() override
    {
        LogicTest::SetUp();
        holder = load(R"(<node name="holder">
            <StaleHoldersTwoHits event="target.go"/>
            <node name="target"/>
        </node>)");
        start();
        // Nodes destroyed from here on take their events along, as during play.
        setSceneState(SceneManager::SceneRunning);
        target = holder->getChildByPath("target");
        ASSERT_NE(target, nullptr);
    }

    // Destroys the target and makes its successor in the same slot, under
    // the same name, so that every name kept for the target now names it.
    Node* replaceTarget()
    {
        const u16 slot = target->handle.index();
        NodeManager::destroy(target, false);
        Node* successor = NodeManager::create("target", FixedSymbolize("level"));
        EXPECT_EQ(successor->handle.index(), slot);
        successor->callInit(nullptr);
        holder->addChild(successor->handle); // takes the full name "holder.target"
        EXPECT_EQ(holder->getChildByPath("target"), successor);
        return successor;
    }

    // A receiver on the successor's "go".
    void listenOn(Node* node, StaleHoldersCounter* counter)
    {
        Event* go = events()->getEvent(node, "go");
        ASSERT_NE(go, nullptr);
        go->connectMethod<StaleHoldersCounter, &StaleHoldersCounter::on>(counter);
        events()->addSubscriber(counter, go);
    }

    static EventManager* events() { return Singleton<EventManager>::instance(); }

    Node* holder = nullptr;
    Node* target = nullptr;
};

TEST_F(StaleEventHoldersTest, AnActionMadeForTheNodeBeforeNeverSendsTheSuccessorsEvent)
{
    StaleHoldersCounter before, after;
    listenOn(target, &before);
    Actions::SendEvent send(holder, Symbolize("target.go"), nullptr);
    Actions::SendComponentEvent sendComponent(holder, Symbolize("target.go"), nullptr);
    send.trigger();
    sendComponent.trigger();
    EXPECT_EQ(before.calls, 2);

    Node* successor = replaceTarget();
    listenOn(successor, &after);
    send.trigger();
    sendComponent.trigger();
    EXPECT_EQ(after.calls, 0);
    EXPECT_EQ(before.calls, 2);
    // A fresh action reaches it.
    Actions::SendEvent(holder, Symbolize("target.go"), nullptr).trigger();
    EXPECT_EQ(after.calls, 1);
}

TEST_F(StaleEventHoldersTest, AGlobalEventMadeAgainIsStillSentByAnOlderAction)
{
    StaleHoldersCounter counter;
    Actions::SendEvent send(holder, Symbolize(".ring"), nullptr);
    events()->unregisterEvent(Symbolize("ring"));
    Event* ring = events()->getEvent(Symbolize("ring"));
    ring->connectMethod<StaleHoldersCounter, &StaleHoldersCounter::on>(&counter);
    send.trigger();
    EXPECT_EQ(counter.calls, 1);
}

TEST_F(StaleEventHoldersTest, UnbindingAHandlerBoundToTheNodeBeforeLeavesTheSuccessorsBindingAlone)
{
    StaleHoldersCounter counter;
    EventHandle stale, current;
    events()->rebind<StaleHoldersCounter, &StaleHoldersCounter::on>(&counter, holder, &stale, Symbolize("target.go"));
    ASSERT_FALSE(stale.empty());

    Node* successor = replaceTarget();
    // The same subscriber bound again, through its other handler, to the successor.
    events()->rebind<StaleHoldersCounter, &StaleHoldersCounter::onOther>(&counter, holder, &current,
                                                                        Symbolize("target.go"));
    ASSERT_EQ(current.name, stale.name);
    events()->unbind(&counter, &stale);
    EXPECT_TRUE(stale.empty());
    events()->getEvent(successor, "go")->emit(nullptr);
    EXPECT_EQ(counter.calls, 1);
    events()->unbind(&counter, &current);
    events()->getEvent(successor, "go")->emit(nullptr);
    EXPECT_EQ(counter.calls, 1);
}

TEST_F(StaleEventHoldersTest, AnEventComponentLeavingTheNodeBeforesEventKeepsItsSubscriptionToTheSuccessor)
{
    auto* hits = get<StaleHoldersTwoHits>(holder);
    ASSERT_NE(hits, nullptr);
    ASSERT_TRUE(hits->subscribed());
    fire(target, "go");
    EXPECT_EQ(hits->main, 1);

    Node* successor = replaceTarget();
    fire(successor, "go");
    EXPECT_EQ(hits->main, 1); // the subscription went with the node before
    hits->listenToOther(Symbolize("target.go"));
    // Moving the main subscription drops the one to the node before only.
    hits->setEvent(Symbolize("elsewhere"));
    fire(successor, "go");
    EXPECT_EQ(hits->other, 1);
    EXPECT_EQ(hits->main, 1);
}

} // namespace

namespace {

// An unnamed node is named after its whole handle: once it is gone, what
// named it (a path, an event name, an action or a subscription made from
// that name) reaches nothing, also when a new node took its pool slot.
class UnnamedNodeNamesTest : public LogicTest {
protected:
    void SetUp() override
    {
        LogicTest::SetUp();
        start();
        setSceneState(SceneManager::SceneRunning);
        gone = spawn();
        name = gone->fullNameText();
        ASSERT_EQ(name, std::to_string(gone->handle.value()));
    }

    // An unnamed root with a named child, as a spawned template makes.
    static Node* spawn()
    {
        Node* node = NodeManager::createFromScratch(FixedSymbolize("level"));
        Node* child = NodeManager::create("arm", FixedSymbolize("level"));
        node->addChild(child->handle);
        node->callInit(nullptr);
        return node;
    }

    // Destroys the node and makes the next unnamed one in its slot.
    Node* replace()
    {
        const u16 slot = gone->handle.index();
        NodeManager::destroy(gone, false);
        Node* successor = spawn();
        EXPECT_EQ(successor->handle.index(), slot);
        return successor;
    }

    static EventManager* events() { return Singleton<EventManager>::instance(); }

    Node* gone = nullptr;
    std::string name;
};

TEST_F(UnnamedNodeNamesTest, APathNamingTheNodeBeforeFindsNothing)
{
    ASSERT_EQ(NodeManager::getNode(name.c_str()), gone);
    ASSERT_EQ(Node::find(Symbolize((name + ".arm").c_str())), gone->getChildByPath("arm"));
    Node* successor = replace();
    EXPECT_NE(successor->fullNameText(), name);
    for (const std::string& path : {name, name + ".arm"}) {
        EXPECT_EQ(NodeManager::getNode(path.c_str()), nullptr) << path;
        EXPECT_EQ(Node::find(Symbolize(path.c_str())), nullptr) << path;
        EXPECT_EQ(Node::find(nullptr, path.c_str()), nullptr) << path;
    }
    EXPECT_EQ(NodeManager::getNode(successor->fullNameText().c_str()), successor);
    EXPECT_NE(successor->getChildByPath("arm"), nullptr);
}

TEST_F(UnnamedNodeNamesTest, AnActionBoundToTheNodesEventBeforeReachesNothing)
{
    StaleHoldersCounter before, after;
    Event* go = events()->getEvent(Symbolize((name + ".go").c_str()));
    ASSERT_EQ(go, events()->getEvent(gone, "go"));
    go->connectMethod<StaleHoldersCounter, &StaleHoldersCounter::on>(&before);
    events()->addSubscriber(&before, go);
    const Symbol global = Symbolize(("." + name + ".go").c_str());
    Actions::SendEvent bound(nullptr, global, nullptr);
    Actions::SendEvent boundToChild(nullptr, Symbolize(("." + name + ".arm.go").c_str()), nullptr);
    bound.trigger();
    EXPECT_EQ(before.calls, 1);

    Node* successor = replace();
    Event* fresh = events()->getEvent(successor, "go");
    ASSERT_NE(fresh, nullptr);
    fresh->connectMethod<StaleHoldersCounter, &StaleHoldersCounter::onOther>(&after);
    events()->addSubscriber(&after, fresh);
    events()->getEvent(successor->getChildByPath("arm"), "go")
        ->connectMethod<StaleHoldersCounter, &StaleHoldersCounter::onOther>(&after);
    // Kept from before, and made now from the old name: neither reaches the successor.
    bound.trigger();
    boundToChild.trigger();
    Actions::SendEvent(nullptr, global, nullptr).trigger();
    EXPECT_EQ(events()->getEvent(Symbolize((name + ".go").c_str())), nullptr);
    EXPECT_EQ(after.calls, 0);
    EXPECT_EQ(before.calls, 1);
}

TEST_F(UnnamedNodeNamesTest, AnEventComponentGivenTheOldNameHearsNothingOfTheSuccessor)
{
    Node* listener = load(R"(<node name="listener"><StaleHoldersTwoHits/></node>)");
    listener->callInit(nullptr); // every stage, as for a node made during play
    auto* hits = get<StaleHoldersTwoHits>(listener);
    ASSERT_NE(hits, nullptr);
    const Symbol old = Symbolize(("." + name + ".go").c_str());
    Node* successor = replace();
    hits->setEvent(old);
    fire(successor, "go");
    EXPECT_EQ(hits->main, 0);
}

} // namespace
