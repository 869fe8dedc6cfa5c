// The Templates, Node and Layers pop-ups' lists.
#include "InspectorFixture.h"

#include "components/ai/Behaviour.h"
#include "componentsystem/ComponentClass.h"
#include "core/NodeManager.h"
#include "ui/korred/browsers/LayerListBoxController.h"
#include "ui/korred/browsers/NodeBrowserController.h"
#include "ui/korred/browsers/TemplateList.h"
#include "ui/korred/widget-extensions/Controls/StackBox.h"
#include "widgets/Controls/CachedTable.h"
#include "widgets/Controls/ImageButton.h"
#include "widgets/Controls/ListBox.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/Controls/TextBox.h"

#include <gtest/gtest.h>

namespace KRN::Test {

// Classes for the catalogue: a name with two patterns, an abstract one, one
// fitting nothing, a child and a grandchild of "Behaviour" without the
// patterns, and one that needs two others.
class FooSoundWind : public Component {
    KRN_COMPONENT(FooSoundWind, Component, 0)
public:
    struct Def : Component::Def {};
};
class BrowserAbstractSound : public Component {
    KRN_ABSTRACT_COMPONENT(BrowserAbstractSound, Component)
public:
    struct Def : Component::Def {};
};
class BrowserPlain : public Component {
    KRN_COMPONENT(BrowserPlain, Component, 0)
public:
    struct Def : Component::Def {};
};
class BrowserStep : public Behaviour {
    KRN_COMPONENT(BrowserStep, Behaviour, 0)
public:
    struct Def : Behaviour::Def {};
};
class BrowserDeepStep : public BrowserStep {
    KRN_COMPONENT(BrowserDeepStep, BrowserStep, 0)
public:
    struct Def : BrowserStep::Def {};
};
class BrowserNeedy : public Component {
    KRN_COMPONENT(BrowserNeedy, Component, 0)
public:
    struct Def : Component::Def {};
    // The two requirements serve two cases of one test: a node that already has BrowserPlain lacks
    // only FooSoundWind and gets one error, an empty node lacks both and gets two.
    static void declareProperties(ComponentProperties<BrowserNeedy>& p)
    {
        p.require("BrowserPlain");
        p.require("FooSoundWind");
    }
};

// The tests use these names both as XML tags in the nodes they load and as row texts in the
// browser's lists, so renaming a class means changing those strings too.
KRN_REGISTER_COMPONENT(FooSoundWind)
KRN_REGISTER_COMPONENT(BrowserAbstractSound)
KRN_REGISTER_COMPONENT(BrowserPlain)
KRN_REGISTER_COMPONENT(BrowserStep)
KRN_REGISTER_COMPONENT(BrowserDeepStep)
KRN_REGISTER_COMPONENT(BrowserNeedy)

namespace {

using Widgets::Controls::Layout::TableRow;

// Reads column 0 of the table's rows in child order, so the results can be compared for order as
// well as content. Children that are not rows fail the cast and are skipped, and so are rows
// marked deleted that are still among the children. The list must not be null.
std::vector<std::string> rowTexts(Widgets::Controls::ListBox* list)
{
    std::vector<std::string> out;
    for (Widgets::Controls::Base* child : list->GetTable()->GetChildren())
        if (auto* row = dynamic_cast<TableRow*>(child); row && !row->IsDeleted())
            out.push_back(row->GetText(0));
    return out;
}

// Finds the first live row whose column 0 is exactly the text, or null if there is none. It skips
// deleted rows as rowTexts does, so a test never acts on a row that a rebuild has replaced.
TableRow* rowOf(Widgets::Controls::ListBox* list, const std::string& text)
{
    for (Widgets::Controls::Base* child : list->GetTable()->GetChildren())
        if (auto* row = dynamic_cast<TableRow*>(child); row && !row->IsDeleted() && row->GetText(0) == text)
            return row;
    return nullptr;
}

// A null list counts as not listing the text, so a category can be asked for without a check of
// its own.
bool listed(Widgets::Controls::ListBox* list, const std::string& text) { return list && rowOf(list, text); }

// ---- Templates

class TemplateListTest : public InspectorTest {
protected:
    // The templates must sit inside a wrapping root element, because parsing starts at that
    // element's first child. The scope becomes the name of the group under which the list shows
    // them.
    void parse(const char* scope, const char* xml)
    {
        TiXmlDocument document;
        document.Parse(xml);
        the<TemplateManager>()->parseScene(document.RootElement()->FirstChildElement(), FixedSymbolize(scope));
    }
    Widgets::Controls::TemplateList* list = nullptr;
};

TEST_F(TemplateListTest, GroupsInByteOrderEachWithItsTemplatesInAPopUpShownOneAtATime)
{
    // "project" is parsed before "global", so the expected order, global first, cannot come from
    // the order of parsing.
    parse("project", R"(<root><node templateName="b"><Sizer size="1 1"/></node></root>)");
    parse("global", R"(<root><node templateName="a"><Sizer size="1 1"/></node></root>)");
    list = widgets->templateList();
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 3; ++i)
        widgets->refresh();
    settle();
    EXPECT_EQ(rowTexts(list), (std::vector<std::string>{"global", "project"}));
    EXPECT_EQ(rowTexts(list->groupList(Symbolize("global"))), std::vector<std::string>{"a"});
    EXPECT_EQ(rowTexts(list->groupList(Symbolize("project"))), std::vector<std::string>{"b"});
    // Three refreshes leave one pop-up per group on the canvas.
    int popUps = 0;
    // This count goes by identity: only the pop-ups the list currently returns for its two groups
    // can match.
    for (Widgets::Controls::Base* child : widgets->canvas()->GetChildren())
        if (dynamic_cast<Widgets::Controls::PopUpWindow*>(child) &&
            (child == list->groupPopUp(Symbolize("global")) || child == list->groupPopUp(Symbolize("project"))))
            ++popUps;
    EXPECT_EQ(popUps, 2);
    // The second count goes by title instead. A live pop-up left over from an earlier refresh
    // would no longer be the one groupPopUp returns, but it would still carry the group's title
    // and push this count above 2.
    int titled = 0;
    for (Widgets::Controls::Base* child : widgets->canvas()->GetChildren())
        if (auto* popUp = dynamic_cast<Widgets::Controls::PopUpWindow*>(child))
            titled += !popUp->IsDeleted() &&
                      (popUp->GetTitle()->GetText() == "global" || popUp->GetTitle()->GetText() == "project");
    EXPECT_EQ(titled, 2);

