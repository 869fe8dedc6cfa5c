// Controls that keep a pointer to a control they do not own forget it when
// that control goes, by a plain delete as much as by DelayedDelete.
#include "WidgetsTestSupport.h"

#include "widgets/Controls/FinderTextBox.h"
#include "widgets/Controls/ListBox.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/Controls/RadioButtonController.h"
#include "widgets/Controls/Tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Widgets;

namespace {

class DeletionWatchersTest : public WidgetsTest::CanvasFixture {};

} // namespace

// Each case makes a watcher of a control, deletes that control with a plain
// delete and then uses the watcher as its owner would.
TEST_F(DeletionWatchersTest, AWatcherForgetsAControlDeletedWithAPlainDelete)
{
    struct Case {
        const char* name;
        // Makes the watcher and returns the watched control.
        std::function<Controls::Base*(Controls::Canvas*)> watch;
        // The watcher holds nothing of the deleted control; may use it.
        std::function<void()> check;
    };
    Controls::PopUpWindow* popUp = nullptr;
    Controls::ListBox* list = nullptr;
    Controls::TreeControl* tree = nullptr;
    Controls::RadioButtonController* group = nullptr;
    Controls::FinderTextBox* finder = nullptr;
    const std::vector<Case> cases = {
        {"pop-up's target",
         [&](Controls::Canvas* c) {
             auto* target = new Controls::Base(c);
             popUp = new Controls::PopUpWindow(c);
             popUp->SetDeleteOnClose(true);
             popUp->SetTarget(target, Pos::Left);
             return target;
         },
         [&] {
             EXPECT_EQ(popUp->GetTarget(), nullptr);
             EXPECT_TRUE(popUp->IsDeleted()) << "it goes with its target";
         }},
        {"list's selection",
         [&](Controls::Canvas* c) {
             list = new Controls::ListBox(c);
             list->AddItem("one");
             Controls::Layout::TableRow* row = list->AddItem("two");
             list->SelectRow(row);
             return row;
         },
         [&] {
             EXPECT_EQ(list->GetSelectedRow(), nullptr);
             list->UnselectAll();
         }},
        {"tree's last selection",
         [&](Controls::Canvas* c) {
             tree = new Controls::TreeControl(c);
             Controls::TreeNode* node = tree->AddNode("node");
             node->SetSelected(true);
             EXPECT_EQ(tree->GetLastSelectedNode(), node);
             return node;
         },
         [&] { EXPECT_EQ(tree->GetLastSelectedNode(), nullptr); }},
        {"radio group's selection",
         [&](Controls::Canvas* c) {
             group = new Controls::RadioButtonController(c);
             group->AddOption("Alpha", "a");
             group->AddOption("Beta", "b");
             return group->GetSelected();
         },
         [&] {
             EXPECT_EQ(group->GetSelected(), nullptr);
             EXPECT_EQ(group->GetSelectedName(), "");
         }},
        {"finder's pop-up and the result list in it",
         [&](Controls::Canvas* c) {
             finder = new Controls::FinderTextBox(c);
             auto* results = new Controls::PopUpWindow(c);
             finder->resultPopUp = results;
             finder->resultList = new Controls::ListBox(results);
             return results;
         },
         [&] {
             EXPECT_EQ(finder->resultPopUp, nullptr);
             EXPECT_EQ(finder->resultList, nullptr);
             finder->OnEnter();
             finder->OnKeyEscape(true);
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Controls::Base* watched = c.watch(canvas);
        ASSERT_NE(watched, nullptr);
        delete watched;
        c.check();
        canvas->DoThink();
    }
}
