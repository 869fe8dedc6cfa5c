// The typed value editors: which editor a property gets, and how each one
// shows, edits and commits its text.
#include "widgets/HandlesTestSupport.h"

#include "common/ComponentSupport.h"
#include "componentsystem/ComponentManager.h"
#include "components/ai/Brain.h"
#include "core/Enum.h"
#include "core/Node.h"
#include "core/PropertyManager.h"
#include "core/PropertyRegistrar.h"
#include "core/stateMachine/StateMachine.h"
#include "core/Layer.h"
#include "ui/korred/inspector/editors/ColorSelectors.h"
#include "ui/korred/inspector/editors/PropertyEditors.h"
#include "ui/korred/widget-extensions/Controls/StatemachineTextBox.h"
#include "widgets/Controls/Button.h"
#include "widgets/Controls/CachedTable.h"
#include "widgets/Controls/CheckBox.h"
#include "widgets/Controls/NumericTextBox.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/Controls/TextBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

namespace ValueEditors = Widgets::Controls::Property;

namespace {

// One property of every kind the type table tells apart.
struct EditorSample {
    bool flag = false;
    int32_t count = 0;
    float heading = 0.0f;
    KRN::V4f tint;
    KRN::Symbol material;
    KRN::Symbol chime;
    KRN::Symbol texture;
    KRN::Symbol label;
    KRN::Layer::Value layer = KRN::Layer::None;
    std::vector<float> weights;
    void ring() {}
};

// A texture held as a FixedSymbol.
struct EditorSampleKeyed {
    KRN::FixedSymbol texture;
};

// Registers both sample structs on the first call and only looks them up later, with
// "EditorSample.flag" as the sign that this has been done. The name "fixedTexture" is an alias
// used here alone, because both structs have a property called "texture".
const KRN::PropertyBase* sampleProperty(const char* name)
{
    auto* properties = the<KRN::PropertyManager>();
    if (!properties->get("EditorSample.flag")) {
        using namespace KRN;
        // The enum has to exist before the "layer" member below refers to it by its id, and it is
        // set up only if nothing has done so already.
        if (!Enum::get(Layer::EnumId))
            Layer::preMain();
        PropertyRegistrar<EditorSample> p("EditorSample");
        p.member("flag", &EditorSample::flag, false);
        p.member("count", &EditorSample::count, 0, "min=0 max=10 step=1 hint='How many'");
        // An angle with the same range and step as "count", so a test can show that the same hints
        // act on one and not on the other.
        p.member<PropertyType::Angle>("heading", &EditorSample::heading, 0.0f, "min=0 max=10 step=1");
        p.member<PropertyType::Color4f>("tint", &EditorSample::tint, V4f());
        p.member<PropertyType::Material>("material", &EditorSample::material, Symbol());
        p.member<PropertyType::Sound>("chime", &EditorSample::chime, Symbol());
        p.member("texture", &EditorSample::texture, Symbol());
        p.member("label", &EditorSample::label, Symbol());
        p.member<Layer::EnumId>("layer", &EditorSample::layer, Layer::None);
        // A list of floats has no enum behind it, yet it gets the enum editor; this is the case in
        // which that editor has to work as plain text.
        p.member("weights", &EditorSample::weights, std::vector<float>());
        p.callback("ring", &EditorSample::ring);
        PropertyRegistrar<EditorSampleKeyed> k("EditorSampleKeyed");
        k.member("texture", &EditorSampleKeyed::texture, FixedSymbol());
    }
    if (std::string(name) == "fixedTexture")
        return properties->get("EditorSampleKeyed", "texture");
    return properties->get("EditorSample", name);
}

// The editor's text at each call of an event.
struct TextRecorder : Widgets::Event::Handler {
    // Subscribes itself to the event on construction. It keeps the editor's text as it stood at
    // each call, which the event log cannot show because it records only names.
    TextRecorder(ValueEditors::Base* editor_, Widgets::Event::Caller& caller) : editor(editor_) { caller.Add(this, &TextRecorder::Heard); }
    void Heard(Widgets::Controls::Base*) { texts.push_back(editor->GetPropertyValue()); }
    ValueEditors::Base* editor;
    std::vector<std::string> texts;
};

class PropertyEditorsTest : public HandlesTest::HandlesFixture {
protected:
    // The editor a live row makes for the property, on the canvas, laid out.
    ValueEditors::Base* Make(const char* property)
    {
        // Follows the steps of a live row: the property decides the type, the type the editor, and
        // the hints are applied before the editor joins the sheet. Listening starts after that, so
        // the log holds only what the test causes. All editors made in one test share the log, so
        // Count adds up their events.
        const KRN::PropertyBase* p = sampleProperty(property);
        const int type = ValueEditors::EditorTypeOf(p);
        ValueEditors::Base* editor = ValueEditors::CreateEditor(Sheet(), type);
        ValueEditors::ApplyHints(editor, p, type);
        Sheet()->Add(property, editor);
        log.Listen(editor->onTextEntered, "entered");
        log.Listen(editor->onChange, "change");
        // The layout has to be done before a test clicks, because ClickInto works from the
        // control's position.
        Settle();
        return editor;
    }
    // Rows as the inspector lays them, 20 pixels high.
    Widgets::Controls::Properties* Sheet()
    {
        // Made on first use and then shared, so several editors made in one test become rows of
        // the same sheet.
        if (!sheet) {
            sheet = new Widgets::Controls::Properties(canvas);
            sheet->SetBounds(100, 100, 300, 300);
        }
        return sheet;
    }
    int Count(const std::string& name) const { return int(std::count(log.entries.begin(), log.entries.end(), name)); }
    void ClickInto(Widgets::Controls::Base* control)
    {
        // Goes through a real mouse click at the control's middle, so the control must be laid out
        // and not covered; the click also gives it the focus that typed keys need.
        const Widgets::Point at = Middle(control);
        Click(at.x, at.y);
    }

