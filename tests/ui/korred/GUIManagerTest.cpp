/*
 * Checks the GUI manager by itself: the notices it collects, the events it sends when the editor
 * is shown or hidden, the mode it keeps and the selection that lower layers read. Each test starts
 * from a new manager, because notices and marks add up over its life. Small listener structs are
 * connected to named events and record what arrives, so both order and payload can be compared.
 * Teardown destroys the singletons the tests brought up, and with them the connections to
 * listeners that were local to a test.
 */
#include "ui/korred/root/GUIManager.h"

#include "Korrin/Korrin.h"
#include "base/Symbols.h"
#include "core/EditorSelection.h"
#include "core/EventManager.h"
#include "core/NodeManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KRN;

namespace {

// Counts the calls and keeps the last state. The payload is read as a pointer to a bool, so this
// may be connected to events that send one and to no others. The value is copied out during the
// call.
struct Toggle {
    int calls = 0;
    bool seen = false;
    void on(void* payload)
    {
        ++calls;
        seen = *static_cast<bool*>(payload);
    }
};

class GUIManagerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The GUI manager goes first, while the event manager and the `Korrin` instance still
        // exist. One test has already destroyed it by then, so destroying it twice must be
        // harmless.
        Singleton<GUIManager>::destroyInstance();
        Singleton<EventManager>::destroyInstance();
        Singleton<Korrin>::destroyInstance();
    }

    // A manager of the test's own: an earlier test's notices would be counted with these.
    static GUIManager& freshManager()
    {
        Singleton<GUIManager>::destroyInstance();
        return *Singleton<GUIManager>::instance();
    }

    // Runs when the fixture is built, which the test framework does anew for each test. After a
    // `destroyInstance()` the reference is stale and must not be used.
    GUIManager& gui = freshManager();
};

} // namespace

TEST_F(GUIManagerTest, NotificationsAreCollectedInTheirThreeForms)
{
    gui.notify(WarnLevel::Note, "plain");
    gui.notify(WarnLevel::Error, "about no node", static_cast<Node*>(nullptr));
    gui.notifyComponent(WarnLevel::Warning, "bad value", "SpriteRenderer", nullptr);
    // Three reports were given with three different texts, so the mark and the number of entries
    // agree here; the next test shows where they part.
    ASSERT_EQ(gui.noticeMark(), 3u);
    EXPECT_EQ(gui.notifications()[0].level, WarnLevel::Note);
    EXPECT_EQ(gui.notifications()[0].text, "plain");
    EXPECT_EQ(gui.notifications()[0].node(), nullptr);
    EXPECT_EQ(gui.notifications()[1].text, "about no node");
    EXPECT_EQ(gui.notifications()[2].level, WarnLevel::Warning);
    EXPECT_EQ(gui.notifications()[2].text, "SpriteRenderer: bad value");
}

// A notice given again is kept once, counted, and moves to the back; a mark
// taken before the repeat still sees it.
TEST_F(GUIManagerTest, ARepeatedNoticeIsKeptOnceWithItsCountAndSeenSinceAMark)
{
    gui.notify(WarnLevel::Warning, "again");
    gui.notify(WarnLevel::Note, "other");
    // The mark is 2 here. It counts reports, not entries, so the two repeats raise it to 4 while
    // the record stays at two texts. It can't be used as an index into the list.
    const size_t mark = gui.noticeMark();
    EXPECT_TRUE(gui.noticesSince(mark).empty());
    gui.notify(WarnLevel::Error, "again");
    gui.notify(WarnLevel::Error, "again");

    ASSERT_EQ(gui.notifications().size(), 2u);
    EXPECT_EQ(gui.notifications()[0].text, "other");
    EXPECT_EQ(gui.notifications()[0].count, 1u);
    EXPECT_EQ(gui.notifications().back().text, "again");
    EXPECT_EQ(gui.notifications().back().count, 3u);
    EXPECT_EQ(gui.notifications().back().level, WarnLevel::Error) << "the latest report's";
    EXPECT_EQ(gui.noticeMark(), mark + 2);
    const std::vector<GUIManager::Notification> since = gui.noticesSince(mark);
    // Both repeats came after the mark but share one entry, so one notice is returned, with its
    // full count of 3.
    ASSERT_EQ(since.size(), 1u);
    EXPECT_EQ(since[0].text, "again");
    EXPECT_EQ(gui.noticesSince(0).size(), 2u);
}

// The record holds a bounded number of texts: the one given longest ago goes,
// a repeat keeps its text from going.
TEST_F(GUIManagerTest, TheRecordDropsTheTextGivenLongestAgo)
{
    const size_t max = GUIManager::MaxNotifications;
    // Fills the record exactly, with nothing dropped yet. The repeat of "notice 0" then moves it
    // to the back, which leaves "notice 1" at the front, and "one more" pushes that out. So
    // "notice 2" is first, and the mark has counted max + 2 reports.
    for (size_t i = 0; i < max; ++i)
        gui.notify(WarnLevel::Note, ("notice " + std::to_string(i)).c_str());
    gui.notify(WarnLevel::Note, "notice 0");
    gui.notify(WarnLevel::Note, "one more");
    ASSERT_EQ(gui.notifications().size(), max);
    EXPECT_EQ(gui.notifications().front().text, "notice 2");
    EXPECT_EQ(gui.notifications()[max - 2].text, "notice 0");
    EXPECT_EQ(gui.notifications().back().text, "one more");
    EXPECT_EQ(gui.noticeMark(), max + 2);
}

