/*
 * Checks how the inspector shows templates and their instances, and what its rows and buttons
 * change. Most cases browse the crate or its template, press a button or commit a row, and compare
 * the widgets, the saved definitions and the override marks. Some presses rebuild the inspector at
 * once and need just a settle, while others leave a browse pending that an update must carry out.
 * Several cases hold on to widgets while their node, template or level goes, to show that a late
 * press or commit works on nothing stale.
 */
#include "InspectorFixture.h"

#include "componentsystem/ComponentManager.h"
#include "core/ComponentTemplate.h"
#include "core/NodeManager.h"
#include "core/NodeUtils.h"
#include "core/PropertyManager.h"
#include "core/SceneManager.h"
#include "ui/korred/inspector/rows/PropertyNodeController.h"
#include "ui/korred/browsers/UniversalStackBoxController.h"

#include <gtest/gtest.h>

namespace KRN::Test {
namespace {

// The property of the saved definition, not of the live node; override marks are looked up by this
// one.
PropertyBase* nodeTwin(const char* name) { return the<PropertyManager>()->get("Node::Def", name); }

// The same sub-node is titled in two ways: "lid < Crate.lid" when browsed itself, and "lid < Crate
// (lid)" as a section under its parent. Just the instance of a named template gets the Template
// and Detach buttons; the lid, though linked to a sub-template, gets Locate alone.
TEST_F(InspectorTemplateTest, TitlesNameTheTemplateOrTheParentsTemplateAndTheSubNode)
{
    browse(crate);
    ASSERT_EQ(titles(), std::vector<std::string>{"crate (Crate)"});
    EXPECT_EQ(panelCaptions(), (std::vector<std::string>{"Template", "Detach", "Locate"}));
    // Opened, so filled: components by class, then the children.
    EXPECT_EQ(titles(sections()[0]), (std::vector<std::string>{"InspectorWeight", "Sizer", "lid < Crate (lid)"}));

    browse(lid);
    EXPECT_EQ(titles(), std::vector<std::string>{"lid < Crate.lid"});
    EXPECT_EQ(panelCaptions(), std::vector<std::string>{"Locate"});

    browse(boxAt("box", V2f(0, 0)));
    EXPECT_EQ(titles(), std::vector<std::string>{"box"});
    EXPECT_EQ(panelCaptions(), std::vector<std::string>{"Locate"});
}

TEST_F(InspectorTemplateTest, TheTemplateButtonShowsTheTemplateWithItsHiddenValuesAndSubNodes)
{
    browse(crate);
    panelButton("Template")->OnPress();
    // The press rebuilds at once, without an Update(), but the crate's old sections are still
    // queued for deletion.
    settle();
    ASSERT_EQ(titles(), (std::vector<std::string>{"[T] \"Crate\", level", "[T] \"lid\", "}));
    EXPECT_EQ(panelCaptions(), (std::vector<std::string>{"Stack", "Instantiate"}));
    Section* section = sections()[0];
    EXPECT_TRUE(section->IsOpen());
    // Registration order; hidden saved values too, callbacks, read-only and
    // write-only ones not.
    EXPECT_EQ(rowNames(section),
              (std::vector<std::string>{"active", "name", "position", "rotation", "scale", "shear",
                                        "useParentTransform", "dynamic", "blendable", "persistent", "deleted",
                                        "transcending", "layer", "pivot"}));
    // The template's own position, not the crate's override of (1, 2).
    EXPECT_EQ(value(section, "position"), "5.0 5.0");
    // Component templates by class, each with its saved values.
    Sheet* sheet = sheetOf(section);
    // Component templates are sections inside the sheet, so they are read from the sheet; a node's
    // components hang directly below its section.
    ASSERT_EQ(titles(sheet), (std::vector<std::string>{"InspectorWeight", "Sizer"}));
    EXPECT_EQ(rowNames(sectionsIn(sheet)[0]), (std::vector<std::string>{"active", "mass", "name", "secret"}));
    EXPECT_EQ(value(sectionsIn(sheet)[0], "mass"), "2.0");
}

TEST_F(InspectorTemplateTest, ATemplateRowChangesTheTemplateAndTheInstancesThatDoNotOverrideIt)
{
    // Sets neither scale nor position, so it follows the template in both.
    Node* second = root(R"(<node name="second" ref="Crate"/>)");
    inspector->BrowseTemplate("Crate");
    // The template and its instances start at (2, 2), so (3, 3) on the second node can come just
    // from this commit. The saved definition is checked as well as the live node, since a change
    // to one alone would be lost or come back later.
    commit(sections().at(0), "scale", "3 3");
    EXPECT_EQ(crateTemplate->def.scale, V2f(3, 3));
    EXPECT_EQ(second->scale(), V2f(3, 3));
    EXPECT_EQ(second->savedDef()->scale, V2f(3, 3));
    // The crate sets its own position.
    commit(sections().at(0), "position", "9 9");
    EXPECT_EQ(second->position(), V2f(9, 9));
    EXPECT_EQ(crate->position(), V2f(1, 2));
}

// A template of the same name must not receive the edits of rows built for its predecessor, so
// rows may not find their target again by name alone.
TEST_F(InspectorTemplateTest, RowsOfATemplateClearedByALevelUnloadWriteNothing)
{
    inspector->BrowseTemplate("Crate");
    // Both sections are fetched before the clear, as a user would still have them on screen.
    Section* section = sections().at(0);
    Section* weight = sectionsIn(sheetOf(section)).at(0);
    the<TemplateManager>()->clear();
    // The next level brings a template of the same name.
    TiXmlDocument templates;
    templates.Parse(R"(<node templateName="Crate" scale="2 2"><InspectorWeight mass="2"/></node>)");
    the<TemplateManager>()->parseScene(templates.RootElement(), FixedSymbolize("level"));
    NodeTemplate* next = the<TemplateManager>()->getNodeTemplate("Crate");
    ASSERT_NE(next, nullptr);
    // Drops the controllers of the cleared template but leaves the widgets, so the commits below
    // still find their rows.
    inspector->Update();
    EXPECT_TRUE(inspector->controllers().empty());
    // The rows still show; what is typed into them goes nowhere.
    commit(section, "scale", "3 3");
    commit(weight, "mass", "9");
    // The new template keeps the values it was parsed with, scale (2, 2) and mass 2, not the typed
    // 3 3 and 9.
    EXPECT_EQ(next->def.scale, V2f(2, 2));
    EXPECT_EQ(ComponentManager::getComponentDefProperty(FixedSymbolize("InspectorWeight"), "mass")
                  ->toString(next->componentTemplates.at(0)->def),
              "2.0");
}

// Each button has to keep its own copy of the path it stacks, because the symbols it was built
// from are freed before the press.
TEST_F(InspectorTemplateTest, StackButtonsShownOverALevelUnloadStillStackTheirItem)
{
    // The unload frees the level's names; the buttons stay until the next browse.
    inspector->BrowseTemplate("Crate");
    Widgets::Controls::Button* templateStack = panelButton("Stack");
    ASSERT_NE(templateStack, nullptr);
    the<SceneManager>()->unloadCurrentScene();
    inspector->Update();
    // Pressed without a settle() after the unload, so the button still exists while its template
    // does not.
    templateStack->OnPress();

    Node* box = boxAt("box", V2f(0, 0));
    selectOnly(box);
    inspector->BrowseSelection();
    settle();
    ASSERT_EQ(titles(), std::vector<std::string>{"box"});
    Widgets::Controls::ImageButton* nodeStack = titleIcon(sections().at(0), 4);
    ASSERT_NE(nodeStack, nullptr);
    // Copied into a string now: the symbol behind the name is cleared before the comparison.
    const std::string boxName = box->fullName().c_str();
    // Found among the live-node controllers by property name; other kinds of controller fail the
    // cast and are passed over.
    Widgets::Controllers::PropertyNodeController* position = nullptr;
    for (Widgets::Controllers::PropertyNodeBaseController* c : inspector->controllers())
        if (auto* live = dynamic_cast<Widgets::Controllers::PropertyNodeController*>(c);
            live && std::string(live->property()->name().c_str()) == "position")
            position = live;
    ASSERT_TRUE(position && position->stackBox());
    const std::string positionPath = position->reference()->second.c_str();
    // A transcending node's rows, say, outlive the unload too.
    ClearSymbols();
    nodeStack->OnPress();
    position->stackBox()->OnPress();

    std::vector<std::string> stacked;
    for (Symbol entry : widgets->stackBox()->GetStackedObjects())
        stacked.emplace_back(entry.c_str());
    // The order is that of the three presses: template, node, property.
    EXPECT_EQ(stacked, (std::vector<std::string>{"#TEMPLATE#Crate", "#NODE#" + boxName, "#PROPERTY#" + positionPath}));
}

// The crate is browsed before each attempt, so an empty inspector means its sections were removed,
// not that nothing had been shown yet.
TEST_F(InspectorTemplateTest, AnUnknownTemplateOrComponentLeavesTheInspectorEmpty)
{
    browse(crate);
    inspector->BrowseTemplate("Nothing");
    settle();
    EXPECT_TRUE(inspector->GetChildren().empty());
    browse(crate);
    inspector->BrowseComponent(FixedSymbolize("crate:Missing"));
    settle();
    EXPECT_TRUE(inspector->GetChildren().empty());
    EXPECT_TRUE(inspector->controllers().empty());
}

// Position, rotation and scale of a named template stay as they are, because they would move its
// other instances; a sub-node's place is part of the template, so the lid passes on all four.
TEST_F(InspectorTemplateTest, PunchSharesANamedTemplatesShearButNotItsPlaceAndASubNodesWholeTransform)
{
    // The index depends on the order of the components, so the class is checked before the
    // property is used on it.
    Component* weight = crate->components().at(1);
    ASSERT_EQ(weight->className(), FixedSymbolize("InspectorWeight"));
    NodeUtils::setNodePosition(crate, V2f(3, 4), true, false);
    NodeUtils::setNodeRotation(crate, 1.0f, true, false);
    NodeUtils::setNodeScale(crate, V2f(4, 4), true, false);
    NodeUtils::setNodeShear(crate, V2f(0.5f, 0), true, false);
    PropertyBase* massTwin = ComponentManager::getComponentDefProperty(weight->className(), "mass");
    ASSERT_NE(massTwin, nullptr);
    // Writing the definition directly does not mark an override, so the next line does it by hand.
    massTwin->setString(weight->def(), "7");
    the<TemplateManager>()->setOverridden(weight, massTwin, true);
    NodeUtils::setNodePosition(lid, V2f(0, 3), true, false);
    NodeUtils::setNodeRotation(lid, 0.25f, true, false);
    NodeUtils::setNodeScale(lid, V2f(2, 1), true, false);
    NodeUtils::setNodeShear(lid, V2f(0, 0.5f), true, false);

    browse(crate);
    titleIcon(sections().at(0), 5)->OnPress();

    const Node::Def& named = crateTemplate->def;
    EXPECT_EQ(named.shear, V2f(0.5f, 0));
    // The crate was moved to (3, 4), turned to 1 and scaled to (4, 4); the template still has its
    // parsed values.
    EXPECT_EQ(named.position, V2f(5, 5));
    EXPECT_FLOAT_EQ(named.rotation, 0.5f);
    EXPECT_EQ(named.scale, V2f(2, 2));
    const Node::Def& sub = crateTemplate->subnodeTemplates.at(0)->def;
    EXPECT_EQ(sub.position, V2f(0, 3));
    EXPECT_FLOAT_EQ(sub.rotation, 0.25f);
    EXPECT_EQ(sub.scale, V2f(2, 1));
    EXPECT_EQ(sub.shear, V2f(0, 0.5f));
    auto* weightTemplate = static_cast<ComponentTemplate*>(the<TemplateManager>()->getLinkInfo(weight)->templ);
    EXPECT_EQ(massTwin->toString(weightTemplate->def), "7.0");

    TemplateManager* templates = the<TemplateManager>();
    // A value that was passed on now equals the template's and loses its mark; the position still
    // differs and keeps it.
    EXPECT_FALSE(templates->checkOverridden(crate, nodeTwin("shear")));
    EXPECT_TRUE(templates->checkOverridden(crate, nodeTwin("position"))) << "kept: the template keeps its place";
    EXPECT_FALSE(templates->checkOverridden(weight, massTwin));
    for (const char* name : {"position", "rotation", "scale", "shear"})
        EXPECT_FALSE(templates->checkOverridden(lid, nodeTwin(name))) << name;
}

TEST_F(InspectorTemplateTest, DetachUnlinksTheNodeItsComponentsAndChildrenAndTheRebuildHasNoTemplateButton)
{
    browse(crate);
    panelButton("Detach")->OnPress();
    TemplateManager* templates = the<TemplateManager>();
    EXPECT_EQ(templates->getLinkInfo(crate), nullptr);
    for (Component* component : crate->components())
        EXPECT_EQ(templates->getLinkInfo(component), nullptr);
    EXPECT_EQ(templates->getLinkInfo(lid), nullptr);
    // The press only asks for a rebuild, so the button is not deleted inside its own handler;
    // Update() does the rebuild.
    EXPECT_TRUE(inspector->m_BrowsePending);
    inspector->Update();
    settle();
    EXPECT_EQ(titles(), std::vector<std::string>{"crate"});
    EXPECT_EQ(panelCaptions(), std::vector<std::string>{"Locate"});
}

TEST_F(InspectorTemplateTest, ButtonsOfANodeDestroyedMeanwhileDoNothing)
{
    // Gives the punch something to write: were the late press to work, the template's shear would
    // become (0.5, 0).
    NodeUtils::setNodeShear(crate, V2f(0.5f, 0), true, false);
    browse(crate);
    // The widgets are taken while the crate lives and outlast it, as no update or settle follows
    // the destroy.
    Widgets::Controls::Button* detach = panelButton("Detach");
    Widgets::Controls::Button* locate = panelButton("Locate");
    Section* section = sections().at(0);
    const V2f camera = gui.cameraController().camPosition();
    NodeManager::destroy(crate, false);
    detach->OnPress();
    locate->OnPress();
    titleIcon(section, 5)->OnPress();
    EXPECT_FALSE(inspector->m_BrowsePending);
    EXPECT_EQ(gui.cameraController().camPosition(), camera);
    EXPECT_EQ(crateTemplate->def.shear, V2f(0, 0)) << "nothing punched";
}

TEST_F(InspectorTemplateTest, ADoubleClickOnASectionTitleSelectsItsNode)
{
    browse(crate);
    // Children come after the components, so the last section is the lid.
    Section* lidSection = sectionsIn(sections().at(0)).back();
    lidSection->GetButton()->onDoubleClick.Call(lidSection->GetButton());
    EXPECT_EQ(selected(), std::vector<std::string>{lid->fullName().c_str()});
    EXPECT_TRUE(inspector->m_BrowsePending);
}

TEST_F(InspectorTemplateTest, LocateMovesTheCameraToTheNode)
{
    browse(crate);
    panelButton("Locate")->OnPress();
    // The crate is a root, so its own position (1, 2) is also its world position.
    EXPECT_EQ(gui.cameraController().camPosition(), V2f(1, 2));
    browse(lid);
    panelButton("Locate")->OnPress();
    // The lid's position is relative to the turned and scaled crate, so the camera is compared
    // with the world position.
    EXPECT_EQ(gui.cameraController().camPosition(), lid->worldPosition());
}

} // namespace
} // namespace KRN::Test