    HandlesTest::EventLog log;
    Widgets::Controls::Properties* sheet = nullptr;
};

TEST_F(PropertyEditorsTest, TheTypeTablePicksEachPropertysEditor)
{
    struct Case {
        const char* property;
        const std::type_info& editor;
    };
    const Case cases[] = {
        {"flag", typeid(ValueEditors::Bool)},
        {"count", typeid(ValueEditors::Numeric)},
        {"heading", typeid(ValueEditors::Numeric)},
        {"tint", typeid(ValueEditors::HSVAColorSelector)},
        {"ring", typeid(ValueEditors::Callback)},
        {"material", typeid(ValueEditors::MaterialProperty)},
        {"chime", typeid(ValueEditors::SoundProperty)},
        {"texture", typeid(ValueEditors::TextureProperty)},
        {"fixedTexture", typeid(ValueEditors::TextureProperty)},
        {"label", typeid(ValueEditors::Typed)},
        {"layer", typeid(ValueEditors::EnumProperty)},
        {"weights", typeid(ValueEditors::EnumProperty)},
    };
    // typeid on the dereferenced editor gives its actual class, so the match is exact and a class
    // derived from the expected one would fail.
    for (const Case& c : cases) {
        ValueEditors::Base* editor = ValueEditors::CreateEditor(canvas, ValueEditors::EditorTypeOf(sampleProperty(c.property)));
        EXPECT_EQ(typeid(*editor), c.editor) << c.property;
    }
    // Template rows take only a Symbol by its name.
    EXPECT_EQ(ValueEditors::EditorTypeOf(sampleProperty("fixedTexture"), false), KRN::PropertyType::FixedSymbol);
    // Without the live-row flag the FixedSymbol texture falls back to its plain type, while the
    // one held as a Symbol is still recognised as a texture.
    EXPECT_EQ(ValueEditors::EditorTypeOf(sampleProperty("texture"), false), ValueEditors::TextureType);
    EXPECT_EQ(typeid(*ValueEditors::CreateEditor(canvas, ValueEditors::StateMachineType)), typeid(ValueEditors::State));

    auto* layer = dynamic_cast<ValueEditors::EnumProperty*>(Make("layer"));
    auto* weights = dynamic_cast<ValueEditors::EnumProperty*>(Make("weights"));
    ASSERT_TRUE(layer && weights);
    // Both properties get the same editor class, and only the enum tells them apart: "layer" has
    // one, "weights" has null.
    EXPECT_EQ(layer->GetEnum(), KRN::Enum::get(KRN::Layer::EnumId));
    EXPECT_EQ(weights->GetEnum(), nullptr);
}

TEST_F(PropertyEditorsTest, ABoolIsCheckedOnlyForTrueAndCommitsEveryClick)
{
    auto* editor = dynamic_cast<ValueEditors::Bool*>(Make("flag"));
    ASSERT_TRUE(editor);
    // Only the exact text "true" checks the box. Another case, the digit 1 and a trailing space
    // all leave it unchecked, and setting the text with false as second argument fires no event.
    for (const char* text : {"true", "True", "1", "false", "true ", ""}) {
        editor->SetPropertyValue(text, false);
        EXPECT_EQ(editor->GetCheckBox()->IsChecked(), std::string(text) == "true") << text;
    }
    EXPECT_TRUE(log.entries.empty());
    EXPECT_TRUE(editor->GetTextBox()->Hidden());

    // The last text set was empty, so the box starts unchecked: the first click gives "true" and
    // the second "false", each with a commit of its own.
    ClickInto(editor->GetCheckBox());
    EXPECT_EQ(Count("entered"), 1);
    EXPECT_EQ(editor->GetPropertyValue(), "true");
    ClickInto(editor->GetCheckBox());
    EXPECT_EQ(Count("entered"), 2);
    EXPECT_EQ(editor->GetPropertyValue(), "false");
}

TEST_F(PropertyEditorsTest, NumericRowsTakeTheHintsButAnglesKeepTheBoxDefaults)
{
    auto* count = dynamic_cast<ValueEditors::Numeric*>(Make("count"));
    auto* heading = dynamic_cast<ValueEditors::Numeric*>(Make("heading"));
    ASSERT_TRUE(count && heading);
    EXPECT_EQ(count->GetNumericBox()->GetMax(), 10.0f);
    EXPECT_EQ(count->GetNumericBox()->GetStep(), 1.0f);
    EXPECT_EQ(count->GetNumericBox()->GetPrecision(), 0u);
    ASSERT_TRUE(count->GetToolTip());

    count->SetPropertyValue("3", false);
    ClickInto(count->GetNumericBox());
    // Selecting everything makes the typed digits replace the 3 instead of joining it.
    count->GetNumericBox()->OnSelectAll(nullptr);
    // Attached only now, so the texts recorded come from the typing and not from setting the
    // value.
    TextRecorder changes(count, count->onChange);
    Type("12");
    // Typing over the selection erases it first.
    EXPECT_EQ(changes.texts, (std::vector<std::string>{"", "1", "12"}));
    // While typing, 12 may stand although the maximum is 10. Return brings it into range, so the
    // value and the text both become 10, with a single commit.
    Tap(Widgets::Key::Return);
    EXPECT_EQ(count->GetNumericBox()->GetValue(), 10.0f);
    EXPECT_EQ(count->GetPropertyValue(), "10");
    EXPECT_EQ(Count("entered"), 1);

    // Up steps by the hint's step within its range.
    count->SetPropertyValue("9", false);
    ClickInto(count->GetNumericBox());
    // The first Up goes from 9 to 10 and the second stays there, because stepping stops at the
    // maximum.
    Tap(Widgets::Key::Up);
    Tap(Widgets::Key::Up);
    EXPECT_EQ(count->GetNumericBox()->GetValue(), 10.0f);

    // 720 lies far beyond the hinted maximum of 10 and survives Return, and the step is 0.1 and
    // not the hinted 1, so neither hint has reached the angle's box.
    heading->SetPropertyValue("720", false);
    ClickInto(heading->GetNumericBox());
    Tap(Widgets::Key::Return);
    EXPECT_EQ(heading->GetNumericBox()->GetValue(), 720.0f);
    EXPECT_EQ(heading->GetNumericBox()->GetStep(), 0.1f);
    EXPECT_FALSE(heading->GetToolTip()) << "an angle row takes no hints";
}

TEST_F(PropertyEditorsTest, TheEnumPickerShowsTheValueAndCommitsAPickOnce)
{
    auto* editor = dynamic_cast<ValueEditors::EnumProperty*>(Make("layer"));
    ASSERT_TRUE(editor);
    editor->SetPropertyValue("main", false);
    // Clicking into the text box is what opens the picker; the test never asks for it directly.
    ClickInto(editor->GetTextBox());
    Widgets::Controls::PopUpWindow* picker = editor->GetPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->GetTitle()->GetText(), "Layer");
    EXPECT_EQ(picker->Width(), 128);
    EXPECT_EQ(picker->Height(), 200);
    auto* list = dynamic_cast<Widgets::Controls::CachedListBox*>(picker->FindChildByName("picker", true));
    ASSERT_TRUE(list);
    // The picker opens with the current value's row already selected. This must not count as a
    // pick, or opening it would commit a value.
    ASSERT_TRUE(list->GetSelectedRow());
    EXPECT_EQ(list->GetSelectedRow()->GetName(), "main");
    EXPECT_TRUE(log.entries.empty()) << "showing the value selected fires nothing";

