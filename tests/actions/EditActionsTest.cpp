// Editor commands: path point edits on the live path and its Def with their
// undo and "pathChanged", text-based property edits with the override mark,
// long texts, and a path removed before its undo.
#include "actions/ActionFixture.h"

#include "actions/EditActions.h"
#include "common/ComponentSupport.h"
#include "common/NoticeRecorder.h"
#include "components/geometry/Path.h"
#include "core/PropertyManager.h"
#include "core/TemplateManager.h"

#include <functional>
#include <string>
#include <vector>

namespace KRN::Test {
namespace {

// Listener for "pathChanged" that counts the calls and keeps the last payload. The payload is
// compared with the path's address and not read through, so the counter stays usable after the
// path is removed.
struct PathChangedCounter {
    int calls = 0;
    void* last = nullptr;
    void on(void* payload)
    {
        ++calls;
        last = payload;
    }
};

class EditActionTest : public NodeActionTest {
protected:
    // Builds the state the tests share: a square path of four points, its Def, and a counter on
    // the node's event. A failed ASSERT here ends the set-up, and googletest then skips the test's
    // body, so the tests use node and path without checking them again.
    void SetUp() override
    {
        NodeActionTest::SetUp();
        node = loadNode(R"(<node name="ridge"><Path points="0 0, 10 0, 10 10, 0 10"/></node>)");
        ASSERT_NE(node, nullptr);
        path = node->getComponent<Path>();
        ASSERT_NE(path, nullptr);
        // This check carries the unchecked static_cast in defPoints and in the tests.
        ASSERT_NE(dynamic_cast<Path::Def*>(path->def()), nullptr);
        Singleton<EventManager>::instance()
            ->getEvent(node, "pathChanged")
            ->connectMethod<PathChangedCounter, &PathChangedCounter::on>(&changed);
    }

    std::vector<V2f> defPoints() const { return static_cast<Path::Def*>(path->def())->points; }

    // The same four points as in the XML above, in the same order; a change to one needs the
    // other, or the undo checks compare with the wrong start.
    const std::vector<V2f> original{V2f(0.0f, 0.0f), V2f(10.0f, 0.0f), V2f(10.0f, 10.0f), V2f(0.0f, 10.0f)};
    Node* node = nullptr;
    Path* path = nullptr;
    PathChangedCounter changed;