    TableRow* global = rowOf(list, "global");
    // Calling the event runs the row's handlers directly, with no mouse position or layout
    // involved.
    global->onRowSelected.Call(global);
    EXPECT_FALSE(list->groupPopUp(Symbolize("global"))->Hidden());
    // Selecting the second group has to hide the first group's pop-up as well as show its own.
    TableRow* project = rowOf(list, "project");
    project->onRowSelected.Call(project);
    EXPECT_TRUE(list->groupPopUp(Symbolize("global"))->Hidden());
    EXPECT_FALSE(list->groupPopUp(Symbolize("project"))->Hidden());
    EXPECT_EQ(list->GetSelectedRowText(), "project");
}

TEST_F(TemplateListTest, ATemplateRowPlacesANewSelectedNodeEachTimeAndARefusedOneChangesNothing)
{
    parse("level", R"(<root><node templateName="Lamp" layer="main"><Sizer size="1 1"/></node>
        <node templateName="Boulder" layer="main"><Box2dBody/></node></root>)");
    list = widgets->templateList();
    widgets->refresh();
    Widgets::Controls::ListBox* level = list->groupList(Symbolize("level"));
    ASSERT_NE(level, nullptr);
    // Counted after the templates are parsed, so only nodes placed by the row clicks below make a
    // difference.
    const size_t roots = NodeManager::orderedRootNodes().size();
    TableRow* lamp = rowOf(level, "Lamp");
    lamp->onRowSelected.Call(lamp);
    lamp->onRowSelected.Call(lamp);
    EXPECT_EQ(NodeManager::orderedRootNodes().size(), roots + 2) << "clicked twice, placed twice";
    // Two lamps were placed but one object is selected: each placing replaces the selection, and
    // the next check shows that the later lamp holds it.
    ASSERT_EQ(selected().size(), 1u);
    EXPECT_EQ(gui.objectSelection().firstObject(), NodeManager::orderedRootNodes().back());

    Node* house = boxAt("house", V2f(0, 0));
    ObjectSelection& selection = gui.objectSelection();
    // Isolation is set by hand with house as its root, so the Boulder would have to go under house
    // and not among the root nodes.
    selection.selectObject(house);
    selection.isolation = true;
    selection.isolationRoot = house->handle;
    // Taken after house is selected and isolated, so the comparison at the end shows that the
    // refused template left this selection as it was.
    const std::vector<std::string> before = selected();
    TableRow* boulder = rowOf(level, "Boulder");
    boulder->onRowSelected.Call(boulder);
    EXPECT_TRUE(house->children().empty()) << "a body under a plain node is refused";
    EXPECT_EQ(selected(), before);
}

// ---- Node and component browser

class NodeBrowserTest : public InspectorTest {
protected:
    // The base fixture has to be set up first, since the browser is fetched from its widgets. A
    // fatal assertion in SetUp keeps the test body from running, so the tests can use browser
    // without checking it.
    void SetUp() override
    {
        InspectorTest::SetUp();
        browser = widgets->nodeBrowser();
        ASSERT_NE(browser, nullptr);
    }
    Widgets::Controls::CachedListBox* category(const char* name) { return browser->categoryListOf(Symbolize(name)); }
    // Picks a class in the "All" list.
    void add(const char* className)
    {
        // The row text of the "All" list is the bare class name. If the row is missing, the
        // assertion leaves only this helper and the calling test goes on.
        TableRow* row = rowOf(category("All"), className);
        ASSERT_NE(row, nullptr) << className;
        row->onRowSelected.Call(row);
    }
    std::vector<std::string> stack()
    {
        // Settling first lets a test compare the rows straight after a change of selection or
        // components.
        settle();
        return rowTexts(browser->componentStack());
    }
    void remove(const std::string& text)
    {
        // The text is the whole row label, including a quoted instance name where there is one. A
        // cast of null gives null, so a missing row and a row of another type both stop at the
        // assertion. The removal is then fired through the row's own event.
        auto* row = dynamic_cast<Widgets::Controls::StackableView*>(rowOf(browser->componentStack(), text));
        ASSERT_NE(row, nullptr) << text;
        row->OnRowToRemove(row);
    }
    Widgets::Controllers::NodeBrowserController* browser = nullptr;
};

TEST_F(NodeBrowserTest, TheCatalogueSortsClassesByNameAndBaseWithTheRestBelowTheSeparators)
{
    struct Case {
        const char* className;
        std::vector<const char*> categories;
    };
    // The categories listed are the full expectation: the loop checks each class against all 16
    // names, so one that turns up in an extra category fails too. BrowserDeepStep reaches
    // "Behaviour" only through BrowserStep, which shows that the whole chain of bases counts.
    const Case cases[] = {
        {"FooSoundWind", {"Sound", "Wind"}},
        {"BrowserStep", {"AI", "Behaviour"}},
        {"BrowserDeepStep", {"AI", "Behaviour"}},
        {"Box2dBody", {"Box2D"}},
        {"BrowserPlain", {}},
        {"BrowserAbstractSound", {}},
    };
    const char* all[] = {"AI",     "Animation", "Behaviour", "Box2D",        "Debug", "Events",
                         "Navigation", "Particles", "Properties", "Rendering", "Sound", "Spatial",
                         "Time",   "Trigger",   "UniqueObject", "Wind"};
    for (const Case& c : cases)
        for (const char* name : all) {
            // The names are compared as std::string because comparing two const char pointers
            // would compare addresses, not text.
            const bool expected = std::find_if(c.categories.begin(), c.categories.end(), [&](const char* n) {
                                      return std::string(n) == name;
                                  }) != c.categories.end();
            EXPECT_EQ(listed(category(name), c.className), expected) << c.className << " in " << name;
        }
    EXPECT_TRUE(listed(category("All"), "BrowserPlain"));
    // An abstract class is kept out even of "All", where each class can be picked to be added.
    EXPECT_FALSE(listed(category("All"), "BrowserAbstractSound"));
    const std::vector<std::string> rows = rowTexts(browser->catalogue());
    const std::string separator = Widgets::Controllers::NodeBrowserController::Separator;
    // Guards the fixed indices below. The 16 categories take rows 0 to 15, then come a separator
    // at 16, "All" at 17 and a second separator at 18, so classes without a category start at 19.
    ASSERT_GE(rows.size(), 19u);
    EXPECT_EQ(rows[0], "AI");
    EXPECT_EQ(rows[16], separator);
    EXPECT_EQ(rows[17], "All");
    EXPECT_EQ(rows[18], separator);
    EXPECT_NE(std::find(rows.begin() + 19, rows.end(), "BrowserPlain"), rows.end()) << "below the last separator";
    // A class that fits a category is found in that category's list and gets no row of its own in
    // the catalogue.
    EXPECT_EQ(std::find(rows.begin(), rows.end(), "FooSoundWind"), rows.end());

    // The filter narrows "All" only.
    Widgets::Controls::TextBox* filter = browser->filterBox();
    ASSERT_NE(filter, nullptr);
    auto shown = [](Widgets::Controls::CachedListBox* list) {
        return list->GetCachedTable()->GetVisibleRows(0).size();
    };
    // Both counts are taken before the filter is set, as the measure for what it narrows and what
    // it leaves alone.
    const size_t everything = shown(category("All"));
    const size_t sounds = shown(category("Sound"));
    // The filter is typed in lower case and must still find FooSoundWind, so matching ignores
    // case.
    filter->SetText("foosoundwind", true);
    const std::vector<Widgets::Controls::Layout::CachedTable::Entry> left =
        category("All")->GetCachedTable()->GetVisibleRows(0);
    // The test asks only for fewer rows with FooSoundWind among them, so it does not depend on how
    // many classes are registered.
    EXPECT_LT(left.size(), everything);
    EXPECT_NE(std::find_if(left.begin(), left.end(),
                           [](const auto& e) { return e.second->GetText(0) == "FooSoundWind"; }),
              left.end());
    EXPECT_EQ(shown(category("Sound")), sounds);
}

TEST_F(NodeBrowserTest, TheStackListsComponentsByClassAndAnAddedOneReachesTheInspector)
{
    // The components are written in the reverse of the expected order, so the sorted stack cannot
    // simply be the order of loading. A named component shows its name in quotes after the class.
    Node* crate = root(R"(<node name="crate"><Sizer size="1 1"/><InspectorWeight name="heavy"/>
        <FooSoundWind/></node>)");
    selectOnly(crate);
    EXPECT_EQ(stack(), (std::vector<std::string>{"FooSoundWind", "InspectorWeight \"heavy\"", "Sizer"}));
    // The inspector takes in the selection before anything is added, so the titles checked later
    // show an update and not a first build.
    inspector->Update();

    add("BrowserPlain");
    ASSERT_EQ(crate->components().size(), 4u);
    EXPECT_EQ(stack(),
              (std::vector<std::string>{"BrowserPlain", "FooSoundWind", "InspectorWeight \"heavy\"", "Sizer"}));
    inspector->Update();
    settle();
    // The new component sorts first by class name, so it must head the titles although it was
    // added last.
    EXPECT_EQ(titles(sections().at(0)).front(), "BrowserPlain");

    remove("FooSoundWind");
    EXPECT_EQ(crate->components().size(), 3u);
    EXPECT_EQ(stack(), (std::vector<std::string>{"BrowserPlain", "InspectorWeight \"heavy\"", "Sizer"}));
    // The removal has already raised the inspector's flag here; the new titles are read after the
    // next Update and a settle.
    EXPECT_TRUE(inspector->m_BrowsePending);
    inspector->Update();
    settle();
    EXPECT_EQ(titles(sections().at(0)),
              (std::vector<std::string>{"BrowserPlain", "InspectorWeight \"heavy\"", "Sizer"}));
}

TEST_F(NodeBrowserTest, AClassMissingItsRequirementsPostsOneErrorPerMissingClassAndAddsNothing)
{
    Node* crate = root(R"(<node name="crate"><BrowserPlain/></node>)");
    selectOnly(crate);
    // The mark goes up by one for each notice posted, so differences from this value count the
    // errors.
    const size_t notices = gui.noticeMark();
    add("BrowserNeedy");
    EXPECT_EQ(crate->components().size(), 1u);
    // Fatal on purpose: the next two checks read the last notification, which has to exist.
    ASSERT_EQ(gui.noticeMark(), notices + 1);
    EXPECT_EQ(gui.notifications().back().level, WarnLevel::Error);
    EXPECT_EQ(gui.notifications().back().text,
              "'BrowserNeedy' depends on component 'FooSoundWind', add that one first!");
    // Removing BrowserPlain leaves the node empty, so now both requirements are missing. The total
    // is 3 past the start: one error from the first attempt and two from this one.
    crate->removeComponent(crate->components().front(), true);
    add("BrowserNeedy");
    EXPECT_EQ(gui.noticeMark(), notices + 3) << "one per missing class";
    EXPECT_TRUE(crate->components().empty());
}

TEST_F(NodeBrowserTest, AddNodePlacesANewNodeOnMainOrInTheIsolationRootAndSelectsIt)
{
    browser->addNodeButton()->OnPress();
    Node* first = gui.objectSelection().firstObject();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first->fullName().c_str()), "NewNode");
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(first->effectiveLayer(), Layer::Main);
    // The layer is checked in the saved definition as well as on the live node, since the two are
    // held separately.
    EXPECT_EQ(first->savedDef()->layer, Layer::Main);
    EXPECT_EQ(NodeManager::orderedRootNodes().back(), first);
    browser->addNodeButton()->OnPress();
    // The first node still holds the name "NewNode", so the second gets a numbered suffix.
    EXPECT_EQ(std::string(gui.objectSelection().firstObject()->fullName().c_str()), "NewNode_001");

    Node* front = boxAt("front", V2f(0, 0), "front01");
    ObjectSelection& selection = gui.objectSelection();
    // From here a new node goes under the isolation root and takes its layer from there: front was
    // placed on "front01", and the child is expected on value 24 instead of main.
    selection.isolation = true;
    selection.isolationRoot = front->handle;
    browser->addNodeButton()->OnPress();
    Node* child = gui.objectSelection().firstObject();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent(), front);
    EXPECT_EQ(child->effectiveLayer(), Layer::Value(24));
}

