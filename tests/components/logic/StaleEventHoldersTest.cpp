// Whoever keeps a node's event across frames (an action, a bound handler, an
// event component) keeps it by handle: once the node is gone, the node that
// takes its pool slot - and with it the same event names - is never reached
// through what was kept for the one before.
#include "components/logic/LogicFixture.h"

#include "components/logic/OnEvent.h"
#include "core/actions/CoreActions.h"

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
