// The value editors' yard ("yard_valuesYard"): one editor of each kind on
// the editor's canvas, driven by the window's events; the texture picker
// narrows to what is typed, shows the texture's picture and commits a pick.
// Also in the meadow, the texture row (a windmill and its sails) and
// the template rows (two windmills of one template).
#include "games/Tarnvale/yards/ToolkitYardLevel.h"

#include "audio/SoundChannel.h"
#include "core/NodeManager.h"
#include "core/PropertyManager.h"
#include "core/TemplateManager.h"
#include "core/Layer.h"
#include "graphics/TextureManager.h"
#include "actions/EditActions.h"
#include "ui/korred/browsers/AssetBrowsers.h"
#include "ui/korred/inspector/PropertyInspectorTree.h"
#include "ui/korred/inspector/editors/PropertyEditors.h"
#include "ui/korred/inspector/rows/PropertyNodeDefController.h"
#include "widgets/Controls/CachedTable.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/CheckBox.h"
#include "widgets/Controls/ImageButton.h"
#include "widgets/Controls/ImagePanel.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/Controls/Properties.h"
#include "widgets/Controls/TextBox.h"

#include <utility>

using namespace KRN;
using namespace KRN::Test;
namespace YardEditors = Widgets::Controls::Property;

namespace {

// The fixture opens its window at this size, and the pixel reads below count rows and columns
// against the same two numbers, so 480 by 360 must stay the size of both.
constexpr int ValuesWide = 480;
constexpr int ValuesHigh = 360;

// The commits of every editor, by row name.
struct ValuesCommits : Widgets::Event::Handler {
    // The unchecked cast holds because Add connects this handler to property editors and to
    // nothing else. Name and value are copied as they stand when the event fires, so a later edit
    // leaves earlier entries alone.
    void Take(Widgets::Controls::Base* control)
    {
        auto* editor = static_cast<YardEditors::Base*>(control);
        taken.emplace_back(editor->GetName(), editor->GetPropertyValue());
    }
    std::vector<std::pair<std::string, std::string>> taken;
};

// The yard is loaded by start() and not in a SetUp, so that the meadow test can load its own level
// on the same fixture.
class ValuesYard : public ToolkitYardLevel {
protected:
    ValuesYard() : ToolkitYardLevel(ValuesWide, ValuesHigh) {}