    // Rows follow the enum's own label table.
    const auto& labels = KRN::Enum::get(KRN::Layer::EnumId)->labels();
    ASSERT_EQ(list->GetTable()->GetChildren().size(), labels.size());
    EXPECT_EQ(list->GetTable()->GetRow(0)->GetName(), labels.begin()->first.c_str());

    // Calls the row's click handler directly. One pick fires change twice but commits once, so
    // code that must run once per pick has to listen to the commit.
    list->GetTable()->FindRow("front")->OnMouseClickLeft(0, 0, true);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"change", "change", "entered"}));
    EXPECT_EQ(editor->GetPropertyValue(), "front");
    EXPECT_EQ(editor->GetPicker(), nullptr);
    // The editor has let go of the picker, which is only marked deleted so far. The old pointer is
    // read here, before Settle().
    EXPECT_TRUE(picker->IsDeleted());
    Settle();

    // Return commits the typed text and closes the picker.
    editor->GetTextBox()->Blur();
    ClickInto(editor->GetTextBox());
    ASSERT_TRUE(editor->GetPicker());
    editor->GetTextBox()->OnSelectAll(nullptr);
    Type("back");
    // Typing has fired changes of its own, and the earlier pick left a commit in the log, so it is
    // emptied to count only what Return does.
    log.entries.clear();
    Tap(Widgets::Key::Return);
    EXPECT_EQ(Count("entered"), 1);
    EXPECT_EQ(editor->GetPropertyValue(), "back");
    EXPECT_EQ(editor->GetPicker(), nullptr);

    // A blur closes it too.
    ClickInto(editor->GetTextBox());
    ASSERT_TRUE(editor->GetPicker());
    editor->GetTextBox()->Blur();
    EXPECT_EQ(editor->GetPicker(), nullptr);
}

