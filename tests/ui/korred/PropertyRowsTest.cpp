// The inspector's row controllers on live objects: what a commit writes and
// which undo steps it leaves, the override box's revert and mark, punching
// into the template, hovering for the saved value, and rows whose object
// went between two refreshes.
#include "InspectorFixture.h"

#include "actions/EditActions.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "core/ComponentTemplate.h"
#include "core/Node.h"
#include "core/NodeTemplate.h"
#include "core/NodeUtils.h"
#include "core/PropertyManager.h"
#include "graphics/MaterialManager.h"
#include "ui/korred/inspector/rows/ConfigurationNodeController.h"
#include "ui/korred/inspector/editors/PropertyEditors.h"
#include "ui/korred/inspector/rows/PropertyNodeDefController.h"
#include "ui/korred/inspector/rows/ShaderParameterNodeController.h"
#include "ui/korred/inspector/rows/TemplateNodeController.h"
#include "widgets/Controls/ImageButton.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/NumericTextBox.h"
#include "widgets/Controls/TextBox.h"

#include <cstring>
#include <memory>

namespace KRN::Test {

namespace {

// The size 3 3 is the template value that later checks fall back to. No position is given, so an
// instance starts at 0 0.
const char* rowTemplates = R"(<root>
    <node templateName="Post"><SpriteRenderer texture="white" size="3 3"/></node>
</root>)";

// Builds single rows directly on a sheet, without browsing. A test makes a row with nodeRow,
// componentRow or keep, commits text with enter or typeOver, and compares the live value, the
// saved value and the undo stack.
class PropertyRowsTest : public InspectorTest {
protected:
    void SetUp() override
    {
        // The base goes first: the canvas used below comes from the widgets it sets up.
        InspectorTest::SetUp();
        TiXmlDocument document;
        document.Parse(rowTemplates);
        // Only the first child of the root is parsed, so a second template added to the text would
        // not be loaded by this call.
        the<TemplateManager>()->parseScene(document.RootElement()->FirstChildElement(), SceneManager::levelScope());
        sheet = new Widgets::Controls::Properties(widgets->canvas());
        sheet->SetBounds(10, 10, 400, 600);
    }
    void TearDown() override
    {
        // The rows go first, while the sheet, the canvas and the objects they point to still
        // exist.
        rows.clear();
        InspectorTest::TearDown();
    }

    // Makes an instance of the "Post" template and names it afterwards; the name is what the
    // notices checked below begin with. A failed instantiation comes back as null, for the test to
    // assert on.
    Node* post(const char* name)
    {
        Node* node = NodeUtils::instantiateFromTemplate("Post", nullptr);
        if (node)
            node->setName(name);
        return node;
    }
    // Pairs the live node with its saved definition, the two sides that a commit writes and that
    // hovering compares.
    Widgets::Controllers::PropertyNodeDefController* nodeRow(Node* node, const char* property)
    {
        return keep(new Widgets::Controllers::PropertyNodeDefController(
            sheet, the<PropertyManager>()->get("Node", property), node, node->savedDef(), nullptr));
    }
    // The same row class serves components: the property is looked up on the component itself and
    // the saved side is its def. The reference is optional and ends up at the row's stack button.
    Widgets::Controllers::PropertyNodeDefController* componentRow(Component* component, const char* property,
                                                                   ItemReference* reference = nullptr)
    {
        return keep(new Widgets::Controllers::PropertyNodeDefController(sheet, component->getProperty(property),
                                                                        component, component->def(), reference));
    }
    template <class Row>
    Row* keep(Row* row)
    {
        sheet->Add("row", row->propertyField());
        widgets->canvas()->DoThink();
        // From here the row belongs to the fixture. The raw pointer returned stays good until rows
        // is cleared, by TearDown or by the test itself.
        rows.emplace_back(row);
        return row;
    }
    static Component* sprite(Node* node) { return ComponentManager::getComponent(FixedSymbolize("SpriteRenderer"), node->components()); }
    // The undo stack's command names, step markers left out.
    static std::vector<std::string> steps()
    {
        std::vector<std::string> names;
        for (const Actions::Command* c : the<UndoManager>()->commands())
            if (std::string(c->name().c_str()) != "Snap")
                names.emplace_back(c->name().c_str());
        return names;
    }
    // Puts the whole text into the field and then calls the handler that Return leads to. The text
    // thus arrives in one piece, with none of the steps that key-by-key typing applies on the way.
    static void enter(Widgets::Controllers::PropertyNodeBaseController* row, const std::string& text)
    {
        row->propertyField()->SetPropertyValue(text, false);
        row->propertyField()->OnTextEntered(row->propertyField());
    }
    // Finds a property by its full name. With "Node::Def.position" that is the saved twin, against
    // which overrides are recorded, and not the live property of Node.
    static PropertyBase* twin(const char* name) { return the<PropertyManager>()->get(name); }
    // Typed over the field's whole text, key by key.
    static void typeOver(Widgets::Controls::Property::Numeric* numeric, const std::string& text)
    {
        // With everything selected, the first key replaces the old text. A number field applies
        // after each key, so typing "12" commits 1 and then 12.
        numeric->GetNumericBox()->Focus();
        numeric->GetNumericBox()->OnSelectAll(nullptr);
        for (char c : text)
            numeric->GetNumericBox()->OnChar(wchar_t(c));
    }