    // Gives the canvas once the yard is loaded and the GUI is initialised and active, with the
    // editor's own screen put aside. The editor tests call it before they touch a widget.
    Widgets::Controls::Canvas* start()
    {
        loadYard("valuesYard");
        GUIManager* gui = the<GUIManager>();
        gui->init();
        gui->setActive(true);
        putEditorScreenAside();
        return the<WidgetManager>()->canvas();
    }
    // The name goes on the editor as well as on the row, since Take records the editor's name. All
    // the editors share one commits list, so a test sees at once if an editor it did not touch has
    // committed.
    YardEditors::Base* Add(Widgets::Controls::Properties* sheet, const char* name, int type)
    {
        YardEditors::Base* editor = YardEditors::CreateEditor(sheet, type);
        editor->SetName(name);
        editor->onTextEntered.Add(&commits, &ValuesCommits::Take);
        sheet->Add(name, editor);
        return editor;
    }
    // The window's pixel at a canvas point.
    static Pixel pixelAt(int x, int y)
    {
        unsigned char p[4] = {};
        // GL counts rows from the bottom, the canvas from the top: canvas row 0 is read at 359,
        // row 359 at 0. A point outside the window gives no defined pixel, so callers keep y
        // within 0 to 359.
        glReadPixels(x, ValuesHigh - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }

    // The first row of that name below a control, depth first.
    static Widgets::Controls::PropertyRow* findRow(Widgets::Controls::Base* parent, const std::string& name)
    {
        for (Widgets::Controls::Base* child : parent->GetChildren()) {
            if (auto* row = dynamic_cast<Widgets::Controls::PropertyRow*>(child);
                row && !row->IsDeleted() && row->GetLabel()->GetText() == name)
                return row;
            // A control marked deleted can still be listed among the children. Its whole subtree
            // is passed over, or a row of a discarded sheet could be returned in place of the live
            // one.
            if (child->IsDeleted())
                continue;
            if (Widgets::Controls::PropertyRow* found = findRow(child, name))
                return found;
        }
        return nullptr;
    }
    // Clicks into a row's text, erases it and types the text, then Return.
    void retype(Widgets::Controls::PropertyRow* row, const std::string& text)
    {
        auto* editor = dynamic_cast<YardEditors::Typed*>(row->GetProperty());
        // A failed ASSERT leaves only this helper; the calling test runs on, with the row
        // unchanged.
        ASSERT_TRUE(editor);
        click(editor->GetTextBox());
        // End puts the caret behind the text so that each backspace takes one character. The count
        // comes from the property's value, read once before the first key: "9 0" takes three.
        tap(Key::END);
        for (size_t i = editor->GetPropertyValue().size(); i > 0; --i)
            tap(Key::BACKSPACE);
        type(text);
        tap(Key::RETURN);
    }
    // The yellow posts on the window, the Inspector hidden for the look:
    // how many pixels and their mean column.
    std::pair<int, double> yellow()
    {
        Widgets::Controls::Base* window = the<WidgetManager>()->inspectorWindow();
        window->SetHidden(true);
        // glReadPixels gives what was last drawn, so a frame must run with the Inspector hidden
        // before the read. The window is shown again afterwards but drawn only by the caller's
        // next frame.
        frame();
        std::vector<unsigned char> rgba(size_t(ValuesWide) * ValuesHigh * 4);
        glReadPixels(0, 0, ValuesWide, ValuesHigh, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        window->SetHidden(false);
        int count = 0;
        double columns = 0.0;
        // Rows come bottom up here, which does not matter as only columns are averaged.
        for (int y = 0; y < ValuesHigh; ++y)
            for (int x = 0; x < ValuesWide; ++x) {
                const unsigned char* p = &rgba[size_t(y * ValuesWide + x) * 4];
                if (p[0] > 200 && p[1] > 200 && p[2] < 80) {
                    ++count;
                    columns += x;
                }
            }
        // With no yellow pixel the mean is 0 and not a division by zero, so callers check the
        // count before they trust the mean.
        return {count, count ? columns / count : 0.0};
    }
    static std::vector<std::string> steps()
    {
        std::vector<std::string> names;
        // "Snap" commands are left out, so tests can compare the exact list of the remaining
        // steps.
        for (const Actions::Command* c : the<UndoManager>()->commands())
            if (std::string(c->name().c_str()) != "Snap")
                names.emplace_back(c->name().c_str());
        return names;
    }

    ValuesCommits commits;
};

} // namespace

TEST_F(ValuesYard, EveryEditorSitsOnTheCanvasAndTheTexturePickerCommitsWhatIsTypedAndClicked)
{
    Widgets::Controls::Canvas* canvas = start();
    ASSERT_TRUE(canvas);
    auto* sheet = new Widgets::Controls::Properties(canvas);
    sheet->SetBounds(20, 20, 220, 200);
    struct Row {
        const char* name;
        int type;
    };
    // The order counts: the test picks the check box editor by index 0 and the texture editor by
    // index 7, and the casts below fail if a row is put in before them.
    const Row rows[] = {
        {"flag", PropertyType::Bool},   {"count", PropertyType::I32},       {"layer", int(Layer::EnumId)},
        {"state", 50},                  {"ring", PropertyType::Callback},   {"chime", PropertyType::Sound},
        {"look", PropertyType::Material}, {"texture", 51},                  {"label", PropertyType::String},
    };
    std::vector<YardEditors::Base*> editors;
    for (const Row& row : rows)
        editors.push_back(Add(sheet, row.name, row.type));
    auto* flag = dynamic_cast<YardEditors::Bool*>(editors[0]);
    auto* texture = dynamic_cast<YardEditors::TextureProperty*>(editors[7]);
    ASSERT_TRUE(flag && texture);
    frame();

    click(flag->GetCheckBox());
    EXPECT_EQ(commits.taken, (std::vector<std::pair<std::string, std::string>>{{"flag", "true"}}));
    commits.taken.clear();

    click(texture->GetTextBox());
    Widgets::Controllers::TextureBrowserController* browser = texture->GetBrowser();
    ASSERT_TRUE(browser);
    // At least two rows before typing, or the single row left afterwards would not prove any
    // narrowing.
    EXPECT_GE(browser->GetList()->GetTable()->GetChildren().size(), 2u) << "every loaded texture";
    type("yardB");
    const auto shown = browser->GetList()->GetVisibleRows(0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second->GetName(), "yardB");
    frame();
    frame();

    // The row's picture: yardB's green half on the left, its blue half right.
    Widgets::Controls::ImagePanel* image = nullptr;
    // The assignment inside the condition leaves image null when no child of the cell is an image
    // panel, which the ASSERT then catches.
    for (Widgets::Controls::Base* child : shown[0].second->GetCell(1)->GetChildren())
        if ((image = dynamic_cast<Widgets::Controls::ImagePanel*>(child)))
            break;
    ASSERT_TRUE(image);
    const Widgets::Rect r = canvasRect(image);
    ASSERT_EQ(r.w, 40);
    ASSERT_EQ(r.h, 40);
    // The picture must end inside the window, or the samples could be read from below its bottom
    // edge.
    ASSERT_LE(r.y + r.h, ValuesHigh);
    // In the 40 wide picture both samples lie 12 pixels from the middle, at 8 and 32, well away
    // from the seam between the colours and from the edges.
    const Pixel left = pixelAt(r.x + 8, r.y + 20);
    const Pixel right = pixelAt(r.x + 32, r.y + 20);
    EXPECT_NEAR(left[0], 0, 12);
    EXPECT_NEAR(left[1], 200, 12);
    EXPECT_NEAR(left[2], 0, 12);
    EXPECT_NEAR(right[0], 0, 12);
    EXPECT_NEAR(right[1], 0, 12);
    EXPECT_NEAR(right[2], 220, 12);

    click(shown[0].second);
    // The list was last cleared before the click into the text box, so this one entry also shows
    // that typing the filter committed nothing.
    EXPECT_EQ(commits.taken, (std::vector<std::pair<std::string, std::string>>{{"texture", "yardB"}}));
    EXPECT_EQ(texture->GetPropertyValue(), "yardB");
}

TEST_F(ValuesYard, TheMeadowHasASailWindmillAndTwoMillsOfOneTemplate)
{
    loadLevel("meadow");
    Node* blades = NodeManager::getNode(Symbolize("sailMill.blades"));
    ASSERT_TRUE(blades);
    const PropertyBase* textureRow = nullptr;
    // Stops at the first component that has a "texture" property; textureRow stays null if none
    // has.
    for (Component* c : blades->components())
        if ((textureRow = c->getProperty("texture")))
            break;
    ASSERT_TRUE(textureRow);
    EXPECT_EQ(YardEditors::EditorTypeOf(textureRow), YardEditors::TextureType);
    for (const char* sail : {"sailLinen", "sailStriped"})
        EXPECT_TRUE(the<TextureManager>()->getIfLoaded(FixedSymbolize(sail))) << sail;
    EXPECT_TRUE(NodeManager::getNode(Symbolize("chime"))) << "the sound row of the chime";

    // Two mills of one template: only millB keeps a position of its own.
    Node* millA = NodeManager::getNode(Symbolize("millPair.millA"));
    Node* millB = NodeManager::getNode(Symbolize("millPair.millB"));
    ASSERT_TRUE(millA && millB);
    TemplateManager* templates = the<TemplateManager>();
    ASSERT_TRUE(templates->getLinkInfo(millA) && templates->getLinkInfo(millB));
    EXPECT_EQ(templates->getLinkInfo(millA)->templ, templates->getLinkInfo(millB)->templ);
    PropertyBase* position = the<PropertyManager>()->get("Node::Def.position");
    EXPECT_FALSE(templates->checkOverridden(millA, position));
    EXPECT_TRUE(templates->checkOverridden(millB, position));
}

TEST_F(ValuesYard, RowsOfTwoPostsOfOneTemplateMoveOneTheTemplateTheOtherAndOverrideOffReverts)
{
    start();
    WidgetManager* widgets = the<WidgetManager>();
    Widgets::Controls::Base* window = widgets->inspectorWindow();
    ASSERT_TRUE(window && widgets->inspector());
    window->SetHidden(false);
    // The Inspector takes the left 300 of the 480 columns at full height, which is why yellow()
    // hides it before counting.
    window->SetBounds(0, 0, 300, ValuesHigh);
    Node* postA = NodeManager::getNode(Symbolize("valuesYard.postA"));
    Node* postB = NodeManager::getNode(Symbolize("valuesYard.postB"));
    ASSERT_TRUE(postA && postB);
    GUIManager* gui = the<GUIManager>();
    gui->clearSelection();
    gui->objectSelection().addObject(postB);
    widgets->inspector()->BrowseSelection();
    frame();
    // The baseline for both later looks: its mean column for the move east, its count for the
    // overlap at the end.
    const auto apart = yellow();
    ASSERT_GT(apart.first, 0) << "both posts in view";
    // Draws the Inspector again after yellow() hid it, before its rows are searched and clicked.
    frame();

    // The instance's own row: an undoable move.
    the<UndoManager>()->clear();
    Widgets::Controls::PropertyRow* position = findRow(widgets->inspector(), "position");
    ASSERT_TRUE(position);
    retype(position, "9 0");
    EXPECT_EQ(postB->position(), V2f(9, 0));
    EXPECT_EQ(steps(), std::vector<std::string>{"moveTo"});
    const auto moved = yellow();
    // The selection's frame over postB changes a few pixels: the mean moves.
    EXPECT_GT(moved.second, apart.second + 5.0) << "postB went east";

    // The template's row: the post at the template's place follows, the
    // other keeps its own place, and nothing is undoable.
    the<UndoManager>()->clear();
    widgets->inspector()->BrowseTemplate("ValuesPost");
    frame();
    frame();
    // Looked up afresh after each Browse call, since the pointer from before may name a row that
    // is no longer shown.
    Widgets::Controls::PropertyRow* templatePosition = findRow(widgets->inspector(), "position");
    ASSERT_TRUE(templatePosition);
    retype(templatePosition, "2 0");
    EXPECT_EQ(postA->position(), V2f(2, 0));
    EXPECT_EQ(postB->position(), V2f(9, 0));
    EXPECT_TRUE(steps().empty());

    // Override off: the instance goes to the template's place, no step.
    widgets->inspector()->BrowseSelection();
    frame();
    frame();
    position = findRow(widgets->inspector(), "position");
    ASSERT_TRUE(position);
    auto* controller = static_cast<Widgets::Controllers::PropertyNodeDefController*>(position->GetProperty()->UserData);
    ASSERT_TRUE(controller && controller->overrideBox());
    // The click toggles, so the box has to be on beforehand for the click to mean override off.
    ASSERT_TRUE(controller->overrideBox()->GetToggleState());
    click(controller->overrideBox());
    // The template's place is now the 2 0 typed above, so the post goes there and not to where it
    // stood at the start.
    EXPECT_EQ(postB->position(), V2f(2, 0));
    EXPECT_FALSE(the<TemplateManager>()->checkOverridden(postB, controller->defProperty()));
    EXPECT_TRUE(steps().empty());
    const auto together = yellow();
    // Two posts apart show twice the yellow of two that coincide: 1000 pixels would drop to about
    // 500, under the limit of 750. The slack leaves room for the selection's frame.
    EXPECT_LT(together.first, apart.first * 3 / 4) << "one on the other: " << together.first << " of " << apart.first;
}