TEST_F(NodeBrowserTest, ANodeOrComponentGoneWhileListedIsNeitherAddedToNorRemovedFrom)
{
    Node* crate = root(R"(<node name="crate"><BrowserPlain/><FooSoundWind/></node>)");
    Node* other = root(R"(<node name="other"><BrowserPlain/></node>)");
    selectOnly(crate);
    ASSERT_EQ(stack().size(), 2u);
    // The node goes while its rows are still listed. Nothing may settle before the next two calls,
    // because remove() needs to find the old row.
    NodeManager::destroy(crate, false);
    add("FooSoundWind");
    remove("BrowserPlain");
    // The other node is the one that could wrongly receive the component or lose its own, so its
    // count must stay at 1.
    EXPECT_EQ(other->components().size(), 1u);
    EXPECT_EQ(browser->browsedNode(), nullptr);

    selectOnly(other);
    ASSERT_EQ(stack(), std::vector<std::string>{"BrowserPlain"});
    // This time the node stays and only the component goes, taken off directly on the node, so the
    // row fired next stands for something that no longer exists.
    other->removeComponent(other->components().front(), true);
    remove("BrowserPlain");
    EXPECT_TRUE(other->components().empty());
    EXPECT_TRUE(stack().empty()) << "rebuilt from the selection";
}