TEST_F(GUIManagerTest, ComponentMessagesAreCutAt127Characters)
{
    const std::string text(200, 'x');
    gui.notifyComponent(WarnLevel::Error, text.c_str(), "Box2dBody", nullptr);
    const std::string shown = gui.notifications().back().text;
    // The limit covers the whole text with its prefix: "Box2dBody: " takes 11 characters, which
    // leaves 116 of the 200.
    EXPECT_EQ(shown.size(), 127u);
    EXPECT_EQ(shown.rfind("Box2dBody: xxx", 0), 0u);
}

TEST_F(GUIManagerTest, EditorSwitchIsAnnouncedAndPhysicsEditModeNeedsAPause)
{
    Toggle toggle;
    Event* event = Singleton<EventManager>::instance()->getEvent(Symbolize("onEditorToggled"));
    event->connectMethod<Toggle, &Toggle::on>(&toggle);

    EXPECT_FALSE(gui.active());
    // Keeps the switch from pausing the level, so that the check below sees an active editor
    // without a pause.
    gui.setPauseWhileEditing(false);
    gui.setActive(true);
    EXPECT_TRUE(gui.active());
    EXPECT_EQ(toggle.calls, 1);
    EXPECT_TRUE(toggle.seen);
    EXPECT_FALSE(gui.box2dEditModeActive());
    Singleton<Korrin>::instance()->setPaused(true);
    EXPECT_TRUE(gui.box2dEditModeActive());

    gui.shutdown();
    EXPECT_FALSE(gui.active());
    EXPECT_EQ(toggle.calls, 2);
    EXPECT_FALSE(toggle.seen);
    // The level is still paused here, so this shows that a pause alone is not enough: the editor
    // has to be active too.
    EXPECT_FALSE(gui.box2dEditModeActive());
}

TEST_F(GUIManagerTest, EditorModeIsKeptAndNoneIsIgnored)
{
    EXPECT_EQ(gui.mode(), Mode::None);
    gui.setEditorMode(Mode::Animation);
    EXPECT_EQ(gui.mode(), Mode::Animation);
    gui.setEditorMode(Mode::None);
    EXPECT_EQ(gui.mode(), Mode::Animation);
    gui.setEditorMode(Mode::Joint);
    EXPECT_EQ(gui.mode(), Mode::Joint);
    // Pins the number behind the name, so inserting a mode before it would be noticed.
    EXPECT_EQ(int(Mode::Joint), 6);
}

namespace {

// Writes one entry per call: the event's name, followed by " manager" or " null" when the payload
// is that. The payload is compared by address and not read, so this can listen to events with
// different payloads.
struct EditorEventLog {
    std::vector<std::string>* log;
    const char* name;
    void on(void* payload)
    {
        log->push_back(std::string(name) + (payload == Singleton<GUIManager>::instance() ? " manager" : "") +
                       (payload == nullptr ? " null" : ""));
    }
};

} // namespace

TEST_F(GUIManagerTest, ShowingTheEditorSendsEditorOnThenHideMenuAndHidingItEditorOff)
{
    std::vector<std::string> log;
    std::vector<EditorEventLog> listeners;
    for (const char* name : {"onEditorToggled", "editorOn", "hideMenu", "editorOff"})
        listeners.push_back({&log, name});
    // Connected in a second loop, once the vector is complete: adding elements can move the
    // earlier ones, and the events would be left with pointers to their old places.
    for (EditorEventLog& listener : listeners)
        Singleton<EventManager>::instance()
            ->getEvent(Symbolize(listener.name))
            ->connectMethod<EditorEventLog, &EditorEventLog::on>(&listener);

    gui.setActive(true);
    // The first entry has no suffix because its payload is neither null nor the manager; it points
    // to the new state.
    EXPECT_EQ(log, (std::vector<std::string>{"onEditorToggled", "editorOn null", "hideMenu manager"}));
    log.clear();
    gui.setActive(false);
    EXPECT_EQ(log, (std::vector<std::string>{"onEditorToggled", "editorOff null"}));
}

// The layers below (the way points) read the editor's selection through the
// kernel; without the editor's manager nothing is selected.
TEST_F(GUIManagerTest, TheLayersBelowSeeTheEditorsSelection)
{
    // The symbols and the scene must exist before nodes can be made from them. Teardown does not
    // undo this, so the test deletes its nodes itself at the end.
    Symbols::createSymbolDatabase();
    NodeManager::initScene(8);
    Node* picked = NodeManager::createFromScratch(FixedSymbol());
    Node* other = NodeManager::createFromScratch(FixedSymbol());
    EXPECT_FALSE(EditorSelection::isSelected(picked->handle));
    gui.objectSelection().addObject(picked->handle);
    EXPECT_TRUE(EditorSelection::isSelected(picked->handle));
    EXPECT_FALSE(EditorSelection::isSelected(other->handle));
    // The nodes are still alive, so the handle stays good and the answer changes for one reason:
    // the manager that held the selection is gone.
    Singleton<GUIManager>::destroyInstance();
    EXPECT_FALSE(EditorSelection::isSelected(picked->handle));
    NodeManager::deleteAll();
}
