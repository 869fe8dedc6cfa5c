// Colour editing: the select mode's swatches, the colour selector and the
// colour tool's sliders, on the editor's GUI root.
#include "GuiRootFixture.h"

#include "actions/EditActions.h"
#include "components/rendering/RenderBase2D.h"
#include "core/NodeUtils.h"
#include "core/PropertyManager.h"
#include "core/PropertyTypes.h"
#include "ui/korred/inspector/editors/ColorSelectors.h"
#include "ui/korred/modes/colour/ColorToolController.h"
#include "ui/korred/modes/select/GraphicalEditorController.h"
#include "widgets/Controls/Button.h"
#include "widgets/Controls/ColorControls.h"
#include "widgets/Controls/HSVAColorPicker.h"
#include "widgets/Controls/NumericTextBox.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/Controls/Slider.h"
#include "widgets/Controls/TextBox.h"

#include <gmock/gmock.h>

namespace KRN::Test {
namespace {

using Widgets::Controllers::ColorToolController;
using Widgets::Controllers::GraphicalEditorController;
using Widgets::Controls::Property::HSVAColorSelector;

// The tolerance absorbs float rounding yet stays below one byte step (1/255, about 0.0039), so a
// channel that is one byte off still fails. The checks are non-fatal, so one call reports all the
// wrong channels.
void expectColour(V4f actual, V4f expected, const char* what)
{
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[c], expected[c], 2e-3f) << what << " channel " << c;
}

// Counts by command name, so markers and other kinds of command in the undo list do not disturb
// it. Tests compare the count before and after an action to see how many property writes it made.
int setPropertyCount()
{
    int n = 0;
    for (const Actions::Command* command : the<UndoManager>()->commands())
        n += command->name() == Symbolize("Set Property");
    return n;
}

class ColourEditingTest : public GuiRootTest {
protected:
    void SetUp() override
    {
        GuiRootTest::SetUp();
        gui.setActive(true);
        // Empties the history so that setPropertyCount() starts from 0 and an undo cannot reach
        // into the set-up.
        the<UndoManager>()->clear();
    }

    // A node with one renderer of each colour given ("r g b a").
    Node* tinted(const char* name, std::initializer_list<const char*> colours, const char* position = "0 0")
    {
        // The renderers are written in the order of the list, so renderer(node, i) is meant to
        // find the i-th colour. The arguments go into the XML unescaped: a quote or an angle
        // bracket in them would break the node's text.
        std::string xml = std::string("<node name=\"") + name + "\" layer=\"main\" position=\"" + position + "\">";
        for (const char* colour : colours)
            xml += std::string("<SpriteRenderer blendColor=\"") + colour + "\"/>";
        return root(xml + "</node>");
    }
    // Gives null when the node has fewer renderers than index + 1. The static cast relies on the
    // type filter of the query just before it. The list is built anew at each call, so a renderer
    // removed in between is not handed out from an old list.
    static RenderBase2D* renderer(Node* node, size_t index = 0)
    {
        std::vector<Component*> out;
        node->getComponents(&out, RenderBase2D::_info.type, true, false, true);
        return index < out.size() ? static_cast<RenderBase2D*>(out[index]) : nullptr;
    }
    // The colour in the renderer's definition, as opposed to blendColor(), which is the live one.
    // An edit has to change both, so the tests check them separately. The renderer must not be
    // null.
    static V4f saved(RenderBase2D* r) { return static_cast<RenderBase2D::Def*>(r->def())->blendColor; }