// ---- Layers

class LayerListTest : public InspectorTest {
protected:
    void SetUp() override
    {
        InspectorTest::SetUp();
        // The layer arrays are shared by the whole program, so the visibility is copied before it
        // is overwritten and put back in TearDown.
        savedVisible = Layer::visible;
        Layer::visible.fill(1);
        Layer::locked.fill(0);
        // A few locked layers make it possible to tell a list that has read the layer state from
        // one that has not.
        for (unsigned l : {0u, 39u, 40u, 41u})
            Layer::locked[l] = 1;
        list = std::make_unique<Widgets::Controllers::LayerListBoxController>(widgets->canvas());
    }
    void TearDown() override
    {
        // The controller was built on the canvas of the base fixture's widgets, so it goes before
        // the base is torn down.
        list.reset();
        Layer::visible = savedVisible;
        InspectorTest::TearDown();
    }
    // The show/hide button is on when its layer is hidden, the opposite of what visibleButton
    // suggests.
    bool hiddenButton(unsigned l) { return list->visibleButton(l)->GetToggleState(); }
    bool lockButton(unsigned l) { return list->lockButton(l)->GetToggleState(); }

    std::unique_ptr<Widgets::Controllers::LayerListBoxController> list;
    std::array<uint8_t, Layer::Count> savedVisible{};
};

