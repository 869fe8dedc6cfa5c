// The finderYard's case on its yard level ("yard_finderYard"): the toolbar's
// Find box by the window's events. "yardTree" lists the two trees as pink
// node rows and the yard's template as a green template row; a click on a
// node row selects it, its arrow stacks it in the Inspector, and the stack
// comes back through the options file after the editor goes off and on.
// Then the meadow's mills through the finder, nothing drawn.
#include "games/Tarnvale/yards/EditorYardLevel.h"

#include "core/ConfigurationManager.h"
#include "core/NameDatabase.h"
#include "ui/korred/toolkit/KorredSkin.h"
#include "ui/korred/browsers/PropertyFinderListBoxController.h"
#include "ui/korred/inspector/rows/PropertyNodeBaseController.h"
#include "ui/korred/browsers/UniversalStackBoxController.h"
#include "ui/korred/widget-extensions/Controls/StackBox.h"
#include "widgets/Controls/ImageButton.h"
#include "widgets/Controls/ListBox.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/Controls/Table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Wide enough for the toolbar to leave the Find box room.
constexpr int FinderWide = 1280;
constexpr int FinderHigh = 720;

using Widgets::Controls::Layout::TableRow;

class FinderYard : public EditorYardLevel {
protected:
    FinderYard() : EditorYardLevel(FinderWide, FinderHigh) {}

    static std::vector<TableRow*> finderRows()
    {
        std::vector<TableRow*> out;
        for (Widgets::Controls::Base* child : the<WidgetManager>()->finder()->GetList()->GetTable()->GetChildren())
            if (auto* row = dynamic_cast<TableRow*>(child); row && !row->IsDeleted())
                out.push_back(row);
        return out;
    }
    static ItemType kindOf(TableRow* row) { return static_cast<const ItemReference*>(row->UserData)->first; }
    static TableRow* finderRow(const std::string& name)
    {
        for (TableRow* row : finderRows())
            if (row->GetName() == name)
                return row;
        return nullptr;
    }
    static Widgets::Controls::ImageButton* arrowOf(TableRow* row)
    {
        Widgets::Controls::Label* cell = row->GetCell(1);
        for (Widgets::Controls::Base* child : cell ? cell->GetChildren() : Widgets::Controls::Base::List())
            if (auto* arrow = dynamic_cast<Widgets::Controls::ImageButton*>(child))
                return arrow;
        return nullptr;
    }
    static std::vector<Widgets::Controls::StackableView*> stackRows()
    {
        std::vector<Widgets::Controls::StackableView*> out;
        for (Widgets::Controls::Base* child :
             the<WidgetManager>()->stackBox()->GetStackBox()->GetTable()->GetChildren())
            if (auto* view = dynamic_cast<Widgets::Controls::StackableView*>(child); view && !view->IsDeleted())
                out.push_back(view);
        return out;
    }
    // The colour most of a row's blank right part shows, read from the window.
    static Widgets::Color shownColour(TableRow* row)
    {
        const Widgets::Point at = row->LocalPosToCanvas(Widgets::Point(row->Width() - 40, row->Height() / 2));
        unsigned char p[4] = {};
        glReadPixels(at.x, FinderHigh - 1 - at.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return Widgets::Color(p[0], p[1], p[2], 255);
    }
    static bool near(const Widgets::Color& a, const Widgets::Color& b)
    {
        return std::abs(int(a.r) - int(b.r)) <= 12 && std::abs(int(a.g) - int(b.g)) <= 12 &&
               std::abs(int(a.b) - int(b.b)) <= 12;
    }
    // The node is the one selected, alone.
    static bool selectedAlone(GUIManager* gui, Node* node)
    {
        return gui->objectSelection().items().size() == 1 && gui->objectSelection().firstObject() == node;
    }
};

} // namespace

