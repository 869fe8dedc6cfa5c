// The finder box's results: which texts search, what the rows say and how
// they are coloured, what picking a row and its arrow do, and the search
// repeated against a new scene.
#include "InspectorFixture.h"

#include "core/NameDatabase.h"
#include "core/NodeManager.h"
#include "core/TemplateManager.h"
#include "ui/korred/toolkit/KorredSkin.h"
#include "ui/korred/browsers/PropertyFinderListBoxController.h"
#include "ui/korred/browsers/UniversalStackBoxController.h"
#include "ui/korred/widget-extensions/Controls/StackBox.h"
#include "widgets/Controls/FinderTextBox.h"
#include "widgets/Controls/ImageButton.h"
#include "widgets/Controls/ListBox.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/Controls/Table.h"

#include <set>

namespace KRN::Test {
namespace {

using Widgets::Controllers::PropertyFinderListBoxController;
using Widgets::Controls::Layout::TableRow;

// Gives the finder tests a small scene, a fixed list of materials and helpers that read the result
// rows or act on them as a user would. Searches start from the text box, so a test goes through
// the same path as typing does.
class FinderTest : public InspectorTest {
protected:
    void SetUp() override
    {
        InspectorTest::SetUp();
        finder = widgets->finder();
        ASSERT_NE(finder, nullptr);
        box = dynamic_cast<Widgets::Controls::FinderTextBox*>(widgets->finderBox());
        ASSERT_NE(box, nullptr);
        // Materials come from their manager: here a fixed list.
        oldMaterials = NameDatabase::setMaterialNameSource(
            [](std::vector<Symbol>& out) { out.push_back(Symbolize("treeBark")); });
    }
    void TearDown() override
    {
        // The material source is set through a static function and would stay for the tests that
        // follow, so the former one is put back.
        NameDatabase::setMaterialNameSource(oldMaterials);
        InspectorTest::TearDown();
    }

    // A tree with a box, and its template.
    void plantTree()
    {
        TiXmlDocument templates;
        templates.Parse(R"(<root><node templateName="treeTpl"><Sizer size="1 1"/></node></root>)");
        // The tag "level" is what the template's title in the inspector ends with when its row is
        // picked.
        the<TemplateManager>()->parseScene(templates.RootElement()->FirstChildElement(), FixedSymbolize("level"));
        ASSERT_NE(boxAt("tree", V2f(0, 0)), nullptr);
    }
    // The user types the whole text into the box.
    void type(const std::string& text)
    {
        // The index follows the scene as a level load leaves it.
        NameDatabase::clear();
        // Setting the text this way notifies the finder and so starts the search, unlike the call
        // with false in the focus test.
        box->SetText(text);
    }
    // The result rows in the order of the list. Children that are not rows are skipped, and so are
    // rows already marked as deleted, which can still hang in the table after a new search.
    std::vector<TableRow*> rows() const
    {
        std::vector<TableRow*> out;
        for (Widgets::Controls::Base* child : finder->GetList()->GetTable()->GetChildren())
            if (auto* row = dynamic_cast<TableRow*>(child); row && !row->IsDeleted())
                out.push_back(row);
        return out;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (TableRow* row : rows())
            out.push_back(row->GetName());
        return out;
    }
    // The kinds found, each once however many rows have it. A row's UserData points to an
    // ItemReference whose first part is the kind and whose second is the name.
    std::set<ItemType> kinds() const
    {
        std::set<ItemType> out;
        for (TableRow* row : rows())
            out.insert(static_cast<const ItemReference*>(row->UserData)->first);
        return out;
    }
    // Looks for the full name and not for the label, which may be shortened. Gives null when no
    // row has it.
    TableRow* rowNamed(const std::string& name) const
    {
        for (TableRow* row : rows())
            if (row->GetName() == name)
                return row;
        return nullptr;
    }
    // The arrow is a child of the row's second cell. Gives null if the cell or the button is
    // missing, which the label test checks before using it.
    static Widgets::Controls::ImageButton* arrowOf(TableRow* row)
    {
        Widgets::Controls::Label* cell = row->GetCell(1);
        for (Widgets::Controls::Base* child : cell ? cell->GetChildren() : Widgets::Controls::Base::List())
            if (auto* arrow = dynamic_cast<Widgets::Controls::ImageButton*>(child))
                return arrow;
        return nullptr;
    }
    bool popUpShown() const { return !finder->GetPopUp()->Hidden(); }
    // A click on the row, as the list delivers it.
    void pick(const std::string& name)
    {
        TableRow* row = rowNamed(name);
        // A failed assertion here leaves only pick(), so the calling test runs on and reports its
        // own checks too.
        ASSERT_NE(row, nullptr) << name;
        row->OnMouseClickLeft(4, 4, true);
        settle();
    }

