// The editor's "Debug" window: one coloured row per notice, shortened with the
// whole text as tooltip; a double click flies to the node a notice is about.
#include "GuiRootFixture.h"

#include "core/NodeManager.h"

#include <functional>
#include "ui/korred/root/NotificationController.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/ListBox.h"
#include "widgets/InputHandler.h"
#include "widgets/Controls/WindowControl.h"

namespace KRN::Test {
namespace {

using Widgets::Controllers::NotificationController;
using Widgets::Controls::Layout::TableRow;

// Tests drive the controller that the fixture's widgets own and read the outcome back from its
// live controls, so rows, colours and title are checked as the window holds them.
class NotificationTest : public GuiRootTest {
protected:
    void SetUp() override
    {
        GuiRootTest::SetUp();
        gui.setActive(true);
        notes = widgets->notifications();
        ASSERT_NE(notes, nullptr);
    }

    // Collects the rows depth first in child order and does not descend into a row once found.
    // Removed controls stay in the tree until the canvas runs its delayed deletes, so these are
    // flushed first; otherwise a list just emptied could still yield its old rows.
    std::vector<TableRow*> rows() const
    {
        std::vector<TableRow*> found;
        notes->list()->GetCanvas()->ProcessDelayedDeletes();
        std::function<void(Widgets::Controls::Base*)> walk = [&](Widgets::Controls::Base* control) {
            for (Widgets::Controls::Base* child : control->GetChildren()) {
                if (auto* row = dynamic_cast<TableRow*>(child))
                    found.push_back(row);
                else
                    walk(child);
            }
        };
        walk(notes->list());
        return found;
    }
    // Gives an empty string both for a row without a tooltip and for a tooltip that is not a
    // label, since the cast yields null in either case.
    static std::string toolTip(TableRow* row)
    {
        auto* label = dynamic_cast<Widgets::Controls::Label*>(row->GetToolTip());
        return label ? std::string(label->GetText()) : std::string();
    }
    static Widgets::Color background(TableRow* row) { return row->GetCell(0)->m_backgroundColor; }
    std::string title() const { return notes->window()->GetTitle()->GetText(); }
    // The payload travels as an untyped, non-const pointer, so a text sent this way needs a
    // writable char array rather than a string literal.
    void emit(const char* event, void* payload) { the<EventManager>()->getEvent(Symbolize(event))->emit(payload); }