TEST_F(FinderYard, TypedTreesListInTheirColoursAndAPickedStackedTreeComesBackAfterTheEditorOffAndOn)
{
    loadYard("finderYard");
    Node* tree = NodeManager::getNode(Symbolize("yardTree"));
    ASSERT_NE(tree, nullptr);
    ConfigurationManager* config = the<ConfigurationManager>();
    config->init();
    const std::string options = ConfigurationManager::userConfigPath();
    ASSERT_FALSE(options.empty());
    // The case's options file goes with it unless the user had one.
    const bool hadOptions = std::ifstream(options).good();
    struct OptionsGo {
        std::string path;
        bool keep;
        ~OptionsGo()
        {
            if (!keep)
                std::remove(path.c_str());
        }
    } optionsGo{options, hadOptions};
    GUIManager* gui = editorOn();
    ASSERT_TRUE(gui->active());
    WidgetManager* widgets = the<WidgetManager>();
    ASSERT_TRUE(stackRows().empty());
    // The toolbar laid out.
    frame();
    clickOn(widgets->finderBox());
    ASSERT_TRUE(widgets->finderBox()->HasFocus());
    type("yardTree");
    frame();
    ASSERT_FALSE(widgets->finder()->GetPopUp()->Hidden());
    std::vector<std::pair<std::string, ItemType>> listed;
    for (TableRow* row : finderRows())
        listed.emplace_back(row->GetName(), kindOf(row));
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), std::pair<std::string, ItemType>{"yardTree", ItemType::Node}), 1);
    EXPECT_EQ(std::count(listed.begin(), listed.end(),
                         std::pair<std::string, ItemType>{"yardTreeHouse", ItemType::Node}),
              1);
    EXPECT_EQ(std::count(listed.begin(), listed.end(),
                         std::pair<std::string, ItemType>{"yardTreeTpl", ItemType::Template}),
              1);
    for (TableRow* row : finderRows()) {
        const Widgets::Color want =
            kindOf(row) == ItemType::Node ? Widgets::Skin::KorredPink : Widgets::Skin::KorredGreen;
        const Widgets::Color shown = shownColour(row);
        EXPECT_TRUE(near(shown, want)) << row->GetName() << ": " << int(shown.r) << " " << int(shown.g) << " "
                                       << int(shown.b);
    }

    TableRow* treeRow = finderRow("yardTree");
    ASSERT_NE(treeRow, nullptr);
    clickOn(treeRow);
    EXPECT_TRUE(selectedAlone(gui, tree));
    frame();
    Widgets::Controls::ImageButton* arrow = arrowOf(finderRow("yardTree"));
    ASSERT_NE(arrow, nullptr);
    clickOn(arrow);
    ASSERT_EQ(stackRows().size(), 1u);
    EXPECT_EQ(stackRows()[0]->GetText(0), "yardTree");

    // Off writes the options file; the stored value is dropped and read
    // back from it before the editor comes on again.
    key(Key::E, true);
    ASSERT_FALSE(gui->active());
    config->clear(false);
    EXPECT_TRUE(config->getValue<std::vector<Symbol>>(config->getEntry("stack", "editor")).empty());
    config->loadUserConfig();
    gui->objectSelection().clear();
    key(Key::E, true);
    ASSERT_TRUE(gui->active());
    ASSERT_EQ(stackRows().size(), 1u);
    Widgets::Controls::StackableView* stacked = stackRows()[0];
    EXPECT_EQ(stacked->GetText(0), "yardTree");
    EXPECT_TRUE(gui->objectSelection().empty());
    frame();
    clickOn(stacked);
    EXPECT_TRUE(selectedAlone(gui, tree));
}

// In the meadow: "mill" lists its windmills as node rows and the mill
// templates as template rows; picking the mill nearest the level's middle
// selects it and its arrow stacks it. Nothing is drawn.
TEST_F(FinderYard, TheMeadowsMillsListAndTheMiddleMillIsPickedAndStacked)
{
    loadLevel("meadow");
    GUIManager* gui = editorOn();
    ASSERT_TRUE(gui->active());
    WidgetManager* widgets = the<WidgetManager>();
    Widgets::Controllers::PropertyFinderListBoxController* finder = widgets->finder();
    finder->Filter("mill", Widgets::Controllers::PropertyFinderListBoxController::MaxResults);
    ASSERT_FALSE(finder->GetPopUp()->Hidden());
    std::vector<std::string> nodes, templates;
    for (TableRow* row : finderRows())
        (kindOf(row) == ItemType::Node ? nodes : templates).push_back(row->GetName());
    for (const char* mill : {"meadow.westMill", "meadow.eastMill", "sailMill", "millPair.millA", "millPair.millB",
                             "tintMill"})
        EXPECT_NE(std::find(nodes.begin(), nodes.end(), mill), nodes.end()) << mill;
    EXPECT_NE(std::find(templates.begin(), templates.end(), "Windmill"), templates.end());

    // Of the windmills, the one nearest the level's middle across.
    TableRow* middle = nullptr;
    Node* middleMill = nullptr;
    for (const char* mill : {"meadow.westMill", "meadow.eastMill", "sailMill", "millPair.millA", "millPair.millB",
                             "tintMill"}) {
        Node* node = NodeManager::getNode(Symbolize(mill));
        ASSERT_NE(node, nullptr) << mill;
        if (!middleMill || std::fabs(node->worldPosition().x) < std::fabs(middleMill->worldPosition().x)) {
            middleMill = node;
            middle = finderRow(mill);
        }
    }
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(middle->GetName(), "millPair.millA");
    middle->OnMouseClickLeft(4, 4, true);
    EXPECT_TRUE(selectedAlone(gui, middleMill));
    arrowOf(middle)->OnPress();
    ASSERT_EQ(stackRows().size(), 1u);
    EXPECT_EQ(stackRows()[0]->GetText(0), "millPair.millA");
}