    // Set by SetUp before any row is built; the row helpers use it without a check.
    Widgets::Controls::Properties* sheet = nullptr;
    // Owns the rows. Anything a row points to, such as a shader parameter local to a loop, has to
    // outlive its entry here.
    std::vector<std::unique_ptr<Widgets::Controllers::PropertyNodeBaseController>> rows;
};

TEST_F(PropertyRowsTest, EachCommitLeavesItsOwnUndoStep)
{
    Node* node = post("first");
    ASSERT_TRUE(node && sprite(node));
    struct Case {
        const char* property;
        const char* text;
        // Name of the one command the commit is expected to leave.
        const char* step;
    };
    const Case cases[] = {
        {"position", "4 5", "moveTo"},
        {"rotation", "90", "rotateTo"},
        {"scale", "2 2", "scaleTo"},
        {"shear", "0.5 0", "shearTo"},
    };
    for (const Case& c : cases) {
        // Cleared in each round, so that steps() shows this commit alone and not those of the rows
        // before it.
        the<UndoManager>()->clear();
        enter(nodeRow(node, c.property), c.text);
        EXPECT_EQ(steps(), std::vector<std::string>{c.step}) << c.property;
    }
    EXPECT_EQ(node->position(), V2f(4, 5));

    the<UndoManager>()->clear();
    enter(componentRow(sprite(node), "size"), "7 7");
    // A component's properties share one general command, while the node's transform properties
    // above each have a command of their own.
    EXPECT_EQ(steps(), std::vector<std::string>{"Set Property"});
    EXPECT_EQ(sprite(node)->getProperty("size")->toString(sprite(node)), "7.0 7.0");

    // A template row changes no undoable state.
    the<UndoManager>()->clear();
    auto* templ = the<TemplateManager>()->getNodeTemplate(Symbolize("Post"));
    ASSERT_TRUE(templ);
    // Writes into the template's own definition, hence no live node and no saved twin of an
    // instance in the arguments.
    enter(keep(new Widgets::Controllers::TemplateNodeController(sheet, twin("Node::Def.position"), &templ->def,
                                                                templ, FixedSymbolize("Node"))),
          "1 1");
    EXPECT_TRUE(steps().empty());

    // A configuration entry takes the text, without undo either.
    ConfigurationManager* config = the<ConfigurationManager>();
    ConfigurationManager::Entry* entry = config->setValue("rowsTestKey", std::string("before"), "rowsTest");
    ASSERT_TRUE(entry);
    enter(keep(new Widgets::Controllers::ConfigurationNodeController(sheet, entry)), "after");
    // Read back through a fresh lookup, which shows that the text reached the configuration and
    // not just the row's field.
    EXPECT_EQ(config->getValue<std::string>(config->getEntry("rowsTestKey", "rowsTest")), "after");
    EXPECT_TRUE(steps().empty());
}

TEST_F(PropertyRowsTest, TheOverrideBoxRevertsToTheTemplateWithoutAStepAndMarksWhenSwitchedOn)
{
    Node* node = post("first");
    // The first commit creates the override. The row under test is built afterwards, so it meets
    // an override that already exists.
    enter(nodeRow(node, "position"), "10 0");
    auto* row = nodeRow(node, "position");
    ASSERT_FALSE(row->overrideBox()->Hidden());
    ASSERT_TRUE(the<TemplateManager>()->checkOverridden(node, twin("Node::Def.position")));
    // The box follows the override mark at a refresh, so its state is read after Update.
    row->Update();
    ASSERT_TRUE(row->overrideBox()->GetToggleState());

    the<UndoManager>()->clear();
    // Switching the box off acts at once: the live and the saved position both go back to the
    // template's 0 0 and the override mark is dropped.
    row->overrideBox()->SetToggleState(false);
    EXPECT_EQ(node->position(), V2f(0, 0));
    EXPECT_EQ(node->savedDef()->position, V2f(0, 0));
    EXPECT_FALSE(the<TemplateManager>()->checkOverridden(node, twin("Node::Def.position")));
    EXPECT_TRUE(steps().empty());

    // Switching it on sets the mark without any text being entered, so a value equal to the
    // template's can count as overridden.
    row->overrideBox()->SetToggleState(true);
    EXPECT_TRUE(the<TemplateManager>()->checkOverridden(node, twin("Node::Def.position")));
}

TEST_F(PropertyRowsTest, ARefreshShowsAMarkChangedElsewhereWithoutActing)
{
    Node* first = post("first");
    Node* second = post("second");
    Component* mine = sprite(first);
    auto* size = componentRow(mine, "size");
    enter(size, "5 5");
    // Ends the step of the edit, so that the undo below takes back this edit as a whole.
    the<UndoManager>()->mark();
    size->Update();
    ASSERT_TRUE(size->overrideBox()->GetToggleState());

    // Undone: the mark goes with the edit; the refresh writes nothing back.
    the<UndoManager>()->undo();
    // Counts the raw commands and not steps(), so that even a stray step marker added by the
    // refresh would show.
    const size_t before = the<UndoManager>()->commands().size();
    // The refresh switches the box off, which by hand would revert the value to the template. Here
    // it may only change what is shown and must not run that action.
    size->Update();
    EXPECT_FALSE(size->overrideBox()->GetToggleState());
    EXPECT_EQ(the<UndoManager>()->commands().size(), before);
    EXPECT_EQ(mine->getProperty("size")->toString(mine), "3.0 3.0");

    // A punch: the template takes 5, the other instance keeps 3, the mark
    // goes, and the next refresh pushes nothing either.
    enter(size, "5 5");
    size->Update();
    ASSERT_TRUE(size->overrideBox()->GetToggleState());
    size->punchBox()->OnPress();
    auto* templ = the<TemplateManager>()->getNodeTemplate(Symbolize("Post"));
    Component* other = sprite(second);
    // Maps the live property to its saved twin, which is needed to read the template's definition
    // and to ask for the override mark.
    PropertyBase* saved = the<PropertyManager>()->getDef(mine->getProperty("size"));
    ASSERT_TRUE(saved);
    const TemplateLinkInfo* link = the<TemplateManager>()->getLinkInfo(mine);
    ASSERT_TRUE(link && link->templ);
    // The link's template is the component's own and not the node's, so its def holds the size.
    void* componentTemplateDef = static_cast<ComponentTemplate*>(link->templ)->def;
    EXPECT_EQ(saved->toString(componentTemplateDef), "5.0 5.0");
    // A punch changes the template but does not spread: the second instance stays at 3 without
    // having an override. Entering a text in a template row, tested next, does reach such
    // instances.
    EXPECT_EQ(other->getProperty("size")->toString(other), "3.0 3.0");
    EXPECT_FALSE(the<TemplateManager>()->checkOverridden(mine, saved));
    // Counted anew, because the punch itself may have added commands; what matters is that the
    // refresh after it adds none.
    const size_t afterPunch = the<UndoManager>()->commands().size();
    size->Update();
    EXPECT_FALSE(size->overrideBox()->GetToggleState());
    EXPECT_EQ(the<UndoManager>()->commands().size(), afterPunch);
    EXPECT_EQ(mine->getProperty("size")->toString(mine), "5.0 5.0");
    ASSERT_TRUE(templ);
}

TEST_F(PropertyRowsTest, ATemplateRowReachesEveryInstanceThatDoesNotOverride)
{
    Node* plain = post("plain");
    Node* own = post("own");
    // Gives this instance an override, which is what shields it from the template edit below.
    enter(componentRow(sprite(own), "size"), "9 9");
    auto* templ = the<TemplateManager>()->getNodeTemplate(Symbolize("Post"));
    const TemplateLinkInfo* link = the<TemplateManager>()->getLinkInfo(sprite(plain));
    ASSERT_TRUE(templ && link && link->templ);
    auto* componentTemplate = static_cast<ComponentTemplate*>(link->templ);
    PropertyBase* saved = the<PropertyManager>()->getDef(sprite(plain)->getProperty("size"));
    ASSERT_TRUE(saved);
    // Removes the step left by the 9 9 commit, so that the empty list checked later speaks for the
    // template row alone.
    the<UndoManager>()->clear();
    auto* row = keep(new Widgets::Controllers::TemplateNodeController(sheet, saved, componentTemplate->def,
                                                                      componentTemplate,
                                                                      FixedSymbolize("SpriteRenderer")));
    enter(row, "6 6");
    EXPECT_EQ(sprite(plain)->getProperty("size")->toString(sprite(plain)), "6.0 6.0");
    // The saved definition of the instance follows along with its live value; otherwise the two
    // would differ after an edit made in the template.
    EXPECT_EQ(saved->toString(sprite(plain)->def()), "6.0 6.0");
    EXPECT_EQ(sprite(own)->getProperty("size")->toString(sprite(own)), "9.0 9.0");
    EXPECT_EQ(saved->toString(sprite(own)->def()), "9.0 9.0");
    EXPECT_TRUE(steps().empty());
    // Template rows show the value they were built with.
    saved->setString(componentTemplate->def, "1 1");
    row->Update();
    EXPECT_EQ(row->propertyField()->GetPropertyValue(), "6 6");
}

TEST_F(PropertyRowsTest, HoverShowsTheSavedValueUntilTheNextRefreshAfterLeaving)
{
    Node* node = post("first");
    auto* position = nodeRow(node, "position");
    enter(position, "7 0");
    // Moves the saved value away from the live one by hand, 3 against 7, so that the text tells
    // which of the two is shown.
    node->savedDef()->position = V2f(3, 0);
    position->Update();
    EXPECT_EQ(position->propertyField()->GetPropertyValue(), "7.0 0.0");
    position->OnHoverEnter(nullptr);
    EXPECT_EQ(position->propertyField()->GetPropertyValue(), "3.0 0.0");

    // The rotation row shows degrees, its saved twin radians.
    auto* rotation = nodeRow(node, "rotation");
    enter(rotation, "90");
    rotation->Update();
    EXPECT_EQ(rotation->propertyField()->GetPropertyValue(), "90.0");
    rotation->OnHoverEnter(nullptr);
    // A quarter turn is pi / 2, about 1.5708, shown with three decimals. Hovering writes out the
    // saved value as it is stored, without turning it into degrees.
    EXPECT_EQ(rotation->propertyField()->GetPropertyValue(), "1.571");
    position->Update();
    EXPECT_EQ(position->propertyField()->GetPropertyValue(), "7.0 0.0") << "the pointer is not over it";
}

TEST_F(PropertyRowsTest, TypingIntoANumberRowAppliesEachNumber)
{
    Node* node = post("first");
    auto* row = nodeRow(node, "rotation");
    // The cast checks that rotation got the number editor, the one that applies text while it is
    // typed.
    auto* numeric = dynamic_cast<Widgets::Controls::Property::Numeric*>(row->propertyField());
    ASSERT_TRUE(numeric);
    the<UndoManager>()->clear();
    typeOver(numeric, "12");
    // "1", then "12", in one step; the erased selection applies nothing.
    EXPECT_EQ(steps(), (std::vector<std::string>{"rotateTo", "rotateTo"}));
    // The row takes degrees and the node stores radians: 12 * pi / 180 is about 0.2094.
    EXPECT_NEAR(node->rotation(), 12.0f * 3.14159265f / 180.0f, 1e-5f);
}

// A value typed is one undo step, whatever its keys and its commit (Return
// or the focus leaving): one undo takes it back whole, and only it. A value
// typed after the focus left, or after another step, is a step of its own.
TEST_F(PropertyRowsTest, ATypedValueIsOneUndoStep)
{
    Node* node = post("first");
    auto* rotation = nodeRow(node, "rotation");
    auto* numeric = dynamic_cast<Widgets::Controls::Property::Numeric*>(rotation->propertyField());
    ASSERT_TRUE(numeric);
    auto degrees = [node] { return node->rotation() * 180.0f / 3.14159265f; };
    // Sent as a key press through the gui and not straight to the manager, so the editor's own
    // handling of undo is part of the test.
    auto undo = [this] { gui.onKeyPressed(Key::Z, false, true, false); };
    the<UndoManager>()->clear();

    // Two keys, Return and the loss of focus give four occasions to record something, yet a single
    // undo has to bring back 0 and leave the stack empty.
    typeOver(numeric, "45");
    numeric->OnTextEntered(numeric); // Return
    numeric->GetNumericBox()->Blur();
    ASSERT_NEAR(degrees(), 45.0f, 1e-3f);
    undo();
    EXPECT_NEAR(degrees(), 0.0f, 1e-4f);
    EXPECT_TRUE(the<UndoManager>()->commands().empty());

    // This value is closed by the focus leaving, without Return. That must end its step, or the 60
    // typed next would merge with it.
    typeOver(numeric, "30");
    numeric->GetNumericBox()->Blur();
    typeOver(numeric, "60");
    numeric->OnTextEntered(numeric);
    numeric->GetNumericBox()->Blur();
    // A step of another row between two values of this one.
    auto* position = nodeRow(node, "position");
    enter(position, "3 4");
    typeOver(numeric, "75");
    numeric->GetNumericBox()->Blur();
    const V2f before(0, 0);
    // The stack holds 30, 60, the move to 3 4, and 75. The undos run backwards: 75 to 60, the
    // position back to 0 0, 60 to 30, and 30 to 0.
    undo();
    EXPECT_NEAR(degrees(), 60.0f, 1e-3f);
    EXPECT_EQ(node->position(), V2f(3, 4));
    undo();
    EXPECT_NEAR(degrees(), 60.0f, 1e-3f);
    EXPECT_EQ(node->position(), before);
    undo();
    EXPECT_NEAR(degrees(), 30.0f, 1e-3f);
    undo();
    EXPECT_NEAR(degrees(), 0.0f, 1e-4f);
    EXPECT_TRUE(the<UndoManager>()->commands().empty());
}

// A row keeps its number within its range (the property's "min" and "max")
// whichever way the text reaches it, not only as typed into its field: a
// text set or pasted past it is refused, told with its node, and leaves no
// step. A number within the range is taken.
TEST_F(PropertyRowsTest, ARowsRangeHoldsForEveryTextItCommits)
{
    Node* node = post("first");
    Component* renderer = sprite(node);
    auto* row = componentRow(renderer, "layerZ");
    PropertyBase* layerZ = renderer->getProperty("layerZ");
    const std::string before = layerZ->toString(renderer);
    // One number far above the range of 0 to 15, one just above it and one just below it.
    for (const char* text : {"1e30", "16", "-0.5"}) {
        SCOPED_TRACE(text);
        the<UndoManager>()->clear();
        // The mark grows by one with each notice, so mark + 1 after the commit means that it was
        // told exactly once.
        const size_t mark = gui.noticeMark();
        enter(row, text);
        EXPECT_EQ(layerZ->toString(renderer), before);
        EXPECT_TRUE(steps().empty());
        ASSERT_EQ(gui.noticeMark(), mark + 1);
        EXPECT_EQ(gui.notifications().back().text,
                  "first:SpriteRenderer/layerZ: \"" + std::string(text) + "\" refused: outside the row's range 0 to 15");
        // The row keeps just the reason; the notice puts the node, the component, the property and
        // the text refused in front of it.
        EXPECT_EQ(row->refusal(), "outside the row's range 0 to 15");
    }
    // The upper end belongs to the range. Taking a number also clears the refusal left by the last
    // text.
    enter(row, "15");
    EXPECT_EQ(layerZ->toString(renderer), "15.0");
    EXPECT_EQ(row->refusal(), "");
}

// A text a row's value cannot take: the row shows the value still in force at
// once, its tooltip says why until a text is taken, the Debug window's record
// has the notice, and nothing is written or recorded for undo. A template row
// refuses in the same way.
TEST_F(PropertyRowsTest, ARefusedTextGivesWayToTheValueInForceAndTheRowSaysWhy)
{
    Node* node = post("first");
    node->setPosition(V2f(1, 2));
    auto* position = nodeRow(node, "position");
    // Kept as a pointer, to check later that the very same tooltip control is put back and not a
    // copy with the same text.
    Widgets::Controls::Base* former = position->propertyField()->GetToolTip();
    // Gives an empty text when there is no tooltip or when it is not a label, so a missing tooltip
    // fails the comparison and not the program.
    auto toolTip = [](Widgets::Controllers::PropertyNodeBaseController* row) {
        auto* label = dynamic_cast<Widgets::Controls::Label*>(row->propertyField()->GetToolTip());
        return label ? std::string(label->GetText()) : std::string();
    };
    the<UndoManager>()->clear();
    const size_t mark = gui.noticeMark();
    enter(position, "abc xyz");
    EXPECT_EQ(node->position(), V2f(1, 2));
    // No Update has run since the commit: the refusal itself has to put the old value back into
    // the field.
    EXPECT_EQ(position->propertyField()->GetPropertyValue(), "1.0 2.0") << "the value in force, at once";
    EXPECT_EQ(toolTip(position), "refused: not 2 numbers between blanks");
    EXPECT_TRUE(the<UndoManager>()->commands().empty());
    ASSERT_EQ(gui.noticeMark(), mark + 1);
    EXPECT_EQ(gui.notifications().back().text, "first/position: \"abc xyz\" refused: not 2 numbers between blanks");

    enter(position, "4 5");
    EXPECT_EQ(node->position(), V2f(4, 5));
    EXPECT_EQ(position->refusal(), "");
    EXPECT_EQ(position->propertyField()->GetToolTip(), former) << "the row's own tooltip again";

    auto* templ = the<TemplateManager>()->getNodeTemplate(Symbolize("Post"));
    ASSERT_TRUE(templ);
    auto* templateRow = keep(new Widgets::Controllers::TemplateNodeController(sheet, twin("Node::Def.scale"),
                                                                              &templ->def, templ, FixedSymbolize("Node")));
    // Has the right count of two parts, so it gets past the check that stopped "abc xyz" and is
    // refused for another reason, the part that is not finite.
    enter(templateRow, "nan 1");
    EXPECT_EQ(templ->def.scale, V2f(1, 1));
    EXPECT_EQ(node->scale(), V2f(1, 1)) << "the instance keeps its scale";
    EXPECT_EQ(toolTip(templateRow), "refused: not a finite number");
    // The template row, too, gives up the refused text at once and shows what its definition still
    // holds.
    EXPECT_EQ(templateRow->propertyField()->GetPropertyValue(), "1.0 1.0");
}

// A number typed into a number row: a minus alone is no number yet and
// applies nothing; a number the value cannot take is neither applied nor
// told while it is typed, the field keeping what is being typed; Return
// tells it once and shows the value in force.
TEST_F(PropertyRowsTest, ANumberRowAppliesNothingUntilItsTextIsANumber)
{
    Node* node = post("first");
    auto* row = nodeRow(node, "rotation");
    auto* numeric = dynamic_cast<Widgets::Controls::Property::Numeric*>(row->propertyField());
    ASSERT_TRUE(numeric);
    the<UndoManager>()->clear();
    // Two keys but one step: "-" is not a number yet, so the first value applied is -5. Typing
    // "12" above left two.
    typeOver(numeric, "-5");
    EXPECT_EQ(steps(), std::vector<std::string>{"rotateTo"}) << "only -5";
    EXPECT_NEAR(node->rotation(), -5.0f * 3.14159265f / 180.0f, 1e-6f);

    // Each longer number typed applies, up to the physics' reach.
    const double reach = double(Box2dFixture::MaxShapeReach * Box2dManager::INV_PHYSICS_SCALE);
    double taken = 0.0;
    // Runs through the numbers that the field passes while "90000000" is typed, 9, 90, 900 and so
    // on, and keeps the largest one within reach.
    for (double typed = 9.0; typed <= 9e7; typed *= 10.0)
        if (typed <= reach)
            taken = typed;
    const size_t mark = gui.noticeMark();
    typeOver(numeric, "90000000");
    // Compared as a ratio: the angle is large and stored as a float, so a fixed tolerance in
    // radians would not suit it.
    EXPECT_NEAR(node->rotation() / (taken * 3.14159265 / 180.0), 1.0, 1e-5) << "the last number it could take";
    EXPECT_EQ(row->refusal(), "") << "nothing is told while typing";
    EXPECT_EQ(gui.noticeMark(), mark);
    EXPECT_EQ(numeric->GetNumericBox()->GetText(), "90000000") << "the typing is left alone";

    // Stands for Return, which ends the typing. The number held back until now is refused aloud
    // and gives way to the value in force.
    numeric->OnTextEntered(numeric);
    EXPECT_EQ(gui.noticeMark(), mark + 1);
    // A result of 0 from rfind with start 0 means "begins with". The limit after these words is
    // left out of the comparison.
    EXPECT_EQ(row->refusal().rfind("beyond the physics' reach of ", 0), 0u) << row->refusal();
    EXPECT_NEAR(node->rotation() / (taken * 3.14159265 / 180.0), 1.0, 1e-5);
    EXPECT_EQ(numeric->GetPropertyValue(), row->GetPropertyValue()) << "the value in force";
}

// A number row left by the focus with a number it held back tells it then,
// once, and shows the value in force; left with a number it took, it tells
// and records nothing more.
TEST_F(PropertyRowsTest, ANumberRowToldWhenTheFocusLeavesWithANumberItHeldBack)
{
    Node* node = post("first");
    auto* row = nodeRow(node, "rotation");
    auto* numeric = dynamic_cast<Widgets::Controls::Property::Numeric*>(row->propertyField());
    ASSERT_TRUE(numeric);
    the<UndoManager>()->clear();
    const size_t mark = gui.noticeMark();
    typeOver(numeric, "45");
    // Leaving with a number already applied adds nothing: the two steps come from the keys "4" and
    // "45".
    numeric->GetNumericBox()->Blur();
    EXPECT_EQ(steps(), (std::vector<std::string>{"rotateTo", "rotateTo"}));
    EXPECT_EQ(gui.noticeMark(), mark);
    EXPECT_EQ(row->refusal(), "");

    // The keys up to 90000 are applied one after another; the sixth makes 900000, which is beyond
    // reach and is held back without a word.
    typeOver(numeric, "900000");
    EXPECT_EQ(gui.noticeMark(), mark);
    EXPECT_NEAR(node->rotation() / (90000.0 * 3.14159265 / 180.0), 1.0, 1e-5) << "the last number it could take";
    // Drops the steps of the keys that were applied, so that anything on the stack afterwards
    // comes from the focus leaving.
    the<UndoManager>()->clear();
    numeric->GetNumericBox()->Blur();
    ASSERT_EQ(gui.noticeMark(), mark + 1);
    EXPECT_EQ(gui.notifications().back().text.rfind("first/rotation: \"900000\" refused: beyond the physics' reach", 0),
              0u)
        << gui.notifications().back().text;
    EXPECT_TRUE(steps().empty());
    EXPECT_EQ(numeric->GetPropertyValue(), row->GetPropertyValue()) << "the value in force";

    // A visit without typing. The refused text was dropped when it was told, so leaving the field
    // again has nothing to tell.
    numeric->GetNumericBox()->Focus();
    numeric->GetNumericBox()->Blur();
    EXPECT_EQ(gui.noticeMark(), mark + 1) << "told once";

    // Focus taken with no blur (the row hidden) drops a text held back: the
    // next visit that leaves it commits nothing and tells nothing.
    typeOver(numeric, "900000");
    // Takes the focus away directly, so the field's own handling of a blur does not run and the
    // held text is still pending.
    Widgets::KeyboardFocus = nullptr;
    // The refresh finds the field without focus and puts the value in force in place of the text
    // held back.
    row->Update();
    EXPECT_EQ(numeric->GetPropertyValue(), row->GetPropertyValue());
    the<UndoManager>()->clear();
    numeric->GetNumericBox()->Focus();
    numeric->GetNumericBox()->Blur();
    EXPECT_TRUE(steps().empty());
    EXPECT_EQ(gui.noticeMark(), mark + 1);
}

TEST_F(PropertyRowsTest, ACommitOnTheRowOfANodeThatWentWritesNothing)
{
    Node* node = post("first");
    auto* position = nodeRow(node, "position");
    auto* size = componentRow(sprite(node), "size");
    // The rows are built before the node goes, so they have to learn of it by themselves; object()
    // then gives null and not a stale pointer.
    NodeManager::destroy(node, false);
    EXPECT_EQ(position->object(), nullptr);
    EXPECT_EQ(size->object(), nullptr);
    the<UndoManager>()->clear();
    // Goes through the ways into a row, commit, refresh and hover. Each has to cope with the
    // missing object without a crash and without a step.
    enter(position, "1 1");
    enter(size, "1 1");
    position->Update();
    size->Update();
    position->OnHoverEnter(nullptr);
    EXPECT_TRUE(steps().empty());
}

TEST_F(PropertyRowsTest, LongTextsRoundTripWholeAndTheStackButtonPassesItsReference)
{
    Node* node = root(R"(<node name="long"><Path/></node>)");
    ASSERT_TRUE(node);
    Component* path = ComponentManager::getComponent(FixedSymbolize("Path"), node->components());
    ASSERT_TRUE(path);
    std::string points;
    // Writes the points as the property itself would, with one decimal and ", " between pairs, so
    // the text read back can be compared letter by letter.
    for (int i = 0; i < 2000; ++i)
        points += (i ? ", " : "") + std::to_string(i) + ".0 " + std::to_string(i % 7) + ".0";
    auto* row = componentRow(path, "points", new ItemReference(ItemType(3), Symbolize("long:Path")));
    enter(row, points);
    row->Update();
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both texts of 2000 points on a
    // failure.
    EXPECT_TRUE(row->propertyField()->GetPropertyValue() == points) << "the whole text, past any buffer";
    ASSERT_TRUE(row->stackBox());
    ASSERT_TRUE(row->stackBox()->UserData);
    // Compared by value: the button has to carry a reference equal to the one given, whatever
    // object holds it.
    EXPECT_EQ(*static_cast<ItemReference*>(row->stackBox()->UserData),
              ItemReference(ItemType(3), Symbolize("long:Path")));
    EXPECT_TRUE(row->overrideBox()->Hidden()) << "no template";
}

TEST_F(PropertyRowsTest, AMaterialRowWritesTheLiveAndTheSavedValueAndUndoesAsOneStep)
{
    // The browse needs the Material properties, so they are registered here unless an earlier test
    // has already done it.
    if (!the<PropertyManager>()->get("Material", "lineWidth"))
        Material::preMain();
    // A component row edits first: its object must not be mistaken for the material.
    Node* node = post("first");
    ASSERT_TRUE(node && sprite(node));
    enter(componentRow(sprite(node), "size"), "4 4");
    MaterialManager* materials = the<MaterialManager>();
    TiXmlDocument document;
    document.Parse(R"(<material name="rowsChalk" lineWidth="2"/>)");
    materials->requestResource(FixedSymbolize("rowsChalk"), materials->createDefFromXml(document.RootElement()));
    materials->processRequests();
    Material* chalk = materials->getIfLoaded(FixedSymbolize("rowsChalk"));
    ASSERT_TRUE(chalk && chalk->def());
    // Changed live only: the undo gives each its own value back.
    chalk->lineWidth = 3.0f;

    inspector->BrowseMaterial(FixedSymbolize("rowsChalk"));
    ASSERT_EQ(titles(), std::vector<std::string>{"rowsChalk"});
    const size_t noticesBefore = gui.noticeMark();
    commit(sections()[0], "lineWidth", "5");
    EXPECT_FLOAT_EQ(chalk->lineWidth, 5.0f);
    EXPECT_FLOAT_EQ(chalk->def()->lineWidth, 5.0f);
    // One command for the live material and one for its saved definition; the single undo below
    // takes back both.
    EXPECT_EQ(steps(), (std::vector<std::string>{"Set Property", "Set Property"}));
    EXPECT_EQ(gui.noticeMark(), noticesBefore) << "no notice about a lost object";
    EXPECT_EQ(sprite(node)->getProperty("size")->toString(sprite(node)), "4.0 4.0");

    the<UndoManager>()->undo();
    EXPECT_FLOAT_EQ(chalk->lineWidth, 3.0f);
    EXPECT_FLOAT_EQ(chalk->def()->lineWidth, 2.0f);
    EXPECT_EQ(sprite(node)->getProperty("size")->toString(sprite(node)), "4.0 4.0") << "only the material's step";

    // Unloaded before its undo: nothing is written, a notice says so.
    commit(sections()[0], "lineWidth", "7");
    // The row and the material both go while their commands stay on the stack, so the undo has to
    // find out for itself that its target no longer exists.
    inspector->Clear();
    materials->unloadAll();
    the<UndoManager>()->undo();
    ASSERT_EQ(gui.noticeMark(), noticesBefore + 1);
    // Looks for one word of the notice, so the rest of its wording may change.
    EXPECT_NE(gui.notifications().back().text.find("gone"), std::string::npos);
}

TEST_F(PropertyRowsTest, AShaderParameterRowTakesAndShowsItsWholeTextAndSavesItWithoutAnUndoStep)
{
    struct Case {
        int32_t type;
        std::string text;
    };
    std::string points;
    for (int i = 0; i < 600; ++i)
        points += (i ? ", " : "") + std::to_string(i) + ".0 " + std::to_string(i % 5) + ".0";
    // Makes sure that the text really is longer than 4096 characters; with a shorter one the check
    // for cut text would prove little.
    ASSERT_GT(points.size(), 4096u);
    // One short number and one long list of points, to cover both a plain and an array parameter.
    const Case cases[] = {{PropertyType::F32, "2.5"}, {PropertyType::V2fArray, points}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Owned by this round of the loop, while the row only points to it and to the local def.
        std::unique_ptr<Shader::ParameterBase> parameter(Shader::createParameter(c.type));
        ASSERT_TRUE(parameter);
        Material::Def def;
        const FixedSymbol name = FixedSymbolize("u_rowsTestValue");
        auto* row = keep(new Widgets::Controllers::ShaderParameterNodeController(sheet, name, parameter.get(), &def));
        the<UndoManager>()->clear();
        enter(row, c.text);
        EXPECT_TRUE(parameter->text() == c.text) << "the whole text, nothing cut";
        // The text is saved under the parameter's name in the material's definition, next to the
        // live parameter checked above.
        EXPECT_TRUE(def.parameters[name] == c.text) << "saved with the material";
        row->Update();
        EXPECT_TRUE(row->propertyField()->GetPropertyValue() == c.text);
        // Not undoable: no step, and an undo leaves the value.
        EXPECT_TRUE(steps().empty());
        // The stack is empty here, so this undo has nothing to take back and the value has to
        // stay.
        the<UndoManager>()->undo();
        EXPECT_TRUE(parameter->text() == c.text);
        // The row has to go before parameter and def leave scope at the end of the round, or it
        // would be left pointing at destroyed objects.
        rows.clear();
    }
}

} // namespace

} // namespace KRN::Test
