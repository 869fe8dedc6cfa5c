// The Inspector's stacked objects: their saved form and how it reads back,
// what a click on a row shows, removal, and the list kept across the
// editor's off and on through the user's options file.
#include "InspectorFixture.h"

#include "core/ConfigurationManager.h"
#include "core/NodeManager.h"
#include "ui/korred/toolkit/KorredSkin.h"
#include "ui/korred/browsers/UniversalStackBoxController.h"
#include "ui/korred/widget-extensions/Controls/StackBox.h"
#include "widgets/Controls/ImageButton.h"
#include "widgets/Controls/Table.h"

#include <fstream>
#include <sstream>

namespace KRN::Test {
namespace {

using Widgets::Controllers::UniversalStackBoxController;
using Widgets::Controls::StackableView;

// The tests stack items through the widget manager or set the saved list directly, then compare
// two views of the result: the rows on screen, read by rows(), and the prefixed names that
// GetStackedObjects returns.
class StackedObjectsTest : public InspectorTest {
protected:
    void SetUp() override
    {
        InspectorTest::SetUp();
        stack = widgets->stackBox();
        ASSERT_NE(stack, nullptr);
    }

    // What a row shows, held as plain values, so whole lists can be compared with one EXPECT_EQ
    // and stay valid after the views are gone.
    struct Row {
        std::string text;
        ItemType type;
        Widgets::Color color;
        bool operator==(const Row&) const = default;
    };
    // Rows already marked deleted stay among the table's children until they are cleaned up, so
    // they are skipped here; otherwise a removed row would still be counted before settle() runs.
    std::vector<StackableView*> views() const
    {
        std::vector<StackableView*> out;
        for (Widgets::Controls::Base* child : stack->GetStackBox()->GetTable()->GetChildren())
            if (auto* view = dynamic_cast<StackableView*>(child); view && !view->IsDeleted())
                out.push_back(view);
        return out;
    }
    std::vector<Row> rows() const
    {
        // The kind comes from the row's UserData, which must point to an ItemReference because the
        // cast is unchecked. The text and the colour are both taken from cell 0.
        std::vector<Row> out;
        for (StackableView* view : views())
            out.push_back({view->GetText(0), static_cast<const ItemReference*>(view->UserData)->first,
                           view->GetCell(0)->m_backgroundColor});
        return out;
    }
    static std::vector<Symbol> symbols(std::initializer_list<const char*> texts)
    {
        std::vector<Symbol> out;
        for (const char* text : texts)
            out.push_back(Symbolize(text));
        return out;
    }

