// The world view: the intruder with its owner lock and events, suspicion
// with its delay, visibility and the overridable visible range.
#include "components/ai/AiFixture.h"

#include "components/ai/WorldView.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

// Checks what a fox's world view remembers about its intruder and how far it sees. A test loads a
// view with view(), makes intruders with other() and hands them to setIntruder(), then reads the
// view directly or through its properties. Changes are counted by listening for "intruderChanged"
// on the view's owner node, so the listener has to be in place before the first change. Tests of
// the delay let time pass with run().
class WorldViewTest : public AiTest {
protected:
    WorldView* view(const char* attributes = "")
    {
        // The attributes are pasted into the WorldView element as they are, so callers pass
        // complete name="value" text.
        Node* node = load((std::string("<node name=\"fox\"><WorldView ") + attributes + "/></node>").c_str());
        return node->getComponent<WorldView>();
    }
    static Node* other(const char* name) { return load((std::string("<node name=\"") + name + "\"/>").c_str()); }
};

TEST_F(WorldViewTest, AnOverrideLastsUntilResetOrASaveAndWritingTheRangeSetsBoth)
{
    WorldView* v = view();
    EXPECT_EQ(read<float>(v, "visibleRange"), 20.0f);
    write(v, "overrideVisibleRange", 5.0f);
    EXPECT_EQ(read<float>(v, "visibleRange"), 5.0f);
    v->getProperty("resetVisibleRange")->call(v);
    EXPECT_EQ(read<float>(v, "visibleRange"), 20.0f);

    for (const char* save : {"userDataSaved", "transcendingNodeSaved"}) {
        // The override is written again on each pass because the save event of the pass before has
        // dropped it.
        write(v, "overrideVisibleRange", 5.0f);
        fireGlobal(save);
        EXPECT_EQ(v->visibleRange(), 20.0f) << save;
    }
    // A plain write replaces the saved range as well, so the save event that follows falls back to
    // 7 and not to the default 20.
    write(v, "visibleRange", 7.0f);
    fireGlobal("userDataSaved");
    EXPECT_EQ(v->visibleRange(), 7.0f);
    EXPECT_EQ(v->savedVisibleRange(), 7.0f);

    // The overridden range is what a save of the component writes.
    write(v, "overrideVisibleRange", 3.0f);
    // The saved range is still 7 here, so a 3 in the definition can only come from the override.
    WorldView::Def def;
    v->toDef(&def);
    EXPECT_EQ(def.visibleRange, 3.0f);
}

TEST_F(WorldViewTest, TheIntruderChangesOnceAndNotWhileAnotherComponentOwnsIt)
{
    WorldView* v = view();
    AiHeard& changed = listen(v->owner(), "intruderChanged");
    Node* a = other("a");
    Node* b = other("b");
    v->setIntruder(a, nullptr);
    v->setIntruder(a, nullptr);
    ASSERT_EQ(changed.count(), 1u) << "the same node again sends nothing";
    EXPECT_EQ(changed.payloads[0], a);
    EXPECT_TRUE(v->suspicious());
    EXPECT_EQ(std::string(read<Symbol>(v, "intruderName").c_str()), "a");

    // The owner is just another component, here the view of a second node. While it is set, a
    // caller that passes a different component, or null, changes nothing.
    Component* owner = load("<node name=\"behaviour\"><WorldView/></node>")->getComponent<WorldView>();
    v->setIntruderOwner(owner);
    v->setIntruder(b, nullptr);
    EXPECT_EQ(v->intruder(), a) << "locked by its owner";
    v->setIntruder(b, owner);
    EXPECT_EQ(v->intruder(), b);
    // The lock has to be released first, or the next call, which passes null as its caller, would
    // be refused.
    v->setIntruderOwner(nullptr);
    v->setIntruder(nullptr, nullptr);
    // The three events are for a, b and null; the refused attempt to set b sent none.
    ASSERT_EQ(changed.count(), 3u);
    EXPECT_EQ(changed.payloads[2], nullptr);
    EXPECT_FALSE(v->suspicious()) << "no delay: unsuspicious at once";
    EXPECT_EQ(read<Symbol>(v, "intruderName"), Symbol());
}