    KRN::Test::NoticeRecorder notices;
};

TEST_F(EditActionTest, UndoingAPointMoveRestoresEveryPointOfThePathAndItsDef)
{
    // With a duration of 0 a single trigger takes point 1 from (10, 0) all the way to (5, 5).
    Actions::Command move("movePoint", new Actions::MovePathNodeTo(path, 0.0f, 1, V2f(5.0f, 5.0f)));
    move.trigger();
    EXPECT_EQ(path->points[1], V2f(5.0f, 5.0f));
    EXPECT_EQ(defPoints()[1], V2f(5.0f, 5.0f));
    EXPECT_EQ(changed.calls, 1);
    EXPECT_EQ(changed.last, path);

    // More changes after the command was made go too.
    path->points[2] = V2f(7.0f, 7.0f);
    static_cast<Path::Def*>(path->def())->points[3] = V2f(3.0f, 3.0f);
    // The live list was changed at index 2 and the Def's at index 3, neither of them the moved
    // point, so this undo passes only if it puts back both lists whole from the start values.
    move.undo();
    EXPECT_EQ(path->points, original);
    EXPECT_EQ(defPoints(), original);
    // The undo announces itself as the move did: one call for either makes 2.
    EXPECT_EQ(changed.calls, 2);
}

TEST_F(EditActionTest, AMoveOverTimeIsHalfWayAtHalfTimeAndReversedHeadsBack)
{
    // Point 2 starts at (10, 10), so after 0.5 of 1 s its x is 10 + 0.5 * 10 = 15.
    Actions::MovePathNodeTo move(path, 1.0f, 2, V2f(20.0f, 10.0f));
    move.update(0.5f);
    EXPECT_EQ(path->points[2], V2f(15.0f, 10.0f));
    move.reverse();
    // Reversing swaps start and target: 0.75 of the way from (20, 10) to (10, 10) is 20 - 0.75 *
    // 10 = 12.5. The 0.5 s already spent counts, and this 0.25 s comes on top.
    move.update(0.25f);
    EXPECT_EQ(path->points[2], V2f(12.5f, 10.0f)) << "from the target back, at 0.75";
    EXPECT_EQ(defPoints()[2], V2f(12.5f, 10.0f));
}

TEST_F(EditActionTest, InsertionsAndRemovalsAreUndoneToThePointsAtTheStart)
{
    struct Case {
        const char* name;
        // A factory and not an action, because a case needs two fresh ones, for the undo and for
        // the reversal.
        std::function<Actions::ActionBase*(Path*)> make;
        std::vector<V2f> edited;
    };
    // Inserting at index 1 pushes the old point 1 and its followers back by one, giving five
    // points; removing index 1 takes out (10, 0) and leaves three.
    const Case cases[] = {
        {"insert", [](Path* p) { return new Actions::InsertPathNode(p, 0.0f, 1, V2f(5.0f, -5.0f)); },
         {V2f(0.0f, 0.0f), V2f(5.0f, -5.0f), V2f(10.0f, 0.0f), V2f(10.0f, 10.0f), V2f(0.0f, 10.0f)}},
        {"remove", [](Path* p) { return new Actions::RemovePathNode(p, 0.0f, 1); },
         {V2f(0.0f, 0.0f), V2f(10.0f, 10.0f), V2f(0.0f, 10.0f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter outlives a case, and the count of 4 at the end holds per case.
        changed.calls = 0;
        Actions::Command command(c.name, c.make(path));
        command.trigger();
        EXPECT_EQ(path->points, c.edited);
        EXPECT_EQ(defPoints(), c.edited);
        command.undo();
        EXPECT_EQ(path->points, original);
        EXPECT_EQ(defPoints(), original);

        // Reversed, a step does the opposite edit, and a second step edits again.
        Actions::Command again(c.name, c.make(path));
        again.trigger();
        again.reverse();
        again.trigger();
        EXPECT_EQ(path->points, original);
        EXPECT_EQ(defPoints(), original);
        // One call for the trigger, the undo, the second command's trigger and its reversed
        // trigger; reverse() alone announces nothing.
        EXPECT_EQ(changed.calls, 4);
    }
}

TEST_F(EditActionTest, APathRemovedBeforeTheUndoIsLeftAlone)
{
    // Both commands are made while the path exists, and the insertion is first triggered after its
    // removal. Just the move's trigger is announced, so a later call that still reached the path
    // would raise the count above 1.
    Actions::Command move("movePoint", new Actions::MovePathNodeTo(path, 0.0f, 0, V2f(-4.0f, -4.0f)));
    Actions::Command insert("insertPoint", new Actions::InsertPathNode(path, 0.0f, 0, V2f(1.0f, 1.0f)));
    move.trigger();
    node->removeComponent(path, true);
    insert.trigger();
    move.undo();
    insert.undo();
    EXPECT_EQ(changed.calls, 1);
}

TEST_F(EditActionTest, ACommandWithoutAnActionIsAStepMarker)
{
    Actions::Command snap("Snap");
    snap.trigger();
    snap.reverse();
    snap.undo();
    EXPECT_EQ(snap.action(), nullptr);
    EXPECT_STREQ(snap.name().c_str(), "Snap");
}

TEST_F(EditActionTest, UndoingADefEditKeepsOrClearsTheOverrideAsItWasBefore)
{
    TemplateManager* templates = Singleton<TemplateManager>::instance();
    PropertyBase* live = path->getProperty("closed");
    PropertyBase* saved = ComponentManager::getComponentDefProperty(FixedSymbolize("Path"), "closed");
    ASSERT_NE(live, nullptr);
    ASSERT_NE(saved, nullptr);
    templates->addLinkInfo(path, new TemplateLinkInfo{nullptr, {}, TemplateLinkInfo::ComponentLink});
    // The edit sets the mark in both rounds, so the undo has to bring back the earlier state:
    // merely clearing it fails for true, leaving it fails for false.
    for (bool before : {false, true}) {
        SCOPED_TRACE(before);
        templates->setOverridden(path, saved, before);
        Actions::Command edit("closed", new Actions::SetPropertyDef(live, path, saved, path->def(), "false"));
        edit.trigger();
        EXPECT_FALSE(path->closed);
        EXPECT_FALSE(static_cast<Path::Def*>(path->def())->closed);
        EXPECT_TRUE(templates->checkOverridden(path, saved));
        edit.undo();
        EXPECT_TRUE(path->closed);
        EXPECT_EQ(templates->checkOverridden(path, saved), before);
    }
}

TEST_F(EditActionTest, ANameEditThroughTheDefChangesOnlyTheLiveName)
{
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    PropertyBase* live = properties->get("Node", "name");
    PropertyBase* saved = properties->get("Node::Def", "name");
    ASSERT_NE(live, nullptr);
    ASSERT_NE(saved, nullptr);
    Singleton<TemplateManager>::instance()->addLinkInfo(node, new TemplateLinkInfo{});
    // A Def of the editor's own: the action does not write its name (the
    // node's renaming keeps the node's own saved Def in step by itself).
    Node::Def def;
    saved->setString(&def, "ridge");

    Actions::Command rename("rename", new Actions::SetPropertyDef(live, node, saved, &def, "crest"));
    rename.trigger();
    EXPECT_EQ(live->toString(node), "crest");
    EXPECT_EQ(saved->toString(&def), "ridge");
    // No mark is set, since nothing was written to the Def given to the action.
    EXPECT_FALSE(Singleton<TemplateManager>::instance()->checkOverridden(node, saved));
    rename.undo();
    EXPECT_EQ(live->toString(node), "ridge");
    EXPECT_FALSE(Singleton<TemplateManager>::instance()->checkOverridden(node, saved));
}

TEST_F(EditActionTest, AThousandCharacterValueIsUndoneWhole)
{
    PropertyBase* name = path->getProperty("name");
    ASSERT_NE(name, nullptr);
    const std::string longName(1000, 'w');
    name->setString(path, longName.c_str());
    // Kept beside the command so that previous() can be read after the trigger and after the undo.
    auto* set = new Actions::SetProperty(name, path, "short");
    Actions::Command edit("name", set);
    edit.trigger();
    EXPECT_EQ(name->toString(path), "short");
    EXPECT_EQ(set->previous(), longName);
    edit.undo();
    EXPECT_EQ(name->toString(path), longName);
    EXPECT_EQ(set->previous(), "short") << "the undone value becomes the previous one";
}

TEST_F(EditActionTest, UndoingAnEditAfterItsObjectWasDestroyedWritesNothing)
{
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    PropertyBase* nodeName = properties->get("Node", "name");
    PropertyBase* closed = path->getProperty("closed");
    PropertyBase* savedClosed = ComponentManager::getComponentDefProperty(FixedSymbolize("Path"), "closed");
    ASSERT_NE(nodeName, nullptr);
    ASSERT_NE(closed, nullptr);
    struct Case {
        const char* what;
        std::function<Actions::SetProperty*(Node*)> make;
    };
    const Case cases[] = {
        {"a node's property", [&](Node* n) { return new Actions::SetProperty(nodeName, n, "renamed"); }},
        {"a component's property",
         [&](Node* n) { return new Actions::SetProperty(closed, n->getComponent<Path>(), "false"); }},
        {"a component's saved property", [&](Node* n) {
             Path* p = n->getComponent<Path>();
             return new Actions::SetPropertyDef(closed, p, savedClosed, p->def(), "false");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* doomed = loadNode(R"(<node name="dune"><Path points="0 0, 1 0, 1 1" closed="true"/></node>)");
        ASSERT_NE(doomed, nullptr);
        Actions::Command edit("edit", c.make(doomed));
        edit.trigger();
        NodeManager::destroy(doomed, false);
        // Another node may take the freed slots: the edit must not reach it.
        Node* next = loadNode(R"(<node name="next"><Path points="0 0, 1 0, 1 1" closed="true"/></node>)");
        ASSERT_NE(next, nullptr);
        const auto& notes = notices.notices();
        // Taken after the second load, so that what follows counts the undo's notices alone.
        const size_t before = notices.mark();
        edit.undo();
        ASSERT_EQ(notices.mark(), before + 1);
        EXPECT_EQ(notes.back().text, "A property edit's object is gone: nothing is written");
        // In the first case an undo that reached this node would write the old name, dune, here.
        EXPECT_STREQ(next->name().c_str(), "next");
        EXPECT_TRUE(next->getComponent<Path>()->closed);
        EXPECT_TRUE(static_cast<Path::Def*>(next->getComponent<Path>()->def())->closed);
        NodeManager::destroy(next, false);
    }
}

} // namespace
} // namespace KRN::Test