TEST_F(PropertyEditorsTest, AnEnumEditorWithoutAnEnumEditsPlainText)
{
    auto* editor = dynamic_cast<ValueEditors::EnumProperty*>(Make("weights"));
    ASSERT_TRUE(editor);
    // Counting the canvas's children shows that no pop-up was created at all, which a null picker
    // alone would not prove.
    const size_t before = canvas->GetChildren().size();
    ClickInto(editor->GetTextBox());
    EXPECT_EQ(editor->GetPicker(), nullptr);
    EXPECT_EQ(canvas->GetChildren().size(), before);
    Type("0.5 2");
    Tap(Widgets::Key::Return);
    EXPECT_EQ(Count("entered"), 1);
    EXPECT_EQ(editor->GetPropertyValue(), "0.5 2");
}

TEST_F(PropertyEditorsTest, ACallbackRunsOnceWhenTheMouseIsReleasedAnywhere)
{
    auto* editor = dynamic_cast<ValueEditors::Callback*>(Make("ring"));
    ASSERT_TRUE(editor);
    const Widgets::Point on = Middle(editor->GetButton());
    MoveTo(on.x, on.y);
    Press(true);
    EXPECT_EQ(Count("entered"), 0);
    // The release comes 200 pixels lower, well off a row 20 pixels high, and still runs the
    // callback. Pressing alone did not run it.
    MoveTo(on.x, on.y + 200);
    Press(false);
    EXPECT_EQ(Count("entered"), 1);
    EXPECT_EQ(editor->GetPropertyValue(), "");
    // A callback has no value to show, so text given to the editor is dropped and its value stays
    // empty.
    editor->SetPropertyValue("ignored", false);
    EXPECT_EQ(editor->GetPropertyValue(), "");
}