    // Both controls belong to the GUI and are only borrowed here; SetUp fetches them anew for each
    // test.
    PropertyFinderListBoxController* finder = nullptr;
    Widgets::Controls::FinderTextBox* box = nullptr;
    NameDatabase::MaterialNameSource oldMaterials;
};

TEST_F(FinderTest, FourCharactersSearchAndShorterTextsOnlyClearTheList)
{
    plantTree();
    // The untouched box holds a hint of four characters, long enough for a search, yet it must not
    // count as one.
    EXPECT_EQ(box->GetText(), "Find");
    type("tre");
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(popUpShown());
    EXPECT_EQ(finder->LastSearch(), "");

    type("tree");
    // The exact name comes first, then the longer matches, the shorter of them ahead.
    EXPECT_EQ(names(), (std::vector<std::string>{"tree", "treeTpl", "treeBark"}));
    EXPECT_TRUE(popUpShown());
    EXPECT_EQ(finder->LastSearch(), "tree");

    // Back to three characters: no rows, the pop-up as it was, the last
    // search kept for the next refresh.
    type("tre");
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(popUpShown());
    EXPECT_EQ(finder->LastSearch(), "tree");

    // A search without hits hides the pop-up and says nothing.
    type("quux");
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(popUpShown());
}

// Compares label, colour, arrow and stored reference for a node, a template, a material and a node
// whose name is too long for the list.
TEST_F(FinderTest, RowsSayTheirKindInTheirLabelAndColourAndCarryTheFullName)
{
    plantTree();
    const std::string longName = "treehouse_of_the_oldest_oak_in_the_meadow";
    // The expected label below cuts the name by this length, so a changed name has to fail here
    // first.
    ASSERT_EQ(longName.size(), 41u);
    ASSERT_NE(boxAt(longName.c_str(), V2f(3, 0)), nullptr);
    type("tree");

    struct Expected {
        const char* name;
        std::string label;
        Widgets::Color color;
    };
    // The long name becomes "[N] treehouse_of_the ... st_oak_in_the_meadow": its first 16 and its
    // last 20 characters.
    const Expected expected[] = {
        {"tree", "[N] tree", Widgets::Skin::KorredPink},
        {"treeTpl", "[T] treeTpl", Widgets::Skin::KorredGreen},
        {"treeBark", "[M] treeBark", Widgets::Skin::KorredRed},
        {longName.c_str(), "[N] " + longName.substr(0, 16) + " ... " + longName.substr(41 - 20),
         Widgets::Skin::KorredPink},
    };
    for (const Expected& e : expected) {
        TableRow* row = rowNamed(e.name);
        ASSERT_NE(row, nullptr) << e.name;
        EXPECT_EQ(row->GetText(0), e.label) << e.name;
        EXPECT_EQ(row->GetCell(0)->m_backgroundColor, e.color) << e.name;
        Widgets::Controls::ImageButton* arrow = arrowOf(row);
        ASSERT_NE(arrow, nullptr) << e.name;
        EXPECT_EQ(arrow->GetIcon(), 4);
        // The reference behind the row keeps the whole name even where the label is shortened, so
        // picking the row can still find its object.
        EXPECT_EQ(static_cast<const ItemReference*>(row->UserData)->second, Symbolize(e.name));
    }
}

TEST_F(FinderTest, LabelsOverFortyCharactersKeepTheirTwoEnds)
{
    struct Case {
        std::string name;
        std::string label;
    };
    // With the four characters of "[C] " this makes exactly 40, the longest label that is kept
    // whole.
    const std::string name36(36, 'a');
    // One character more makes 41 with the prefix. The cut drops just the 17th b, and with " ... "
    // in its place the label even grows to 45 characters.
    const std::string name37 = std::string(17, 'b') + std::string(20, 'c');
    const Case cases[] = {
        {"oak", "[C] oak"},
        // 40 characters with the prefix: kept whole.
        {name36, "[C] " + name36},
        {name37, "[C] " + std::string(16, 'b') + " ... " + std::string(20, 'c')},
    };
    // Label() is static and is called directly, so no scene or search is needed.
    for (const Case& c : cases)
        EXPECT_EQ(PropertyFinderListBoxController::Label(c.name.c_str(), ItemType::Component), c.label) << c.name;
}

TEST_F(FinderTest, FortyMatchesShowTheThirtyFiveBest)
{
    // No material to share a rank with.
    NameDatabase::setMaterialNameSource({});
    // The longer the name, the worse its rank.
    for (int i = 40; i >= 1; --i)
        ASSERT_NE(boxAt(("tree" + std::string(size_t(i), 'x')).c_str(), V2f(float(i), 0)), nullptr);
    type("tree");
    std::vector<std::string> best;
    // One x up to 35 of them in rising order; the five longest names, with 36 to 40, are the ones
    // cut off.
    for (int i = 1; i <= 35; ++i)
        best.push_back("tree" + std::string(size_t(i), 'x'));
    EXPECT_EQ(names(), best);
}

// A search text and the exact set of kinds its rows may have.
struct PatternCase {
    const char* pattern;
    std::set<ItemType> kinds;
};

class FinderPatterns : public FinderTest, public ::testing::WithParamInterface<PatternCase> {};

// No node, material or template name here holds ":" or "/".
TEST_P(FinderPatterns, SeparatorsAndTheStarChooseTheKinds)
{
    plantTree();
    type(GetParam().pattern);
    // Checked apart from the kinds, so a pattern that finds nothing is reported as such.
    EXPECT_FALSE(rows().empty()) << GetParam().pattern;
    EXPECT_EQ(kinds(), GetParam().kinds) << GetParam().pattern;
}

// A plain text finds nodes, materials and templates. A leading star keeps only templates, a colon
// asks for components, and a slash asks for properties, also when a component stands before it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FinderPatterns,
    ::testing::Values(PatternCase{"tree", {ItemType::Material, ItemType::Node, ItemType::Template}},
                      PatternCase{"*tree", {ItemType::Template}},
                      PatternCase{"tree:siz", {ItemType::Component}},
                      PatternCase{"tree/pos", {ItemType::Property}},
                      PatternCase{"tree:siz/size", {ItemType::Property}}));

TEST_F(FinderTest, FocusingTheBoxShowsTheLastResultsOnlyForASearchText)
{
    plantTree();
    type("tree");
    ASSERT_EQ(rows().size(), 3u);
    // Keeps the row pointers themselves, so the later comparison is about the same row objects and
    // not just equal names.
    const std::vector<TableRow*> before = rows();
    struct Case {
        const char* text;
        bool shows;
    };
    for (const Case c : {Case{"Find", false}, Case{"filter", false}, Case{"", false}, Case{"tree", true}}) {
        finder->SetHidden(true);
        // With false the text changes without notifying the finder, so only the focus can have an
        // effect.
        box->SetText(c.text, false);
        // Focusing a box that already has the focus may do nothing, so the focus is taken away
        // before each case.
        Widgets::KeyboardFocus = nullptr;
        box->Focus();
        EXPECT_EQ(popUpShown(), c.shows) << c.text;
        EXPECT_EQ(rows(), before) << "no new search: " << c.text;
    }
}

TEST_F(FinderTest, PickingARowShowsItsThingByKind)
{
    plantTree();
    // Selected before each pick, so a kind that leaves the selection alone can be told from one
    // that changes it.
    Node* other = boxAt("other", V2f(5, 0));
    struct Case {
        const char* text;
        const char* row;
        std::vector<std::string> selection;
        std::vector<std::string> inspector;
    };
    // Picking a node or a component selects the node it belongs to. A material, a template or a
    // property leaves the other box selected and opens in the inspector.
    const Case cases[] = {
        {"tree", "tree", {"tree"}, {}},
        {"tree:siz", "tree:Sizer", {"tree"}, {"Sizer"}},
        {"tree", "treeBark", {"other"}, {"treeBark"}},
        {"tree", "treeTpl", {"other"}, {"[T] \"treeTpl\", level"}},
        {"tree/pos", "tree/position", {"other"}, {"tree/position"}},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the titles compared below come from this pick alone.
        inspector->Clear();
        settle();
        selectOnly(other);
        // Set back after the selection is prepared, so that the check at the end sees only what
        // the pick has asked for.
        inspector->m_BrowsePending = false;
        type(c.text);
        pick(c.row);
        EXPECT_EQ(selected(), c.selection) << c.row;
        EXPECT_EQ(titles(), c.inspector) << c.row;
        // A node shows at the inspector's next refresh; a component stays.
        EXPECT_EQ(inspector->m_BrowsePending, std::string(c.row) == "tree") << c.row;
    }
}

TEST_F(FinderTest, AnArrowStacksARowOfTheSameKindAndColour)
{
    plantTree();
    type("tree");
    // Pressed in another order than the list shows, so the stack must follow the presses and not
    // the rows.
    for (const char* name : {"treeTpl", "tree"})
        arrowOf(rowNamed(name))->OnPress();
    // A stacked entry is named by its kind and its full name, which keeps a node and a template of
    // the same name apart.
    EXPECT_EQ(widgets->stackBox()->GetStackedObjects(),
              (std::vector<Symbol>{Symbolize("#TEMPLATE#treeTpl"), Symbolize("#NODE#tree")}));
    // The colours are read from the first cell of each stacked row and must match those of the
    // rows in the finder, in the same order.
    std::vector<Widgets::Color> colors;
    for (Widgets::Controls::Base* child : widgets->stackBox()->GetStackBox()->GetTable()->GetChildren())
        colors.push_back(static_cast<TableRow*>(child)->GetCell(0)->m_backgroundColor);
    EXPECT_EQ(colors, (std::vector<Widgets::Color>{Widgets::Skin::KorredGreen, Widgets::Skin::KorredPink}));
    EXPECT_TRUE(selected().empty()) << "the arrow picks nothing";
}

TEST_F(FinderTest, TheGuiRefreshAfterALevelLoadSearchesTheNewScene)
{
    plantTree();
    type("tree");
    ASSERT_EQ(names(), (std::vector<std::string>{"tree", "treeTpl", "treeBark"}));
    // The old level's tree goes, the new one has a tree house.
    NodeManager::destroy(NodeManager::getNode(Symbolize("tree")), false);
    ASSERT_NE(boxAt("treeHouse", V2f(2, 0)), nullptr);
    // The index still knows the destroyed tree and not the new house; cleared, it is built from
    // the new scene by the next search.
    NameDatabase::clear();
    gui.reset();
    // The search is repeated without any typing: the destroyed node is gone, the new one is found,
    // and the template and the material remain.
    EXPECT_EQ(names(), (std::vector<std::string>{"treeTpl", "treeBark", "treeHouse"}));
    EXPECT_EQ(box->GetText(), "tree");
}

TEST_F(FinderTest, ReturnInTheBoxTakesTheFirstRowOnceOneIsSelected)
{
    plantTree();
    Node* tree = NodeManager::getNode(Symbolize("tree"));
    type("tree");
    // The down key in the box selects the first row, which Return needs before it can take one.
    box->OnKeyDown(true);
    ASSERT_NE(finder->GetList()->GetSelectedRow(), nullptr);
    EXPECT_EQ(finder->GetSelectedRowText(), "tree");
    // Emptied first, so the tree can only be selected through the Return that follows.
    gui.clearSelection();
    box->OnEnter();
    EXPECT_EQ(gui.objectSelection().firstObject(), tree);
    EXPECT_FALSE(popUpShown());
    // Taking the row also ends its selection in the list, so no chosen row is left for the next
    // Return.
    EXPECT_EQ(finder->GetSelectedRowText(), "");
}

} // namespace
} // namespace KRN::Test