    // The cast gives null if the mode's panel is of another type.
    GraphicalEditorController* selectPanel() const
    {
        return dynamic_cast<GraphicalEditorController*>(widgets->modePanel(Mode::Select));
    }
    ColorToolController* colourTool() const
    {
        return dynamic_cast<ColorToolController*>(widgets->modePanel(Mode::ColorTool));
    }
    // Replaces the selection and keeps the order given, which matters because the swatches follow
    // the first node. An empty list just clears it.
    void select(std::initializer_list<Node*> nodes)
    {
        gui.objectSelection().clear();
        for (Node* node : nodes)
            gui.objectSelection().addObject(node);
    }
    // What the picker reports once for one move of the user's.
    static void pick(HSVAColorSelector* editor, Widgets::Color colour)
    {
        // The picker has to have been opened first, by OnShowPicker() or by focusing the text box,
        // as each caller does. The fatal assertion below leaves this helper but not the test that
        // called it.
        Widgets::Controls::HSVAColorPicker* picker = editor->GetPicker();
        ASSERT_NE(picker, nullptr);
        Widgets::Event::Caller saved;
        // The editor is taken off the event while the colour is set, so that reports made by
        // SetColor() itself do not reach it. It then goes back on and gets the single call below;
        // without this, tests that count reports or commands could see more than one.
        picker->onColorChanged.RemoveHandler(editor);
        picker->SetColor(colour);
        picker->onColorChanged.Add(editor, &HSVAColorSelector::ColorChanged);
        picker->onColorChanged.Call(picker);
    }
    // One window serves the swatches, the selectors and the colour tool's panel alike. Whose
    // picker it is showing is told by its target, not by the window itself.
    static Widgets::Controls::PopUpWindow* pickerWindow() { return HSVAColorSelector::GlobalPickerWindow(); }
};

// ---- Conversions

TEST(ColourToolTable, HueSaturationAndValueMoveAsTheToolAsks)
{
    struct Case {
        const char* what;
        V4f colour;
        unsigned operation;
        float value;
        V4f expected;
    };
    // Hue values are fractions of a turn: 0.25 is 90 degrees, which takes red (0) to (0.5, 1, 0),
    // and -0.25 wraps to 270, which is (0.5, 0, 1). Saturation and value are shifted and clamped:
    // value 0.4 + 1 stops at 1, and the channels keep their ratios, so 0.4, 0.2, 0.1 become 1,
    // 0.5, 0.25. The alpha of 0.7 in the hue cases must pass through unchanged.
    const Case cases[] = {
        {"hue +0.25 on red", V4f(1, 0, 0, 0.7f), ColorToolController::Hue, 0.25f, V4f(0.5f, 1, 0, 0.7f)},
        {"hue -0.25 on red", V4f(1, 0, 0, 0.7f), ColorToolController::Hue, -0.25f, V4f(0.5f, 0, 1, 0.7f)},
        {"saturation -1 is a grey of the value", V4f(0.8f, 0.4f, 0.2f, 1), ColorToolController::Saturation, -1.0f,
         V4f(0.8f, 0.8f, 0.8f, 1)},
        {"luminosity -1 is nearly black", V4f(0.8f, 0.4f, 0.2f, 1), ColorToolController::Luminosity, -1.0f,
         V4f(0, 0, 0, 1)},
        {"luminosity +1 is clamped to full value", V4f(0.4f, 0.2f, 0.1f, 1), ColorToolController::Luminosity, 1.0f,
         V4f(1, 0.5f, 0.25f, 1)},
    };
    for (const Case& c : cases)
        expectColour(ColorToolController::colorOperation(c.colour, c.operation, c.value), c.expected, c.what);

    // 300 degrees (magenta) turned by 0.75 of a turn wraps to 210.
    const V4f magenta = Widgets::Controllers::hsv_to_rgb(V3f(300.0f, 1.0f, 1.0f));
    // 300 + 0.75 * 360 = 570, and one full turn less is 210. Without the wrap the hue would lie
    // outside the range the conversion back works in.
    const V3f turned = Widgets::Controllers::rgb_to_hsv(ColorToolController::colorOperation(magenta, 0, 0.75f));
    EXPECT_NEAR(turned.x, 210.0f, 0.01f);
}

TEST(ColourToolTable, ConversionsRoundTripAndBreakTiesTowardsRed)
{
    // 359 degrees is the case next to the wrap: red is the largest channel and blue exceeds green,
    // so the raw angle is -1 and needs 360 added. Hue gets a wider tolerance than the other two
    // because it is in degrees and is divided by the spread of the channels, which is just 0.25
    // for the fourth colour.
    for (V3f hsv : {V3f(0, 1, 1), V3f(45, 0.5f, 0.8f), V3f(120, 1, 0.5f), V3f(200, 0.25f, 1), V3f(359, 1, 1)}) {
        const V3f back = Widgets::Controllers::rgb_to_hsv(Widgets::Controllers::hsv_to_rgb(hsv));
        EXPECT_NEAR(back.x, hsv.x, 0.05f);
        EXPECT_NEAR(back.y, hsv.y, 1e-4f);
        EXPECT_NEAR(back.z, hsv.z, 1e-4f);
    }
    // Greys have no spread between channels and black has no value either, so the usual formulas
    // would divide by zero. Hue and saturation must come out as exactly 0, not as NaN.
    EXPECT_EQ(Widgets::Controllers::rgb_to_hsv(V4f(0, 0, 0, 1)), V3f(0, 0, 0));
    EXPECT_EQ(Widgets::Controllers::rgb_to_hsv(V4f(0.5f, 0.5f, 0.5f, 1)), V3f(0, 0, 0.5f));
    // Red and green tied at the top: red's formula, 60 degrees.
    EXPECT_NEAR(Widgets::Controllers::rgb_to_hsv(V4f(1, 1, 0, 1)).x, 60.0f, 1e-4f);
    // 360 counts as 0.
    expectColour(Widgets::Controllers::hsv_to_rgb(V3f(360, 1, 1)), V4f(1, 0, 0, 0), "360 degrees");
}

TEST(ColourBytes, ChannelsOutsideTheRangeClampInsteadOfWrapping)
{
    // Unclamped, 1.5 * 255 = 382 would wrap to 126 in a byte, and -0.2 * 255 = -51 to 205. The
    // fraction is cut off, not rounded: 0.5 * 255 = 127.5 gives 127.
    const Widgets::Color c = Widgets::Controls::Property::ColorFromText("1.5 -0.2 0.5 1");
    EXPECT_EQ(c, Widgets::Color(255, 0, 127, 255));
}

// ---- The select mode's panel

TEST_F(ColourEditingTest, SwatchesFollowTheFirstSelectedNodesRenderers)
{
    GraphicalEditorController* panel = selectPanel();
    ASSERT_NE(panel, nullptr);
    Node* three = tinted("three", {"1 0 0 1", "0 1 0 0.5", "0.25 0.5 0.75 1"});
    Node* one = tinted("one", {"1.5 -0.2 0.5 1"}, "5 0");

    select({three});
    // Three renderers enable swatches 0 to 2; the ones beyond have nothing to edit and must be
    // disabled.
    for (int i = 0; i < GraphicalEditorController::SwatchCount; ++i)
        EXPECT_EQ(panel->swatch(i)->IsDisabled(), i >= 3) << i;
    // Text that the panel fills in has four decimals, whereas a colour picked in a selector is
    // written with six.
    EXPECT_EQ(panel->swatch(0)->GetPropertyValue(), "1.0000 0.0000 0.0000 1.0000");
    EXPECT_EQ(panel->swatch(2)->GetPropertyValue(), "0.2500 0.5000 0.7500 1.0000");

    // The open picker of the first swatch, then another node.
    panel->swatch(0)->OnShowPicker(nullptr);
    ASSERT_NE(pickerWindow(), nullptr);
    EXPECT_FALSE(pickerWindow()->Hidden());
    // This node has a single renderer, so swatch 0 has to change over to it and swatch 1 has to
    // let go of the renderer it held for the earlier node.
    select({one});
    EXPECT_FALSE(panel->swatch(0)->IsDisabled());
    EXPECT_TRUE(panel->swatch(1)->IsDisabled());
    EXPECT_EQ(panel->swatchRenderer(0), renderer(one));
    EXPECT_EQ(panel->swatchRenderer(1), nullptr);
    // A colour outside 0..1 clamps to bytes on the swatch.
    EXPECT_EQ(panel->swatch(0)->GetDisplay()->GetColor(), Widgets::Color(255, 0, 127, 255));

    // The picker is shown before the selection is cleared, so that the check at the end proves the
    // clearing hid it.
    panel->swatch(0)->OnShowPicker(nullptr);
    EXPECT_FALSE(pickerWindow()->Hidden());
    gui.objectSelection().clear();
    for (int i = 0; i < GraphicalEditorController::SwatchCount; ++i) {
        EXPECT_TRUE(panel->swatch(i)->IsDisabled()) << i;
        EXPECT_EQ(panel->swatchRenderer(i), nullptr) << i;
    }
    EXPECT_TRUE(pickerWindow()->Hidden());
}

TEST_F(ColourEditingTest, ASecondClickClosesTheSwatchsPickerWhichOpensBelowIt)
{
    GraphicalEditorController* panel = selectPanel();
    select({tinted("n", {"1 0 0 1", "0 0 1 1"})});
    auto* swatch = panel->swatch(0);
    // Calls the click event directly, without going through mouse input. Unlike OnShowPicker(),
    // which the other tests use to open the picker, a click toggles it.
    swatch->GetDisplay()->onClicked.Call(swatch->GetDisplay());
    ASSERT_NE(pickerWindow(), nullptr);
    EXPECT_FALSE(pickerWindow()->Hidden());
    EXPECT_EQ(pickerWindow()->GetTarget(), swatch);
    // The direction names the side of the window that faces its target: with its top towards the
    // swatch, the window lies below it.
    EXPECT_EQ(pickerWindow()->GetTargetDirection(), int(Widgets::Pos::Top));
    EXPECT_EQ(swatch->GetPicker()->GetColor(), Widgets::Color(255, 0, 0, 255));

    // Another swatch takes the picker over; a second click there closes it.
    panel->swatch(1)->GetDisplay()->onClicked.Call(nullptr);
    // While the window is open for another swatch, a click moves it here instead of closing it.
    // The toggle therefore depends on the target as well as on whether the window is visible.
    EXPECT_EQ(pickerWindow()->GetTarget(), panel->swatch(1));
    EXPECT_FALSE(pickerWindow()->Hidden());
    panel->swatch(1)->GetDisplay()->onClicked.Call(nullptr);
    EXPECT_TRUE(pickerWindow()->Hidden());

    // Disabling the swatch the picker serves hides it.
    swatch->OnShowPicker(nullptr);
    EXPECT_FALSE(pickerWindow()->Hidden());
    // Otherwise the window would stay open for a control that no longer accepts edits.
    swatch->SetDisabled(true);
    EXPECT_TRUE(pickerWindow()->Hidden());
    // A disabled swatch opens nothing.
    swatch->OnShowPicker(nullptr);
    EXPECT_TRUE(pickerWindow()->Hidden());
}

TEST_F(ColourEditingTest, ASwatchEditSetsLiveAndSavedColourAndOneUndoRestoresBoth)
{
    GraphicalEditorController* panel = selectPanel();
    Node* node = tinted("n", {"1 0 0 1", "0.5 0.5 0.5 1"});
    select({node});
    RenderBase2D* second = renderer(node, 1);
    // Closes the step before the edit, so the undo further down takes back the pick alone.
    the<UndoManager>()->mark();

    panel->swatch(1)->OnShowPicker(nullptr);
    // Opening the picker changes nothing.
    EXPECT_EQ(setPropertyCount(), 0);
    // The bytes become floats by dividing by 255, so 51 gives 0.2.
    pick(panel->swatch(1), Widgets::Color(0, 255, 51, 255));
    expectColour(second->blendColor(), V4f(0, 1, 0.2f, 1), "live");
    expectColour(saved(second), V4f(0, 1, 0.2f, 1), "saved");
    // Swatch 1 must write to the renderer of the same index and leave the first one alone.
    expectColour(renderer(node, 0)->blendColor(), V4f(1, 0, 0, 1), "the other renderer");
    EXPECT_EQ(panel->swatch(1)->GetDisplay()->GetColor(), Widgets::Color(0, 255, 51, 255));

    the<UndoManager>()->undo();
    expectColour(second->blendColor(), V4f(0.5f, 0.5f, 0.5f, 1), "live after undo");
    expectColour(saved(second), V4f(0.5f, 0.5f, 0.5f, 1), "saved after undo");
}

// The swatch and its open picker show the colour in force: after an undo of
// a picked colour, and after a colour typed in the inspector's row, by the
// GUI root's next refresh of the rows.
TEST_F(ColourEditingTest, TheSwatchAndItsPickerShowTheColourInForce)
{
    GraphicalEditorController* panel = selectPanel();
    Node* node = tinted("n", {"0 1 0 1"});
    select({node});
    RenderBase2D* sprite = renderer(node);
    auto* swatch = panel->swatch(0);
    // The rows are not refreshed by each update, so a single one need not be enough. The test
    // counts on a refresh falling within 30 updates; if the interval grows beyond that, this
    // number has to grow too.
    auto refresh = [this] {
        for (int i = 0; i < 30; ++i)
            widgets->update();
    };
    swatch->OnShowPicker(nullptr);
    pick(swatch, Widgets::Color(255, 0, 255, 255));
    expectColour(sprite->blendColor(), V4f(1, 0, 1, 1), "picked");

    // The undo goes through the editor's key handler. The sprite is checked before the refresh
    // because its colour changes at once, while the swatch and the picker catch up later.
    gui.onKeyPressed(Key::Z, false, true, false);
    expectColour(sprite->blendColor(), V4f(0, 1, 0, 1), "undone");
    refresh();
    EXPECT_EQ(swatch->GetDisplay()->GetColor(), Widgets::Color(0, 255, 0, 255));
    ASSERT_NE(swatch->GetPicker(), nullptr);
    EXPECT_EQ(swatch->GetPicker()->GetColor(), Widgets::Color(0, 255, 0, 255));

    // Writes the property without involving the swatch, so nothing but the refresh can bring the
    // new colour to it and to its open picker.
    NodeUtils::setPropertyDef(sprite->getProperty("blendColor"), sprite,
                              the<PropertyManager>()->get("RenderBase2D::Def.blendColor"), sprite->def(), "0 0 1 1");
    refresh();
    EXPECT_EQ(swatch->GetDisplay()->GetColor(), Widgets::Color(0, 0, 255, 255));
    EXPECT_EQ(swatch->GetPicker()->GetColor(), Widgets::Color(0, 0, 255, 255));
    EXPECT_EQ(sprite->blendColor(), V4f(0, 0, 1, 1)) << "showing it writes nothing back";
}

TEST_F(ColourEditingTest, ARendererRemovedUnderTheSelectionIsNotWritten)
{
    GraphicalEditorController* panel = selectPanel();
    Node* node = tinted("n", {"1 0 0 1"});
    select({node});
    // The node stays selected, so no change of selection tells the panel that its renderer is
    // gone. The swatch has to find that out when it is asked for the renderer.
    node->removeComponent(renderer(node), true);
    EXPECT_EQ(panel->swatchRenderer(0), nullptr);
    panel->swatch(0)->SetPropertyValue("0 1 0 1");
    // Calls the handler as if the swatch had reported an edit. With no renderer behind it, it must
    // return without recording a command.
    panel->onChangeBlendcolor(panel->swatch(0));
    EXPECT_EQ(setPropertyCount(), 0);
}

TEST_F(ColourEditingTest, RestackingMovesRootsToEitherEndWithOneMarkerWhileUniformEndsTheUndoHistory)
{
    GraphicalEditorController* panel = selectPanel();
    Node* a = boxAt("a", V2f(0, 0));
    Node* b = boxAt("b", V2f(2, 0));
    Node* c = boxAt("c", V2f(4, 0));
    auto order = [] {
        std::vector<std::string> names;
        for (Node* n : NodeManager::orderedRootNodes())
            names.emplace_back(n->name().c_str());
        return names;
    };
    // Other root nodes may be in the list as well; keeping just the three made here lets the order
    // be compared exactly.
    const auto rootsOf = [&](std::vector<std::string> names) {
        std::vector<std::string> kept;
        for (const std::string& n : names)
            if (n == "a" || n == "b" || n == "c")
                kept.push_back(n);
        return kept;
    };
    (void)c;
    select({b});
    // Each press closes its step: a marker on top, after a change of the
    // test's own so that no marker lands on a marker.
    for (int index : {GraphicalEditorController::SendToBack, GraphicalEditorController::BringToFront}) {
        NodeUtils::setNodeRotation(a, 0.1f * float(index), true, true);
        // Taken after the test's own rotation, so the one command added is due to the press. As
        // that command is the marker, the restacking itself records nothing.
        const size_t before = the<UndoManager>()->commands().size();
        panel->button(index)->ReceiveEventPress(nullptr);
        ASSERT_EQ(the<UndoManager>()->commands().size(), before + 1);
        EXPECT_EQ(the<UndoManager>()->commands().back()->name(), Symbolize("Snap"));
        // Sending to the back means the front of the root list, and bringing to the front means
        // its end.
        EXPECT_EQ(index == GraphicalEditorController::SendToBack ? NodeManager::orderedRootNodes().front()
                                                                  : NodeManager::orderedRootNodes().back(),
                  b);
    }
    EXPECT_THAT(rootsOf(order()), testing::ElementsAre("a", "c", "b"));

    // Two rotation steps; Uniform records no command, and the older steps
    // would turn the node back over its reset: an undo after it moves nothing.
    NodeUtils::setNodeRotation(b, 0.5f, true, true);
    // The marks make two steps, 0 to 0.5 and 0.5 to 0.7. If they outlived the reset, the undo
    // below would set the rotation back to 0.5 and not leave it at 0.
    the<UndoManager>()->mark();
    NodeUtils::setNodeRotation(b, 0.7f, true, true);
    the<UndoManager>()->mark();
    panel->button(GraphicalEditorController::Uniform)->ReceiveEventPress(nullptr);
    EXPECT_FLOAT_EQ(b->rotation(), 0.0f);
    EXPECT_TRUE(the<UndoManager>()->commands().empty());
    // Undo on an empty history has to do nothing.
    the<UndoManager>()->undo();
    EXPECT_FLOAT_EQ(b->rotation(), 0.0f);

    // Center likewise.
    NodeUtils::setNodeRotation(b, 0.5f, true, true);
    the<UndoManager>()->mark();
    panel->button(GraphicalEditorController::Center)->ReceiveEventPress(nullptr);
    EXPECT_TRUE(the<UndoManager>()->commands().empty());
    // Centring leaves the rotation alone, so it must still be 0.5. Had the step before it
    // survived, this undo would have turned the node back to 0.
    the<UndoManager>()->undo();
    EXPECT_FLOAT_EQ(b->rotation(), 0.5f);
}

TEST_F(ColourEditingTest, RestackingAChildReordersItsParentsList)
{
    Node* parent = root("<node name=\"p\" layer=\"main\"><node name=\"x\"/><node name=\"y\"/><node name=\"z\"/></node>");
    Node* y = parent->getChild(Symbolize("y"), false);
    // True moves the node to the front of its parent's list, false to the end. It is a static call
    // and needs neither a selection nor the panel.
    GraphicalEditorController::restack(y, true);
    EXPECT_EQ(parent->children().front(), y);
    GraphicalEditorController::restack(y, false);
    EXPECT_EQ(parent->children().back(), y);
    // The size and the parent show that the child was moved, not added twice or detached.
    EXPECT_EQ(parent->children().size(), 3u);
    EXPECT_EQ(y->parent(), parent);
}

TEST_F(ColourEditingTest, LayerTextAndTheShownPanelFollowTheirEvents)
{
    GraphicalEditorController* panel = selectPanel();
    std::string text = "main/8.000000";
    // The event carries a pointer to a std::string, so the listeners depend on the sender passing
    // that exact type.
    the<EventManager>()->getEvent(Symbolize("Korred_ChangeLayer"))->emit(&text);
    EXPECT_EQ(panel->layerLabel()->GetText(), "main/8.000000");
    gui.setEditorMode(Mode::ColorTool);
    EXPECT_TRUE(panel->panel()->Hidden());
    text = "other";
    the<EventManager>()->getEvent(Symbolize("Korred_ChangeLayer"))->emit(&text);
    // The select panel is hidden by now and must ignore the event, so its label keeps the text
    // from before the mode change.
    EXPECT_EQ(panel->layerLabel()->GetText(), "main/8.000000");
    EXPECT_FALSE(colourTool()->panel()->Hidden());
}

// ---- The colour selector

TEST_F(ColourEditingTest, ASelectorShowsThePickerOnFocusAndCommitsAPickedColour)
{
    auto* selector = new HSVAColorSelector(widgets->canvas());
    selector->SetPropertyValue("0.5 0.25 1 1");
    int entered = 0;
    // Deriving from Event::Handler is what allows the object to be added to a widget event; hit()
    // counts the calls.
    struct Count : Widgets::Event::Handler {
        int* n;
        void hit(Widgets::Controls::Base*) { ++*n; }
    } count;
    count.n = &entered;
    selector->onTextEntered.Add(&count, &Count::hit);

    selector->GetTextBox()->Focus();
    ASSERT_NE(pickerWindow(), nullptr);
    EXPECT_FALSE(pickerWindow()->Hidden());
    EXPECT_EQ(pickerWindow()->GetTarget(), selector);
    EXPECT_EQ(pickerWindow()->GetTargetDirection(), int(Widgets::Pos::Left));
    // The bytes are cut off, not rounded: 0.25 * 255 = 63.75 gives 63.
    EXPECT_EQ(selector->GetPicker()->GetColor(), Widgets::Color(127, 63, 255, 255));
    // Opening the picker loads the selector's colour into it, and this must not count as an entry
    // by the user. Otherwise merely focusing the box would write a property.
    EXPECT_EQ(entered, 0);

    pick(selector, Widgets::Color(255, 0, 51, 255));
    EXPECT_EQ(selector->GetPropertyValue(), "1.000000 0.000000 0.200000 1.000000");
    EXPECT_EQ(entered, 1);

    selector->GetTextBox()->onReturnPressed.Call(selector->GetTextBox());
    EXPECT_TRUE(pickerWindow()->Hidden());
    // Besides hiding, the shared window has to drop its target, so that it does not go on pointing
    // at a selector that is about to be deleted.
    EXPECT_EQ(pickerWindow()->GetTarget(), nullptr);
    selector->DelayedDelete();
}

TEST_F(ColourEditingTest, ColourTypesGetTheSelector)
{
    // A three-part vector gets the same selector as a colour with alpha.
    for (int type : {int(PropertyType::Vec3f), int(PropertyType::Color4f)}) {
        Widgets::Controls::Property::Base* editor =
            Widgets::Controls::Property::CreateEditor(widgets->canvas(), type);
        EXPECT_NE(dynamic_cast<HSVAColorSelector*>(editor), nullptr) << type;
        editor->DelayedDelete();
    }
}

TEST_F(ColourEditingTest, AGuiBuiltAgainGetsAPickerOfItsOwn)
{
    auto* first = new HSVAColorSelector(widgets->canvas());
    first->GetTextBox()->Focus();
    ASSERT_NE(pickerWindow(), nullptr);
    gui.setActive(false);
    gui.init();
    gui.setActive(true);
    // The fixture's pointer still refers to the manager of the earlier GUI and has to be fetched
    // again before the canvas is used. The first selector belongs to that earlier GUI too and is
    // not touched from here on.
    widgets = the<WidgetManager>();
    // The window is held statically, so it could outlast the GUI it was made for. It must read as
    // null until a selector of the new GUI opens it, and then sit on the new canvas.
    EXPECT_EQ(pickerWindow(), nullptr);

    auto* second = new HSVAColorSelector(widgets->canvas());
    second->SetPropertyValue("0 1 0 1");
    second->GetTextBox()->Focus();
    ASSERT_NE(pickerWindow(), nullptr);
    EXPECT_EQ(pickerWindow()->GetCanvas(), widgets->canvas());
    EXPECT_FALSE(pickerWindow()->Hidden());
    EXPECT_EQ(second->GetPicker()->GetColor(), Widgets::Color(0, 255, 0, 255));
}

// ---- The colour tool

class ColourToolTest : public ColourEditingTest {
protected:
    void SetUp() override
    {
        // The base set-up clears the undo history before the mode changes. If the assertion below
        // fails, googletest does not run the test body, so the tests may use the tool without
        // checking it.
        ColourEditingTest::SetUp();
        gui.setEditorMode(Mode::ColorTool);
        tool = colourTool();
        ASSERT_NE(tool, nullptr);
    }
    // The user takes the slider, moves it to each value in turn.
    void drag(unsigned index, std::initializer_list<float> values)
    {
        // Focusing begins a use of the slider and has to come before the moves. The use is left
        // open, so the caller decides whether it ends by Escape or by blurring. An empty list of
        // values gives a focus without a move.
        tool->onSliderFocussed(tool->slider(index));
        for (float v : values)
            tool->slider(index)->SetValue(v);
    }
    ColorToolController* tool = nullptr;
};

TEST_F(ColourToolTest, ContrastAndAlphaReachEveryRendererUnderTheSelection)
{
    Node* a = root("<node name=\"a\" layer=\"main\"><SpriteRenderer blendColor=\"0.8 0.4 0.2 1\"/>"
                   "<node name=\"kid\"><SpriteRenderer blendColor=\"0.2 0.4 0.6 0.5\"/></node></node>");
    Node* kid = a->getChild(Symbolize("kid"), false);
    // Just the parent is selected; the child's renderer has to be reached through the hierarchy.
    select({a});
    struct Case {
        unsigned slider;
        float value;
        V4f parent, child;
    };
    // The expected contrast colours are the originals times 1.5625 (1.25 squared) at +1 and 0.5625
    // (0.75 squared) at -1. At +1 the parent's 0.8 would become 1.25 and is clamped to 1, while
    // 0.4 becomes 0.625. Contrast leaves alpha alone. The alpha slider sets a value instead of
    // scaling it, so 1 and 0.5 both become 0.3.
    const Case cases[] = {
        {ColorToolController::Contrast, 1.0f, V4f(1, 0.625f, 0.3125f, 1), V4f(0.3125f, 0.625f, 0.9375f, 0.5f)},
        {ColorToolController::Contrast, -1.0f, V4f(0.45f, 0.225f, 0.1125f, 1), V4f(0.1125f, 0.225f, 0.3375f, 0.5f)},
        {ColorToolController::Alpha, 0.3f, V4f(0.8f, 0.4f, 0.2f, 0.3f), V4f(0.2f, 0.4f, 0.6f, 0.3f)},
    };
    for (const Case& c : cases) {
        drag(c.slider, {c.value});
        expectColour(renderer(a)->blendColor(), c.parent, "parent");
        expectColour(renderer(kid)->blendColor(), c.child, "child");
        expectColour(saved(renderer(kid)), c.child, "child saved");
        // Escape goes back to the colours of the table.
        tool->slider(c.slider)->OnKeyEscape(true);
        expectColour(renderer(a)->blendColor(), V4f(0.8f, 0.4f, 0.2f, 1), "parent restored");
        expectColour(renderer(kid)->blendColor(), V4f(0.2f, 0.4f, 0.6f, 0.5f), "child restored");
    }
}

TEST_F(ColourToolTest, EachMoveStartsFromTheTableAndEscapeRestoresAll)
{
    Node* r = tinted("r", {"1 0 0 1"});
    Node* g = tinted("g", {"0 1 0 1"}, "3 0");
    select({r, g});
    // The moves must not add up: together they would be 0.65 of a turn. The last one alone counts,
    // 0.25 or 90 degrees from the colours in the table, taking red from 0 to 90 and green from 120
    // to 210.
    drag(ColorToolController::Hue, {0.1f, 0.3f, 0.25f});
    expectColour(renderer(r)->blendColor(), V4f(0.5f, 1, 0, 1), "red turned");
    expectColour(renderer(g)->blendColor(), V4f(0, 0.5f, 1, 1), "green turned");
    // Back to 0 writes nothing more, but a move near it restores the table.
    const int before = setPropertyCount();
    tool->slider(ColorToolController::Hue)->SetValue(0.0f);
    EXPECT_EQ(setPropertyCount(), before);

    // The slider already stands at 0 here, so Escape cannot judge by its value whether there is
    // something to restore.
    tool->slider(ColorToolController::Hue)->OnKeyEscape(true);
    expectColour(renderer(r)->blendColor(), V4f(1, 0, 0, 1), "red back");
    expectColour(renderer(g)->blendColor(), V4f(0, 1, 0, 1), "green back");
    expectColour(saved(renderer(g)), V4f(0, 1, 0, 1), "green saved back");
}

// A move reported twice by the box (its text and its slider follow each
// other) writes once: one command per renderer, and one undo takes back the
// slider's whole use.
TEST_F(ColourToolTest, OneMoveIsOneCommandPerRendererAndOneUndoTakesItBack)
{
    Node* r = tinted("r", {"1 0 0 1"});
    Node* g = tinted("g", {"0 1 0 1"}, "3 0");
    select({r, g});
    Widgets::Controls::NumericSliderBox* hue = tool->slider(ColorToolController::Hue);
    tool->onSliderFocussed(hue);
    // Counted after the focus, so the differences below come from the moves alone.
    const int before = setPropertyCount();
    // Moved by its slider, as a drag does.
    hue->GetSlider()->SetValue(0.25f);
    // Makes sure that the box followed its inner slider; otherwise the count of commands would say
    // nothing about this path.
    ASSERT_NEAR(hue->GetValue(), 0.25f, 1e-4f);
    EXPECT_EQ(setPropertyCount(), before + 2);
    // Return reads the text back and reports the same value once more.
    hue->OnKeyReturn(false);
    EXPECT_EQ(setPropertyCount(), before + 2);
    hue->SetValue(0.3f);
    // Two renderers and two distinct values make four commands. The repeated report of 0.25 in
    // between added none.
    EXPECT_EQ(setPropertyCount(), before + 4);
    // Leaving the slider ends its use, and the single undo that follows has to take back both
    // moves on both renderers.
    tool->onSliderBlurred(hue);

    gui.onKeyPressed(Key::Z, false, true, false);
    expectColour(renderer(r)->blendColor(), V4f(1, 0, 0, 1), "red back");
    expectColour(renderer(g)->blendColor(), V4f(0, 1, 0, 1), "green back");
    expectColour(saved(renderer(g)), V4f(0, 1, 0, 1), "green saved back");
}

TEST_F(ColourToolTest, LeavingASliderKeepsItsColoursAsTheNewBase)
{
    Node* r = tinted("r", {"1 0 0 1"});
    select({r});
    drag(ColorToolController::Hue, {0.25f});
    tool->onSliderBlurred(tool->slider(ColorToolController::Hue));
    // The slider goes back to 0 while the colours stay and become the table's new entries. Setting
    // it to 0 must therefore not be taken for a move back to the old colours.
    EXPECT_FLOAT_EQ(tool->slider(ColorToolController::Hue)->GetValue(), 0.0f);
    expectColour(renderer(r)->blendColor(), V4f(0.5f, 1, 0, 1), "kept");
    expectColour(tool->originalColors().at(renderer(r)->handle), V4f(0.5f, 1, 0, 1), "table");

    // The next use turns from there; Escape goes back only to that base.
    drag(ColorToolController::Hue, {0.25f});
    // The hue was 90 after the first use, so another quarter turn gives 180. Starting from the
    // original red would give 90 again.
    const V3f hsv = Widgets::Controllers::rgb_to_hsv(renderer(r)->blendColor());
    EXPECT_NEAR(hsv.x, 180.0f, 0.5f);
    tool->slider(ColorToolController::Hue)->OnKeyEscape(true);
    expectColour(renderer(r)->blendColor(), V4f(0.5f, 1, 0, 1), "base kept");
}

TEST_F(ColourToolTest, EscapeInASliderNotMovedUndoesNoEarlierEdit)
{
    Node* r = tinted("r", {"1 0 0 1"});
    select({r});
    drag(ColorToolController::Hue, {0.25f});
    tool->onSliderBlurred(tool->slider(ColorToolController::Hue));
    // Untouched, or moved and escaped from twice.
    struct Case {
        unsigned slider;
        std::initializer_list<float> moves;
    };
    // The earlier hue use is what a careless undo would take back. An untouched slider has no
    // change of its own to undo, and after the luminosity move the second Escape has none left.
    const Case cases[] = {{ColorToolController::Hue, {}},
                          {ColorToolController::Alpha, {}},
                          {ColorToolController::Luminosity, {0.5f}}};
    for (const Case& c : cases) {
        drag(c.slider, c.moves);
        tool->slider(c.slider)->OnKeyEscape(true);
        tool->slider(c.slider)->OnKeyEscape(true);
        expectColour(renderer(r)->blendColor(), V4f(0.5f, 1, 0, 1), "the earlier use kept");
        // Ends this use so that the next case starts with a fresh one.
        tool->onSliderBlurred(tool->slider(c.slider));
    }
}

TEST_F(ColourToolTest, ANewSelectionShowsTheMeanAlphaWithoutWritingIt)
{
    Node* a = tinted("a", {"1 0 0 0.2"});
    Node* b = tinted("b", {"0 1 0 0.6", "0 0 1 1"}, "3 0");
    select({a, b});
    // The mean is taken over renderers, not nodes: (0.2 + 0.6 + 1) / 3 = 0.6, whereas averaging
    // node by node would give 0.5.
    EXPECT_NEAR(tool->slider(ColorToolController::Alpha)->GetValue(), 0.6f, 1e-3f);
    // Setting the slider to the mean must not count as a move, or selecting nodes would overwrite
    // their different alphas with one value.
    EXPECT_EQ(setPropertyCount(), 0);
    expectColour(renderer(a)->blendColor(), V4f(1, 0, 0, 0.2f), "a untouched");
    // Relies on Alpha being numbered after the sliders that rest at 0.
    for (unsigned i = 0; i < ColorToolController::Alpha; ++i)
        EXPECT_FLOAT_EQ(tool->slider(i)->GetValue(), 0.0f) << i;
    // Two objects: no colour panel.
    EXPECT_TRUE(tool->colorPanel()->IsDisabled());

    select({});
    EXPECT_FLOAT_EQ(tool->slider(ColorToolController::Alpha)->GetValue(), 0.0f);
    // An empty selection has to empty the table too; leftover entries would let the next move
    // write to nodes no longer selected.
    EXPECT_TRUE(tool->originalColors().empty());
    // Nothing to colour: a move writes nothing.
    drag(ColorToolController::Hue, {0.5f});
    EXPECT_EQ(setPropertyCount(), 0);
}

TEST_F(ColourToolTest, TheColourPanelServesOneSelectedRendererOnly)
{
    Node* n = tinted("n", {"0.25 0.5 0.75 1", "1 1 1 1"});
    Node* bare = boxAt("bare", V2f(5, 0));
    select({bare});
    // One selected object is not enough by itself: this one offers the panel no colour to edit.
    EXPECT_TRUE(tool->colorPanel()->IsDisabled());
    select({n});
    EXPECT_FALSE(tool->colorPanel()->IsDisabled());
    EXPECT_EQ(tool->colorPanel()->GetDisplay()->GetColor(), Widgets::Color(63, 127, 191, 255));

    tool->colorPanel()->OnShowPicker(nullptr);
    // With two renderers on the node, the pick has to reach the first and leave the second white.
    pick(tool->colorPanel(), Widgets::Color(255, 0, 0, 255));
    expectColour(renderer(n, 0)->blendColor(), V4f(1, 0, 0, 1), "first renderer");
    expectColour(saved(renderer(n, 0)), V4f(1, 0, 0, 1), "first renderer saved");
    expectColour(renderer(n, 1)->blendColor(), V4f(1, 1, 1, 1), "second renderer");
}

TEST_F(ColourToolTest, GoneRenderersAreSkipped)
{
    Node* a = tinted("a", {"1 0 0 1"});
    Node* b = tinted("b", {"0 1 0 1"}, "3 0");
    select({a, b});
    a->removeComponent(renderer(a), true);
    // The table still lists the removed renderer, since the selection did not change. Its entry is
    // keyed by handle, so the next move has to look it up, find nothing and skip it.
    ASSERT_EQ(tool->originalColors().size(), 2u);
    drag(ColorToolController::Alpha, {0.5f});
    // Only b's renderer is written (the box may report one move twice).
    EXPECT_GE(setPropertyCount(), 1);
    expectColour(renderer(b)->blendColor(), V4f(0, 1, 0, 0.5f), "b");
}

} // namespace
} // namespace KRN::Test