TEST_F(PropertyEditorsTest, StateForgetsTheMachineOfAComponentThatWent)
{
    // This is the one test here that needs live components, so it starts them itself and releases
    // them at the end.
    KRN::Test::startComponents(8);
    KRN::Node* node = KRN::Test::loadNode(R"(<node name="warden"><Brain/></node>)");
    ASSERT_TRUE(node);
    auto* brain = static_cast<KRN::Brain*>(
        KRN::ComponentManager::getComponent(KRN::FixedSymbolize("Brain"), node->components()));
    ASSERT_TRUE(brain && brain->machine());

    // Made by its type number and not through Make, since no sample property leads to this editor.
    // It is therefore added to the sheet by hand, and only its changes are logged.
    auto* editor = dynamic_cast<ValueEditors::State*>(ValueEditors::CreateEditor(Sheet(), ValueEditors::StateMachineType));
    ASSERT_TRUE(editor);
    Sheet()->Add("state", editor);
    log.Listen(editor->onChange, "change");
    // The editor gets the component along with its machine, so that it can notice when the
    // component has gone and the machine pointer must no longer be used.
    editor->SetStateMachine(brain, brain->machine());
    // The machine and the editor's text are put on the same state, so a step with Up has a
    // definite start and must lead to a different text.
    brain->machine()->changeState("resting");
    editor->SetPropertyValue("resting", false);
    Settle();
    ClickInto(editor->GetStateBox());
    Tap(Widgets::Key::Up);
    EXPECT_NE(editor->GetPropertyValue(), "resting") << "Up steps while the component lives";
    EXPECT_EQ(Count("change"), 1);

    const std::string shown = editor->GetPropertyValue();
    // Frees the component while the editor and its inner box still refer to its machine, and with
    // the box still focused, so the next keys reach it in that condition.
    KRN::ComponentManager::freeComponent(brain->type(), brain->handle);
    Tap(Widgets::Key::Up);
    Tap(Widgets::Key::Down);
    // Both the editor and the box inside it must have dropped the machine. The text shown stays as
    // it was and the change count stays at 1, so the two keys had no effect on the value.
    EXPECT_EQ(editor->GetStateMachine(), nullptr);
    EXPECT_EQ(editor->GetStateBox()->GetStateMachine(), nullptr);
    EXPECT_EQ(editor->GetPropertyValue(), shown);
    EXPECT_EQ(Count("change"), 1);
    KRN::Test::releaseComponents();
}

} // namespace