TEST_F(LayerListTest, RowsInValueOrderWithoutNoneAndEveryButtonOffUntilTheFirstRefresh)
{
    const std::vector<std::string> rows = rowTexts(list->listBox());
    ASSERT_EQ(rows.size(), 54u);
    EXPECT_EQ(rows.front(), "back");
    EXPECT_EQ(rows[21], "main");
    EXPECT_EQ(rows.back(), "UI_EDITOR");
    // Four layers are already locked when the list is built, yet their buttons start off: building
    // it does not read the layer state, the first Refresh does.
    for (unsigned l = 0; l < 54; ++l) {
        EXPECT_FALSE(hiddenButton(l)) << l;
        EXPECT_FALSE(lockButton(l)) << l;
    }
    list->Refresh();
    for (unsigned l = 0; l < 54; ++l)
        EXPECT_EQ(lockButton(l), l == 0 || (l >= 39 && l <= 41)) << l;
}

TEST_F(LayerListTest, ShowHideHidesAndLocksShowingUnlocksAndTheLockButtonCatchesUpAtTheRefresh)
{
    list->Refresh();
    // The toggle writes both arrays at once, hiding and locking the layer, but leaves the lock
    // button as it was. That button is brought into line only by Refresh.
    list->visibleButton(Layer::Main)->Toggle();
    EXPECT_FALSE(Layer::visible[Layer::Main]);
    EXPECT_TRUE(Layer::locked[Layer::Main]);
    EXPECT_FALSE(lockButton(Layer::Main)) << "until the next refresh";
    list->Refresh();
    EXPECT_TRUE(lockButton(Layer::Main));
    EXPECT_FALSE(Layer::visible[Layer::Main]);

    // Showing the layer unlocks it, but with no refresh in between the lock button is still on.
    // This is why the next toggle of that button switches it off, which unlocks, and the one after
    // switches it on, which locks.
    list->visibleButton(Layer::Main)->Toggle();
    EXPECT_TRUE(Layer::visible[Layer::Main]);
    EXPECT_FALSE(Layer::locked[Layer::Main]);

    list->lockButton(Layer::Main)->Toggle();
    EXPECT_TRUE(Layer::visible[Layer::Main]) << "the lock button only locks";
    EXPECT_FALSE(Layer::locked[Layer::Main]) << "it was on: off unlocks";
    list->lockButton(Layer::Main)->Toggle();
    EXPECT_TRUE(Layer::locked[Layer::Main]);
    EXPECT_TRUE(Layer::visible[Layer::Main]);
}