TEST_F(WorldViewTest, NoIntruderChangedBeforeTheSceneIsLoaded)
{
    // The scene state is set before the view is loaded, because the view has to stop short of the
    // SceneLoaded stage for this test to mean anything.
    Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading);
    WorldView* v = view();
    ASSERT_LT(v->initStage(), InitStage::SceneLoaded);
    AiHeard& changed = listen(v->owner(), "intruderChanged");
    Node* a = other("a");
    v->setIntruder(a, nullptr);
    EXPECT_EQ(changed.count(), 0u);
    // The intruder is stored all the same; just the event is held back.
    EXPECT_EQ(v->intruder(), a);
}

TEST_F(WorldViewTest, AnUnsuspiciousDelayKeepsSuspicionThatLongUnlessANewIntruderComes)
{
    WorldView* v = view("unsuspiciousDelay=\"2\"");
    Node* a = other("a");
    v->setIntruder(a, nullptr);
    v->setIntruder(nullptr, nullptr);
    // 1.9 s is still inside the delay of 2 s, and the 0.2 s that follow take the total to 2.1 s.
    run(1.9);
    EXPECT_TRUE(read<bool>(v, "suspicious"));
    run(0.2);
    EXPECT_FALSE(read<bool>(v, "suspicious")) << "after 2 s of game time";

    v->setIntruder(a, nullptr);
    v->setIntruder(nullptr, nullptr);
    run(1.0);
    // The pending change would fall due 2 s after the clearing. The intruder returns after 1 s,
    // and the 3 s run passes that moment by 2 s.
    v->setIntruder(a, nullptr);
    run(3.0);
    EXPECT_TRUE(v->suspicious()) << "the new intruder cancelled the change";
}

TEST_F(WorldViewTest, VisibleNeedsAnIntruderAndAlwaysVisibleStandsForTheFlag)
{
    struct Case {
        bool intruder, flag, always, visible;
    };
    // Visible means an intruder and either the flag or always visible: the first row has both but
    // no intruder, and the last has its flag off.
    for (const Case& c : {Case{false, true, true, false}, Case{true, false, false, false},
                          Case{true, true, false, true}, Case{true, false, true, true}}) {
        SCOPED_TRACE(::testing::Message() << c.intruder << c.flag << c.always);
        WorldView* v = view();
        v->intruderAlwaysVisible = c.always;
        // Writing the property sets the flag, while reading it gives the combined answer, so the
        // last row writes false and reads true.
        write(v, "intruderVisible", c.flag);
        if (c.intruder)
            v->setIntruder(other("seen"), nullptr);
        EXPECT_EQ(read<bool>(v, "intruderVisible"), c.visible);
        // Each case starts with new components, so v must not be used from here on.
        releaseComponents();
        startComponents(512);
    }
}

TEST_F(WorldViewTest, ADestroyedIntruderClearsTheViewWithOneEvent)
{
    WorldView* v = view("unsuspiciousDelay=\"1\"");
    AiHeard& changed = listen(v->owner(), "intruderChanged");
    Node* a = other("a");
    v->setIntruder(a, nullptr);
    NodeManager::destroy(a, false);
    EXPECT_EQ(v->intruder(), nullptr);
    EXPECT_FALSE(v->intruderVisible());
    v->dropGoneIntruder();
    // The second call finds nothing left to drop. The count stays at two: one event for a and one
    // for its loss.
    v->dropGoneIntruder();
    ASSERT_EQ(changed.count(), 2u);
    EXPECT_EQ(changed.payloads[1], nullptr);
    // A destroyed intruder goes through the same delay as a cleared one: suspicion outlasts it by
    // 1 s.
    EXPECT_TRUE(v->suspicious());
    run(1.1);
    EXPECT_FALSE(v->suspicious());
}

TEST_F(WorldViewTest, PropertiesAndDefaults)
{
    WorldView* v = view();
    EXPECT_EQ(v->getProperty("suspicious")->saved(), false);
    EXPECT_EQ(v->getProperty("intruderName")->saved(), false);
    EXPECT_EQ(v->getProperty("resetVisibleRange")->saved(), false);
    EXPECT_EQ(v->getProperty("visibleRange")->description(), std::string("step=1 min=0 max=1000"));
    EXPECT_EQ(v->getProperty("unsuspiciousDelay")->description(), std::string("step=0.1 min=0"));
    EXPECT_EQ(read<float>(v, "unsuspiciousDelay"), 0.0f);
    EXPECT_FALSE(read<bool>(v, "intruderAlwaysVisible"));
}

} // namespace