    // Null until SetUp fetches it, and fetched again by the test that shuts the widgets down and
    // starts them anew.
    UniversalStackBoxController* stack = nullptr;
};

TEST_F(StackedObjectsTest, EveryKindSavesWithItsPrefixAndReadsBackAsTheSameRow)
{
    // The names carry the characters that the saved form and the paths use themselves: a '#' in
    // the material, and ':', parentheses and '/' in the property.
    const std::pair<ItemType, const char*> items[] = {
        {ItemType::Node, "level.tree.branch"},  {ItemType::Component, "level.tree:Path"},
        {ItemType::Material, "a#b"},            {ItemType::Template, "oak"},
        {ItemType::Property, "level.tree:Path(trunk)/points"},
    };
    for (const auto& [type, name] : items)
        widgets->stackItem({type, Symbolize(name)});
    const std::vector<Symbol> saved = stack->GetStackedObjects();
    // The saved form is the kind between two '#' followed by the unchanged name, so "a#b" becomes
    // "#MATERIAL#a#b" with nothing escaped.
    EXPECT_EQ(saved, symbols({"#NODE#level.tree.branch", "#COMPONENT#level.tree:Path", "#MATERIAL#a#b",
                              "#TEMPLATE#oak", "#PROPERTY#level.tree:Path(trunk)/points"}));
    const std::vector<Row> shown = {
        {"level.tree.branch", ItemType::Node, Widgets::Skin::KorredPink},
        {"level.tree:Path", ItemType::Component, Widgets::Skin::KorredBlue},
        {"a#b", ItemType::Material, Widgets::Skin::KorredRed},
        {"oak", ItemType::Template, Widgets::Skin::KorredGreen},
        {"level.tree:Path(trunk)/points", ItemType::Property, Widgets::Skin::KorredYellow},
    };
    EXPECT_EQ(rows(), shown);

    // Setting the list replaces the rows already there: five rows are expected afterwards, not
    // ten.
    stack->SetStackedObjects(saved);
    settle();
    EXPECT_EQ(rows(), shown);
    EXPECT_EQ(stack->GetStackedObjects(), saved);
}

TEST_F(StackedObjectsTest, AnEntryReadsBackOnlyByThePrefixItStartsWith)
{
    struct Case {
        const char* entry;
        std::vector<Row> rows;
    };
    // An entry without a prefix at its very start, with a prefix in lower case, or with no name
    // after the prefix gives no row. For "#NODE#x#TEMPLATE#y" only the leading prefix is taken
    // off, which leaves "x#TEMPLATE#y" as a node.
    const Case cases[] = {
        {"#NODE#level.tree.branch", {{"level.tree.branch", ItemType::Node, Widgets::Skin::KorredPink}}},
        {"#COMPONENT#level.tree:Path", {{"level.tree:Path", ItemType::Component, Widgets::Skin::KorredBlue}}},
        {"#MATERIAL#a#b", {{"a#b", ItemType::Material, Widgets::Skin::KorredRed}}},
        // A node named with a prefix of another kind inside it.
        {"#NODE#x#TEMPLATE#y", {{"x#TEMPLATE#y", ItemType::Node, Widgets::Skin::KorredPink}}},
        {"level.tree", {}},
        {"x#NODE#y", {}},
        {"#node#tree", {}},
        {"#TEMPLATE#", {}},
    };
    for (const Case& c : cases) {
        // No clearing is needed between cases, since each call replaces the rows of the one
        // before.
        stack->SetStackedObjects({Symbolize(c.entry)});
        settle();
        EXPECT_EQ(rows(), c.rows) << c.entry;
    }
}

TEST_F(StackedObjectsTest, TheSameTemplateTwiceMakesTwoRowsAndRemovingOneKeepsTheOther)
{
    widgets->stackItem({ItemType::Template, Symbolize("oak")});
    widgets->stackItem({ItemType::Template, Symbolize("oak")});
    ASSERT_EQ(views().size(), 2u);
    const int twoHigh = stack->GetStackBox()->Height();

    Widgets::Controls::ImageButton* remove = views()[0]->GetRemoveButton();
    ASSERT_NE(remove, nullptr);
    // The handler is called directly, without a pointer event. The saved list is read before
    // settle(), so it must already leave out the row that is still waiting to be deleted.
    remove->OnPress();
    EXPECT_EQ(stack->GetStackedObjects(), symbols({"#TEMPLATE#oak"}));
    settle();
    EXPECT_EQ(rows(), (std::vector<Row>{{"oak", ItemType::Template, Widgets::Skin::KorredGreen}}));
    // The height is compared only after settling, against the value taken while both rows were
    // there.
    EXPECT_LT(stack->GetStackBox()->Height(), twoHigh);
    // Kept at once: a refresh before the editor goes off shows the same.
    widgets->refresh();
    EXPECT_EQ(stack->GetStackedObjects(), symbols({"#TEMPLATE#oak"}));
}

TEST_F(StackedObjectsTest, ARowShowsItsThingAgainAndAGoneOneDoesNothing)
{
    Node* crate = boxAt("crate", V2f(0, 0));
    Node* other = boxAt("other", V2f(5, 0));
    widgets->stackItem({ItemType::Node, Symbolize("crate")});
    widgets->stackItem({ItemType::Component, Symbolize("crate:Sizer")});
    widgets->stackItem({ItemType::Material, Symbolize("bark")});
    // These pointers are used through the whole test, which works because no row is removed; the
    // last check counts all three again.
    const std::vector<StackableView*> rows = views();
    ASSERT_EQ(rows.size(), 3u);
    // Each click starts from the same state: "other" selected, no browse pending and an empty
    // inspector. Whatever differs afterwards was caused by the row.
    auto click = [&](StackableView* row) {
        selectOnly(other);
        inspector->m_BrowsePending = false;
        inspector->Clear();
        settle();
        // The pill's press.
        row->OnRowToSelect(row);
        settle();
    };

    click(rows[0]);
    EXPECT_EQ(selected(), std::vector<std::string>{"crate"});
    EXPECT_TRUE(inspector->m_BrowsePending);
    click(rows[1]);
    // A component row selects the node that owns the component, and the inspector then lists just
    // "Sizer".
    EXPECT_EQ(selected(), std::vector<std::string>{"crate"});
    EXPECT_EQ(titles(), std::vector<std::string>{"Sizer"});
    EXPECT_FALSE(inspector->m_BrowsePending) << "the component view stays";
    click(rows[2]);
    // A material has no node to select, so "other" stays selected and only the inspector changes.
    EXPECT_EQ(selected(), std::vector<std::string>{"other"});
    EXPECT_EQ(titles(), std::vector<std::string>{"bark"});

    // This takes away the targets of two rows, the node "crate" and its Sizer, while the rows
    // still hold their names.
    NodeManager::destroy(crate, false);
    for (StackableView* row : {rows[0], rows[1]}) {
        click(row);
        // "other" was selected by click() itself, so finding it here means the row changed
        // nothing.
        EXPECT_EQ(selected(), std::vector<std::string>{"other"});
        EXPECT_TRUE(titles().empty());
        EXPECT_FALSE(inspector->m_BrowsePending);
    }
    EXPECT_EQ(views().size(), 3u) << "rows of gone things stay";
}

TEST_F(StackedObjectsTest, TheStackSurvivesTheEditorOffAndOnThroughTheOptionsFile)
{
    ConfigurationManager* config = the<ConfigurationManager>();
    config->init();
    const std::string options = ConfigurationManager::userConfigPath();
    widgets->stackItem({ItemType::Node, Symbolize("level.tree.branch")});
    widgets->stackItem({ItemType::Material, Symbolize("a#b")});
    // A refresh before the editor goes off keeps what was stacked since.
    widgets->refresh();
    ASSERT_EQ(views().size(), 2u);

    // Going off writes the options, so the file can be read right after this call.
    gui.setActive(false);
    std::ifstream file(options);
    std::stringstream text;
    text << file.rdbuf();
    const size_t node = text.str().find("#NODE#level.tree.branch");
    const size_t material = text.str().find("#MATERIAL#a#b");
    // Both positions must be real before they are compared: a missing material would give npos,
    // the largest value, and pass the order check below.
    ASSERT_NE(node, std::string::npos) << text.str();
    ASSERT_NE(material, std::string::npos) << text.str();
    // The file keeps the order of stacking, node first and material second.
    EXPECT_LT(node, material) << text.str();

    // The program again: the options read anew, a new GUI.
    config->clear(false);
    // The values in memory were cleared first, so what returns after this load comes from the
    // file.
    config->loadUserConfig();
    widgets->shutdown();
    widgets->init();
    // The old pointer belonged to the widgets that were shut down, so it has to be fetched again
    // before views() uses it.
    stack = widgets->stackBox();
    // init() alone restores no rows; they appear with the activation that follows.
    EXPECT_TRUE(views().empty());
    gui.setActive(true);
    EXPECT_EQ(rows(), (std::vector<Row>{{"level.tree.branch", ItemType::Node, Widgets::Skin::KorredPink},
                                        {"a#b", ItemType::Material, Widgets::Skin::KorredRed}}));
}

TEST_F(StackedObjectsTest, TheEditorsStackedObjectsEntryOutlivesALevelUnload)
{
    ConfigurationManager* config = the<ConfigurationManager>();
    config->init();
    // Typed into the Settings row: names no level has made yet.
    const std::string typed = "#NODE#unloadOnly.first,#TEMPLATE#unloadOnlyCrate";
    config->setValue("stackedObjects", typed, "editor");
    ConfigurationManager::Entry* entry = config->getEntry("stackedObjects", "editor");
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(config->getValue<std::string>(entry), typed);

    the<SceneManager>()->unloadCurrentScene();
    // The next level's names take the room the unloaded level's had.
    for (int i = 0; i < 64; ++i)
        Symbolize(("#NODE#nextLevel.node" + std::to_string(i) + ",#TEMPLATE#nextLevelCrate").c_str());
    // The entry is looked up again instead of reusing the pointer from before the unload. The 64
    // names made above are 46 or 47 characters long against the 48 of the typed value, so they fit
    // where its text would have been if it had been released.
    entry = config->getEntry("stackedObjects", "editor");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(config->getValue<std::string>(entry), typed);
    // What an options save writes is read from names that are still interned.
    const std::vector<Symbol> kept = gui.stackedObjects();
    ASSERT_EQ(kept.size(), 2u);
    // A name may live in either of the two symbol tables; one found in neither would point to text
    // that is no longer kept.
    for (Symbol name : kept)
        EXPECT_TRUE(IsSymbol(name.c_str()) || IsFixedSymbol(name.c_str())) << name.c_str();

    // Claimed by the user again, it is saved whole.
    config->loadUserConfig();
    config->setValue("stackedObjects", config->getValue<std::string>(entry), "editor");
    ASSERT_TRUE(config->saveUserConfig());
    std::ifstream file(ConfigurationManager::userConfigPath());
    std::stringstream text;
    text << file.rdbuf();
    // The search is for the complete value, so a file with only one of the two entries fails.
    EXPECT_NE(text.str().find(typed), std::string::npos) << text.str();
}

} // namespace
} // namespace KRN::Test