TEST_F(LayerListTest, ARefreshFindingEveryLayerHiddenTurnsEveryShowHideOnAndLocksThem)
{
    Layer::visible.fill(0);
    // Every lock is cleared so that the locks found afterwards must have been written by Refresh.
    // In this case it changes the layer state itself and does not just copy it to the buttons.
    Layer::locked.fill(0);
    list->Refresh();
    for (unsigned l = 0; l < 54; ++l) {
        EXPECT_TRUE(hiddenButton(l)) << l;
        EXPECT_TRUE(Layer::locked[l]) << l;
        EXPECT_TRUE(lockButton(l)) << l;
    }
}

TEST_F(LayerListTest, TheRowOfALayerSelectsItsNodesNoneWhenLocked)
{
    Node* crate = boxAt("crate", V2f(0, 0));
    TableRow* main = rowOf(list->listBox(), "main");
    ASSERT_NE(main, nullptr);
    main->onRowSelected.Call(main);
    EXPECT_EQ(selected(), std::vector<std::string>{"crate"});
    // No refresh follows, so the row has to look at the lock when it is clicked. The click also
    // empties the selection instead of leaving crate in it.
    Layer::locked[Layer::Main] = 1;
    main->onRowSelected.Call(main);
    EXPECT_TRUE(selected().empty());
    (void)crate;
}

} // namespace
} // namespace KRN::Test
