/*
 * Drives the inspector through a live selection, node tree and configuration, and reads back the
 * sections, rows and texts it shows. Selecting a node raises a pending flag, and the rows appear
 * at the next Update; the Browse calls fill the panel at once. Update also refreshes rows already
 * shown and drops the controllers of objects that went. The tests share the program's managers
 * through the<>(), so what one sets there, such as materials, is undone where it matters. Where
 * sections are replaced or emptied, settle() usually runs before they are counted.
 */
#include "InspectorFixture.h"

#include "actions/UndoManager.h"
#include "componentsystem/ComponentClass.h"
#include "core/ComponentTemplate.h"
#include "core/NodeManager.h"
#include "core/NodeUtils.h"
#include "graphics/MaterialManager.h"
#include "ui/korred/inspector/rows/ConfigurationNodeController.h"

#include <gtest/gtest.h>

namespace KRN::Test {

// A component with a plain, a read-only, a write-only and a hidden value.
class InspectorWeight : public Component {
    KRN_COMPONENT(InspectorWeight, Component, 0)
public:
    struct Def : Component::Def {
        // Both defaults match those of the live members further down, so the saved and the live
        // side start out equal.
        float mass = 1.0f;
        float secret = 0.0f;
    };
    static void declareProperties(ComponentProperties<InspectorWeight>& p)
    {
        // Ties the live member to its twin in Def, which gives the row a live and a saved side.
        p.field("mass", &InspectorWeight::m_mass, &Def::mass);
        // A getter with no setter still gets a row: the component test expects "heavy" between
        // "name" and "mass".
        p.ro("heavy", &InspectorWeight::heavy);
        // With a setter and no getter there is no value to show, so this one must never get a row.
        p.wo("kick", &InspectorWeight::kick);
        // Declared just like mass; the "visible=false" text is the sole difference that keeps it
        // out of the rows.
        p.field("secret", &InspectorWeight::m_secret, &Def::secret, "visible=false");
    }
    bool heavy() const { return m_mass > 10.0f; }
    void kick(float impulse) { m_mass += impulse; }

private:
    float m_mass = 1.0f;
    float m_secret = 0.0f;
};

// Registration lets the XML in the tests below create the component by its element name.
KRN_REGISTER_COMPONENT(InspectorWeight)

namespace {

// Adds nothing to InspectorTest; the name of its own groups these tests in reports and filters.
class InspectorBrowseTest : public InspectorTest {};

TEST_F(InspectorBrowseTest, ShowsOnlyTheFirstOfThreeSelectedNodesWithItsVisibleProperties)
{
    Node* first = boxAt("first", V2f(1, 2));
    Node* second = boxAt("second", V2f(3, 4));
    Node* third = boxAt("third", V2f(5, 6));
    gui.objectSelection().addObject(first);
    gui.objectSelection().addObject(second);
    gui.objectSelection().addObject(third);
    // Adding to the selection builds nothing yet; it leaves the flag that the next Update acts on
    // and lowers.
    ASSERT_TRUE(inspector->m_BrowsePending);
    inspector->Update();
    EXPECT_FALSE(inspector->m_BrowsePending);
    ASSERT_EQ(titles(), std::vector<std::string>{"first"});
    // Sorted by name; hidden ("persistent", "size") and write-only
    // ("selectActiveChild") properties have no row.
    EXPECT_EQ(rowNames(sections()[0]),
              (std::vector<std::string>{"active", "blendable", "dynamic", "layer", "name", "pivot", "position",
                                        "rotation", "scale", "shear", "useParentTransform"}));
    // Floats are written with at least one decimal, so V2f(1, 2) reads "1.0 2.0".
    EXPECT_EQ(value(sections()[0], "position"), "1.0 2.0");
}

TEST_F(InspectorBrowseTest, AnEmptySelectionWithABrowsePendingEmptiesTheInspector)
{
    selectOnly(boxAt("crate", V2f(0, 0)));
    inspector->Update();
    ASSERT_EQ(sections().size(), 1u);
    gui.clearSelection();
    // Set by hand, so that the next Update browses the empty selection in whatever state
    // clearSelection left the flag.
    inspector->m_BrowsePending = true;
    inspector->Update();
    settle();
    EXPECT_TRUE(sections().empty());
    // Sections are what is seen, controllers are what refreshes them. Both have to go, or an
    // unseen controller would go on being updated.
    EXPECT_TRUE(inspector->controllers().empty());
}

TEST_F(InspectorBrowseTest, RowsFollowTheNodeUntilDeleteThenStayButNoLongerFollow)
{
    Node* crate = boxAt("crate", V2f(1, 1));
    selectOnly(crate);
    inspector->Update();
    Section* section = sections().at(0);
    crate->setPosition(V2f(2, 3));
    // No browse is pending now, so this Update has to write into the existing row. The section
    // pointer taken before it is used again right after.
    inspector->Update();
    EXPECT_EQ(value(section, "position"), "2.0 3.0");
    // Cuts the rows off from their node but leaves the section standing. The text therefore stays
    // at "2.0 3.0" while the node moves on to 7 8.
    inspector->Delete();
    crate->setPosition(V2f(7, 8));
    inspector->Update();
    settle();
    ASSERT_EQ(sections().size(), 1u);
    EXPECT_EQ(value(section, "position"), "2.0 3.0");
    // A confirmed edit reaches nothing either.
    commit(section, "position", "9 9");
    EXPECT_EQ(crate->position(), V2f(7, 8));
}

TEST_F(InspectorBrowseTest, ATypedPositionMovesTheNodeLiveAndSavedAndUndoPutsItBack)
{
    Node* crate = boxAt("crate", V2f(1, 1));
    selectOnly(crate);
    inspector->Update();
    // One commit has to reach both the live node and its saved definition; a change to one alone
    // would fail one of the next two checks.
    commit(sections().at(0), "position", "3 4");
    EXPECT_EQ(crate->position(), V2f(3, 4));
    EXPECT_EQ(crate->savedDef()->position, V2f(3, 4));
    // A single undo puts back both sides, so the live and the saved write belong to the same step.
    the<UndoManager>()->undo();
    EXPECT_EQ(crate->position(), V2f(1, 1));
    EXPECT_EQ(crate->savedDef()->position, V2f(1, 1));
}

TEST_F(InspectorBrowseTest, ASinglePropertyAddsASectionBelowThoseShownAndAnUnknownPathChangesNothing)
{
    Node* crate = root(R"(<node name="crate" position="1 2"><Box2dBody gravityScale="0.5"/></node>)");
    ASSERT_NE(crate, nullptr);
    // A path is "node/property" or "node:Component/property". Each call appends its section at
    // once, with no Update between, and the section takes the path as its title.
    inspector->BrowseProperty("crate/position");
    inspector->BrowseProperty("crate:Box2dBody/gravityScale");
    ASSERT_EQ(titles(), (std::vector<std::string>{"crate/position", "crate:Box2dBody/gravityScale"}));
    EXPECT_EQ(rowNames(sections()[0]), std::vector<std::string>{"position"});
    EXPECT_EQ(value(sections()[0], "position"), "1.0 2.0");
    EXPECT_EQ(rowNames(sections()[1]), std::vector<std::string>{"gravityScale"});
    EXPECT_EQ(value(sections()[1], "gravityScale"), "0.5");
    EXPECT_TRUE(sections()[1]->IsOpen());
    // The ways a path can fail: no such node, no such property on the node or on the component, no
    // such component, no property part, nothing at all, and a colon with no component name.
    for (const char* unknown : {"ghost/position", "crate/nothing", "crate:Box2dBody/nothing", "crate:Sizer/size",
                                "crate", "", "crate:/position"})
        inspector->BrowseProperty(unknown);
    // Neither a section nor a controller may be left over from a path that led nowhere.
    EXPECT_EQ(sections().size(), 2u);
    EXPECT_EQ(inspector->controllers().size(), 2u);
}

TEST_F(InspectorBrowseTest, ComponentRowsPutTheNameSecondAndLeaveOutWriteOnlyAndHiddenValues)
{
    Node* crate = root(R"(<node name="crate"><InspectorWeight mass="3"/></node>)");
    selectOnly(crate);
    inspector->Update();
    // The top section is open, so it holds its components already.
    const std::vector<Section*> components = sectionsIn(sections().at(0));
    ASSERT_EQ(titles(sections()[0]), std::vector<std::string>{"InspectorWeight"});
    // Plain sorting would give active, heavy, mass, name; the name is moved up to second place and
    // the rest stays sorted. "kick" and "secret" are missing as intended.
    EXPECT_EQ(rowNames(components[0]), (std::vector<std::string>{"active", "name", "heavy", "mass"}));
    EXPECT_EQ(value(components[0], "mass"), "3.0");
    // Filled but closed: having rows does not mean that a component's section is open.
    EXPECT_FALSE(components[0]->IsOpen());
}

TEST_F(InspectorBrowseTest, TogglingAChildSectionTwiceAddsItsComponentsOnceByClassInNodeOrder)
{
    Node* box = root(R"(<node name="box"><node name="inner">
        <InspectorWeight name="b"/><Sizer size="1 1"/><InspectorWeight name="a"/></node></node>)");
    ASSERT_NE(box, nullptr);
    selectOnly(box);
    inspector->Update();
    const std::vector<Section*> children = sectionsIn(sections().at(0));
    ASSERT_EQ(children.size(), 1u);
    Section* inner = children[0];
    EXPECT_TRUE(sectionsIn(inner).empty()) << "filled only on its first toggle";
    // Three toggles open, close and open the section again. Were it filled at each opening, every
    // component would be listed twice.
    inner->GetToggleButton()->Toggle();
    inner->GetToggleButton()->Toggle();
    inner->GetToggleButton()->Toggle();
    // Grouped by class name, then in the order of the node: "b" stays before "a" although it sorts
    // after it, and the Sizer between them in the XML comes last. A component's name is added in
    // quotes when it has one.
    EXPECT_EQ(titles(inner), (std::vector<std::string>{"InspectorWeight \"b\"", "InspectorWeight \"a\"", "Sizer"}));
}

TEST_F(InspectorBrowseTest, ChildSectionsOpenOnlyWithOpenSubnodes)
{
    Node* box = root(R"(<node name="box"><node name="inner"><node name="deep"/></node></node>)");
    for (const char* setting : {"", "false", "true"}) {
        // An empty entry sets nothing, so its round runs with the setting as the test found it.
        if (*setting)
            the<ConfigurationManager>()->setValue("openSubnodes", setting);
        // Selecting again raises the pending flag, so that this round's sections are built anew
        // under the current setting.
        selectOnly(box);
        inspector->Update();
        settle();
        const std::vector<Section*> children = sectionsIn(sections().at(0));
        ASSERT_EQ(children.size(), 1u);
        const bool open = std::string(setting) == "true";
        EXPECT_EQ(children[0]->IsOpen(), open) << setting;
        // An open child is filled at once.
        EXPECT_EQ(sectionsIn(children[0]).size(), open ? 1u : 0u) << setting;
    }
}

// The editor switched off and on keeps its selection: the next update makes
// its rows again, and they take edits (the refresh of the activation left
// the former ones following nothing). A template shown stays as the refresh
// leaves it.
TEST_F(InspectorBrowseTest, TheEditorSwitchedOffAndOnShowsTheSelectionAgainWithRowsThatTakeEdits)
{
    Node* crate = boxAt("crate", V2f(1, 2));
    selectOnly(crate);
    inspector->Update();
    ASSERT_EQ(titles(), std::vector<std::string>{"crate"});
    gui.setActive(false);
    gui.setActive(true);
    EXPECT_TRUE(inspector->controllers().empty()) << "the refresh's rows follow nothing";
    // The selection survived the switch, and so did a pending browse; this Update turns it into
    // rows that follow the node again.
    inspector->Update();
    settle();
    ASSERT_EQ(titles(), std::vector<std::string>{"crate"});
    commit(sections().at(0), "position", "3 4");
    EXPECT_EQ(crate->position(), V2f(3, 4));

    // Replaces the selection's rows with a template view. Switching off and on must now leave no
    // browse pending, since that would replace the view at the next Update.
    inspector->BrowseTemplate("Missing");
    gui.setActive(false);
    gui.setActive(true);
    EXPECT_FALSE(inspector->m_BrowsePending) << "only the selection's rows are made again";
}

TEST_F(InspectorBrowseTest, AShownNodeDestroyedByTheGameIsReadNoMoreAndTheOtherRowsStillRefresh)
{
    Node* crate = root(R"(<node name="crate"><InspectorWeight/></node>)");
    Node* other = boxAt("other", V2f(0, 0));
    inspector->BrowseProperty("crate/position");
    inspector->BrowseProperty("crate:InspectorWeight/mass");
    inspector->BrowseProperty("other/position");
    // Two of the three rows hang on crate, one on the node itself and one on its component, so
    // both kinds of object are covered when it goes.
    ASSERT_EQ(inspector->controllers().size(), 3u);
    NodeManager::destroy(crate, false);
    other->setPosition(V2f(6, 7));
    inspector->Update();
    EXPECT_EQ(inspector->controllers().size(), 1u);
    // The two dead rows lose their controllers but keep their sections, which is why "other" is
    // still found at index 2.
    EXPECT_EQ(value(sections().at(2), "position"), "6.0 7.0");
}

TEST_F(InspectorBrowseTest, AComponentRemovedByTheGameDropsOnlyItsRows)
{
    Node* crate = root(R"(<node name="crate"><InspectorWeight/></node>)");
    inspector->BrowseProperty("crate:InspectorWeight/mass");
    inspector->BrowseProperty("crate/position");
    // The node lives on, so its own row must survive. The row of the component, though shown
    // first, is the one to drop at the next Update.
    NodeUtils::removeComponent(crate, crate->components().front());
    crate->setPosition(V2f(2, 2));
    inspector->Update();
    ASSERT_EQ(inspector->controllers().size(), 1u);
    EXPECT_EQ(value(sections().at(1), "position"), "2.0 2.0");
}

TEST_F(InspectorBrowseTest, AMissingMaterialShowsTheDefaultMaterialsValuesUnderItsName)
{
    MaterialManager* materials = the<MaterialManager>();
    // Looked up first, so that preMain runs only when the Material properties are not there yet,
    // for instance because another test already brought them in.
    if (!the<PropertyManager>()->get("Material", "lineWidth"))
        Material::preMain();
    TiXmlDocument document;
    document.Parse(R"(<material name="defaultMaterial" lineWidth="3"/>)");
    Material::Def* def = materials->createDefFromXml(document.RootElement());
    materials->requestResource(FixedSymbolize("defaultMaterial"), def);
    materials->processRequests();
    inspector->BrowseMaterial(FixedSymbolize("missing"));
    ASSERT_EQ(titles(), std::vector<std::string>{"missing"});
    // The title keeps the name asked for, while the 3 comes from defaultMaterial, loaded above.
    EXPECT_EQ(value(sections()[0], "lineWidth"), "3.0");
    EXPECT_EQ(panelCaptionsOf(inspector), std::vector<std::string>{"Stack"});
    // An empty name shows no material at all, not the default one.
    inspector->BrowseMaterial(FixedSymbol());
    settle();
    EXPECT_TRUE(sections().empty());
    // The panel is cleared before the materials are unloaded, so that no row is left referring to
    // one of them.
    inspector->Clear();
    materials->unloadAll();
}

TEST_F(InspectorBrowseTest, TheConfigurationShowsOnlyShownEntriesByGroupAndKey)
{
    ConfigurationManager* config = the<ConfigurationManager>();
    // The last argument decides whether the entry is shown. "zebra" is set before "apple", so the
    // order expected below can come only from sorting by key.
    config->setValue("zebra", "1", "inspectorGroup", FixedSymbol(), true);
    config->setValue("apple", "2", "inspectorGroup", FixedSymbol(), true);
    config->setValue("hidden", "3", "inspectorGroup", FixedSymbol(), false);
    inspector->BrowseConfiguration();
    ASSERT_EQ(titles(), std::vector<std::string>{"Configuration"});
    Section* group = nullptr;
    // The configuration may hold other groups as well, so the section is found by its caption and
    // not by its index.
    for (Section* section : sectionsIn(sections()[0]))
        if (section->GetButton()->GetText() == "inspectorGroup")
            group = section;
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->IsOpen());
    EXPECT_EQ(rowNames(group), (std::vector<std::string>{"apple", "zebra"}));
    commit(group, "apple", "5");
    EXPECT_EQ(config->getValue<std::string>(config->getEntry("apple", "inspectorGroup")), "5");
}

TEST_F(InspectorBrowseTest, TheSettingsWindowShowsTheConfigurationFromStartUp)
{
    // A second tree apart from the inspector. Nothing in this test browses it, so its content has
    // to come from start-up.
    Widgets::Controls::PropertyInspectorTree* settings = widgets->settingsInspector();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(titles(settings), std::vector<std::string>{"Configuration"});
}

TEST_F(InspectorBrowseTest, ARowOfAConfigurationEntryGoneWithItsLevelTakesNoMoreText)
{
    ConfigurationManager* config = the<ConfigurationManager>();
    // The fourth argument ties the entry to a level; clear(true) below then removes it.
    ConfigurationManager::Entry* entry = config->setValue("short", "1", "inspectorGroup", FixedSymbolize("level"));
    Widgets::Controls::Properties sheet(inspector);
    Widgets::Controllers::ConfigurationNodeController row(&sheet, entry);
    config->clear(true);
    // The row was built on an entry that is now gone. It must notice this, show an empty text, and
    // not bring the entry back by writing to it.
    row.SetFromString("2");
    EXPECT_EQ(row.GetPropertyValue(), "");
    EXPECT_FALSE(config->hasEntry("short", "inspectorGroup"));
}

TEST_F(InspectorBrowseTest, TheGuiRootRefreshesTheInspectorEveryThirtiethUpdate)
{
    Node* crate = boxAt("crate", V2f(1, 1));
    selectOnly(crate);
    // Updates 1 to 29 leave the pending selection alone and the thirtieth handles it. The second
    // loop runs another full 30, so that one refresh falls within it.
    for (int i = 0; i < 29; ++i)
        widgets->update();
    EXPECT_TRUE(sections().empty());
    widgets->update();
    ASSERT_EQ(titles(), std::vector<std::string>{"crate"});
    crate->setPosition(V2f(4, 4));
    for (int i = 0; i < 30; ++i)
        widgets->update();
    EXPECT_EQ(value(sections()[0], "position"), "4.0 4.0");
}

TEST_F(InspectorBrowseTest, ItemsChosenInAListGoToTheInspector)
{
    Node* crate = root(R"(<node name="crate" position="1 2"><InspectorWeight/></node>)");
    widgets->selectItem({ItemType::Property, Symbolize("crate/position")});
    EXPECT_EQ(titles(), std::vector<std::string>{"crate/position"});
    // Choosing a component also selects its node, but without a pending browse: the next update
    // would otherwise put the node's rows in place of the component's.
    widgets->selectItem({ItemType::Component, Symbolize("crate:InspectorWeight")});
    settle();
    EXPECT_EQ(titles(), std::vector<std::string>{"InspectorWeight"});
    EXPECT_FALSE(inspector->m_BrowsePending) << "the component view stays";
    EXPECT_EQ(selected(), std::vector<std::string>{"crate"});
    // A node item takes the usual way through the selection, so here the browse is pending and the
    // rows come with the next update.
    widgets->selectItem({ItemType::Node, Symbolize("crate")});
    EXPECT_TRUE(inspector->m_BrowsePending);
    (void)crate;
}

} // namespace
} // namespace KRN::Test