    NotificationController* notes = nullptr;
};

// Compares all four channels exactly, so a row with the right tint but another opacity counts as
// different.
bool same(const Widgets::Color& a, const Widgets::Color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

} // namespace

TEST(NotificationShortening, PastSixtyCharactersTheMiddleGivesWay)
{
    const std::string sixty(60, 'x');
    std::string sixtyOne;
    // The letters run through the alphabet so that neighbours differ; with one repeated letter the
    // test could not tell which character was dropped.
    for (int i = 0; i < 61; ++i)
        sixtyOne += char('a' + i % 26);
    EXPECT_EQ(NotificationController::shorten(sixty), sixty);
    // Of 61 characters the first 30 and the last 30 stay and only index 30 goes. With the five
    // characters of the separator that makes 65, so a text just past the limit comes out longer
    // than it went in.
    EXPECT_EQ(NotificationController::shorten(sixtyOne), sixtyOne.substr(0, 30) + " ... " + sixtyOne.substr(31));
    EXPECT_EQ(NotificationController::shorten(sixtyOne).size(), 65u);
    EXPECT_EQ(NotificationController::shorten(""), "");
}

TEST_F(NotificationTest, EveryNoticeIsARowColouredByItsLevelAndTheNewestIsSelected)
{
    // The single b sits at index 30, the one place that shortening drops: the row must lack it and
    // the tooltip must still have it.
    const std::string longText = std::string(30, 'a') + "b" + std::string(30, 'c');
    // Hidden beforehand, so that the window can only be visible later because a notice showed it.
    notes->window()->SetHidden(true);
    gui.notify(WarnLevel::Note, longText.c_str());
    gui.notify(WarnLevel::Error, "broken");
    gui.notify(WarnLevel::Warning, "odd");

    EXPECT_FALSE(notes->window()->Hidden()) << "a notice shows the window";
    EXPECT_EQ(title(), "Warning") << "the title names the latest level";
    const std::vector<TableRow*> shown = rows();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(std::string(shown[0]->GetText(0)), std::string(30, 'a') + " ... " + std::string(30, 'c'));
    EXPECT_EQ(toolTip(shown[0]), longText);
    EXPECT_TRUE(same(background(shown[0]), Widgets::Color(0, 0, 0, 200)));
    EXPECT_TRUE(same(background(shown[1]), Widgets::Color(128, 16, 16, 200)));
    EXPECT_TRUE(same(background(shown[2]), Widgets::Color(32, 16, 16, 200)));
    EXPECT_EQ(notes->list()->GetSelectedRow(), shown[2]);
}

TEST_F(NotificationTest, ADoubleClickSelectsTheNodeOfItsNoticeAndFliesToItsRoot)
{
    // The arm lies at 5 0 inside the rig, so its own place would be 35 20. Expecting the camera at
    // 30 20 proves that it flies to the root and not to the selected node.
    Node* rig = root("<node name=\"rig\" position=\"30 20\"><node name=\"arm\" position=\"5 0\"/></node>");
    ASSERT_NE(rig, nullptr);
    Node* arm = NodeManager::getNode(Symbolize("rig.arm"));
    ASSERT_NE(arm, nullptr);
    Node* other = boxAt("other", V2f(-10.0f, 0.0f));
    // Another node is selected and the camera stands far away, so a row that does nothing can be
    // told from one that acts.
    gui.objectSelection().selectObject(other);
    gui.cameraController().setPosition(V2f(-50.0f, -50.0f));

    gui.notify(WarnLevel::Warning, "about nothing");
    gui.notify(WarnLevel::Warning, "about the arm", arm);
    std::vector<TableRow*> shown = rows();
    ASSERT_EQ(shown.size(), 2u);

    shown[0]->OnMouseDoubleClickLeft(2, 2);
    EXPECT_EQ(selected(), std::vector<std::string>{"other"}) << "a notice without a node does nothing";

    shown[1]->OnMouseDoubleClickLeft(2, 2);
    EXPECT_EQ(selected(), std::vector<std::string>{"rig.arm"});
    EXPECT_NEAR(gui.cameraController().camPosition().x, 30.0f, 0.01f);
    EXPECT_NEAR(gui.cameraController().camPosition().y, 20.0f, 0.01f);

    // The node dies while its notice stays: the row does nothing.
    gui.objectSelection().selectObject(other);
    // Destroying the rig takes the arm with it, while the row remains in the list and must cope
    // with a node that no longer exists.
    NodeManager::destroy(rig, false);
    shown[1]->OnMouseDoubleClickLeft(2, 2);
    EXPECT_EQ(selected(), std::vector<std::string>{"other"});
}

TEST_F(NotificationTest, DebugHidesTheWindowAndTheNextNoticeShowsIt)
{
    gui.notify(WarnLevel::Note, "first");
    ASSERT_FALSE(notes->window()->Hidden());
    Widgets::Controls::Canvas* canvas = widgets->canvas();
    // Both modifiers have to be down when the character arrives, and they are released afterwards
    // so that they do not stay pressed on the canvas.
    canvas->InputKey(Widgets::Key::Control, true);
    canvas->InputKey(Widgets::Key::Shift, true);
    canvas->InputCharacter('d');
    canvas->InputKey(Widgets::Key::Shift, false);
    canvas->InputKey(Widgets::Key::Control, false);
    EXPECT_TRUE(notes->window()->Hidden());
    gui.notify(WarnLevel::Note, "second");
    EXPECT_FALSE(notes->window()->Hidden());
}

TEST_F(NotificationTest, AnUnloadEmptiesTheListAndAnErrorEventAddsAnErrorRow)
{
    widgets->reset();
    gui.notify(WarnLevel::Note, "old level");
    emit("unloadLevel", nullptr);
    EXPECT_TRUE(rows().empty());

    char boom[] = "boom";
    emit("error", boom);
    emit("error", nullptr);
    const std::vector<TableRow*> shown = rows();
    ASSERT_EQ(shown.size(), 1u) << "a null payload adds no row";
    EXPECT_EQ(std::string(shown[0]->GetText(0)), "boom");
    EXPECT_TRUE(same(background(shown[0]), Widgets::Color(128, 16, 16, 200)));
    EXPECT_EQ(title(), "Error");
}

TEST_F(NotificationTest, AfterItsWindowIsDeletedNoticesAndTheDebugButtonTouchNothing)
{
    // The first call only queues the window; it is destroyed when the canvas processes its queue,
    // and from then on both accessors must give null.
    notes->window()->DelayedDelete();
    widgets->canvas()->ProcessDelayedDeletes();
    EXPECT_EQ(notes->window(), nullptr);
    EXPECT_EQ(notes->list(), nullptr);
    gui.notify(WarnLevel::Error, "nobody sees this");
    // There is nothing to assert on these two calls: they pass by returning although window and
    // list are gone.
    notes->toggle();
    notes->clear();
    EXPECT_EQ(gui.notifications().back().text, "nobody sees this") << "the manager still keeps it";
}

} // namespace KRN::Test
