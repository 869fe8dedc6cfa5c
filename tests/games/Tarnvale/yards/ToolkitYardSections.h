#pragma once

// Panels of toolkit controls that the toolkit yard's cases build on the
// editor's canvas, each at its own place (canvas pixels, y down from the
// window's top) on a dark ground, and drive through the engine's input.
// Between their controls the pointer passes to the canvas, and so to the
// scene.
#include "components/animation/AnimationStateMachine.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeUtils.h"
#include "core/stateMachine/StateMachine.h"
#include "ui/korred/widget-extensions/Controls/StackBox.h"
#include "ui/korred/widget-extensions/Controls/StatemachineTextBox.h"
#include "ui/korred/widget-extensions/Controls/Viewers.h"
#include "widgets/Controls/Button.h"
#include "widgets/Controls/CachedTable.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/CheckBox.h"
#include "widgets/Controls/FinderTextBox.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/LabelClickable.h"
#include "widgets/Controls/ListBox.h"
#include "widgets/Controls/MenuItem.h"
#include "widgets/Controls/NumericTextBox.h"
#include "widgets/Controls/PlainMenu.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/Controls/Properties.h"
#include "widgets/Controls/RadioButtonController.h"
#include "widgets/Controls/ResizableControl.h"
#include "widgets/Controls/Resizer.h"
#include "widgets/Controls/ScrollControl.h"
#include "widgets/Controls/Slider.h"
#include "widgets/Controls/Splitter.h"
#include "widgets/Controls/TextBox.h"
#include "widgets/Controls/Toolbar.h"
#include "widgets/Controls/Tree.h"
#include "widgets/Controls/WindowControl.h"
#include "widgets/Platform.h"
#include "widgets/Renderers/Base.h"
#include "widgets/Skin.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace KRN::Test {

// A panel at a fixed place on the canvas with a ground of one colour; the
// pointer passes through it between its controls.
class YardSection : public Widgets::Controls::Base {
public:
    static constexpr Widgets::Color Background{24, 24, 24, 255};

    YardSection(Widgets::Controls::Base* parent, const Widgets::Rect& bounds) : Base(parent)
    {
        SetBounds(bounds);
        SetMouseInputEnabled(false);
    }
    void Render(Widgets::Skin::Base* skin) override
    {
        skin->GetRender()->SetDrawColor(Background);
        skin->GetRender()->DrawFilledRect(GetRenderBounds());
    }
};

// A title label, two text boxes to type, select, copy and paste between, a
// numeric and a hexadecimal box, and a label that shows what Return last
// committed in any of them.
class TextSection : public YardSection {
public:
    static constexpr Widgets::Rect Bounds{490, 0, 240, 130};
    static constexpr const char* Title = "Type, Shift+arrows, Ctrl+C/V";
    // The title is meant to be red; the engine draws every text white.
    static constexpr Widgets::Color TitleColor{188, 0, 0, 255};

    explicit TextSection(Widgets::Controls::Base* parent) : YardSection(parent, Bounds)
    {
        using namespace Widgets::Controls;
        m_title = new Label(this);
        m_title->SetPos(6, 4);
        m_title->SetText(Title, true);
        m_title->SetTextColor(TitleColor);
        m_title->SizeToContents();
        m_first = new TextBox(this);
        m_first->SetBounds(6, 22, 228, 20);
        m_second = new TextBox(this);
        m_second->SetBounds(6, 48, 228, 20);
        auto* numeric = new TextBoxNumeric(this);
        numeric->SetBounds(6, 74, 110, 20);
        auto* hex = new TextBoxHex(this);
        hex->SetBounds(124, 74, 110, 20);
        m_committed = new Label(this);
        m_committed->SetBounds(6, 102, 228, 16);
        m_committed->SetText("Return shows the text here", true);
        for (TextBox* box : {m_first, m_second, static_cast<TextBox*>(numeric), static_cast<TextBox*>(hex)})
            box->onReturnPressed.Add(this, &TextSection::onReturn);
    }

    Widgets::Controls::Label* title() const { return m_title; }
    Widgets::Controls::TextBox* first() const { return m_first; }
    Widgets::Controls::TextBox* second() const { return m_second; }

private:
    void onReturn(Widgets::Controls::Base* control)
    {
        if (auto* box = dynamic_cast<Widgets::Controls::TextBox*>(control))
            m_committed->SetText("Return: " + box->GetText(), true);
    }

    Widgets::Controls::Label* m_title;
    Widgets::Controls::TextBox* m_first;
    Widgets::Controls::TextBox* m_second;
    Widgets::Controls::Label* m_committed;
};

// A button that counts its presses on a label (a press that slides off
// counts none), a toggle, a check box with a caption that presses it, a
// group of three radio options and a plain menu of image items that flip
// their checks.
class ButtonsSection : public YardSection {
public:
    static constexpr Widgets::Rect Bounds{490, 140, 240, 200};
    static constexpr int ImageItems = 6;

    explicit ButtonsSection(Widgets::Controls::Base* parent) : YardSection(parent, Bounds)
    {
        using namespace Widgets::Controls;
        m_counter = new Button(this);
        m_counter->SetBounds(6, 6, 70, 20);
        m_counter->SetText("Press", true);
        m_counter->onPress.Add(this, &ButtonsSection::onCount);
        m_presses = new Label(this);
        m_presses->SetBounds(84, 8, 150, 16);
        m_presses->SetAlignment(Widgets::Pos::Left | Widgets::Pos::CenterV);
        m_presses->SetText("presses: 0", true);

        m_toggle = new Button(this);
        m_toggle->SetBounds(6, 32, 70, 20);
        m_toggle->SetText("Toggle", true);
        m_toggle->SetIsToggle(true);

        m_check = new CheckBox(this);
        m_check->SetPos(90, 37);
        m_caption = new LabelClickable(this);
        m_caption->SetBounds(104, 32, 80, 20);
        m_caption->SetText("Check", true);
        m_caption->onPress.Add(m_check, &CheckBox::ReceiveEventPress);

        m_radios = new RadioButtonController(this);
        m_radios->SetBounds(6, 60, 228, 10);
        for (const char* option : {"First", "Second", "Third"})
            m_radios->AddOption(option);

        // The plain menu's own docking stacks its items corner to corner;
        // here they sit in a row, as a strip lays them out.
        auto* menu = new PlainMenu(this);
        menu->SetBounds(6, 150, 228, 24);
        menu->SetPadding(Widgets::Padding(4, 4, 4, 4));
        for (int i = 0; i < ImageItems; ++i) {
            auto* item = new ImageMenuItem(menu);
            item->SetText("icon " + std::to_string(i), true);
            item->icon = i;
            menu->OnAddItem(item);
            item->Dock(Widgets::Pos::Left | Widgets::Pos::KeepHeight);
            item->SetMargin(Widgets::Margin(0, 0, 0, 4));
            m_items[i] = item;
        }
    }

    Widgets::Controls::Button* counter() const { return m_counter; }
    Widgets::Controls::Label* presses() const { return m_presses; }
    Widgets::Controls::Button* toggle() const { return m_toggle; }
    Widgets::Controls::CheckBox* checkBox() const { return m_check; }
    Widgets::Controls::LabelClickable* checkCaption() const { return m_caption; }
    Widgets::Controls::RadioButtonController* radios() const { return m_radios; }
    Widgets::Controls::ImageMenuItem* imageItem(int i) const { return m_items[i]; }

private:
    void onCount(Widgets::Controls::Base*) { m_presses->SetText("presses: " + std::to_string(++m_count), true); }

    Widgets::Controls::Button* m_counter;
    Widgets::Controls::Label* m_presses;
    Widgets::Controls::Button* m_toggle;
    Widgets::Controls::CheckBox* m_check;
    Widgets::Controls::LabelClickable* m_caption;
    Widgets::Controls::RadioButtonController* m_radios;
    Widgets::Controls::ImageMenuItem* m_items[ImageItems] = {};
    int m_count = 0;
};

// The level's root nodes in a list box sorted by name, a label naming the
// row picked last, and the scene graph as a tree whose nodes open by their
// names.
class ListsSection : public YardSection {
public:
    static constexpr Widgets::Rect Bounds{490, 350, 240, 220};
    static constexpr const char* Prompt = "Pick a row";
    // Nodes shown in the tree at most: a big level's graph stays cheap.
    static constexpr int MaxTreeNodes = 200;

    explicit ListsSection(Widgets::Controls::Base* parent) : YardSection(parent, Bounds)
    {
        // Its rows take the pointer all over the section.
        SetMouseInputEnabled(true);
        m_picked = new Widgets::Controls::Label(this);
        m_picked->SetBounds(4, 2, Bounds.w - 8, 16);
        m_picked->SetText(Prompt, true);

        const int top = 20;
        const int half = Bounds.w / 2;
        m_list = new Widgets::Controls::ListBox(this);
        m_list->SetBounds(2, top, half - 4, Bounds.h - top - 2);
        for (const Node* node : NodeManager::orderedRootNodes())
            m_list->AddItem(node->name().c_str(), node->name().c_str());
        m_list->Sort();
        m_list->onRowSelected.Add(this, &ListsSection::onRowPicked);

        m_tree = new Widgets::Controls::TreeControl(this);
        m_tree->SetBounds(half + 2, top, half - 4, Bounds.h - top - 2);
        int budget = MaxTreeNodes;
        for (const Node* node : NodeManager::orderedRootNodes()) {
            if (budget <= 0)
                break;
            --budget;
            addChildNodes(m_tree->AddNode(node->name().c_str()), node, budget);
        }
    }

    Widgets::Controls::Label* picked() const { return m_picked; }
    Widgets::Controls::ListBox* list() const { return m_list; }
    Widgets::Controls::TreeControl* tree() const { return m_tree; }

private:
    // The node's children below the tree node, depth first, while the budget lasts.
    static void addChildNodes(Widgets::Controls::TreeNode* item, const Node* node, int& budget)
    {
        for (const Node* child : node->children()) {
            if (budget <= 0)
                return;
            --budget;
            addChildNodes(item->AddNode(child->name().c_str()), child, budget);
        }
    }
    void onRowPicked(Widgets::Controls::Base*)
    {
        if (Widgets::Controls::Layout::TableRow* row = m_list->GetSelectedRow())
            m_picked->SetText(row->GetName(), true);
    }

    Widgets::Controls::Label* m_picked;
    Widgets::Controls::ListBox* m_list;
    Widgets::Controls::TreeControl* m_tree;
};

// A finder box over the top of the lists section's node list. Letters typed
// into it, in order with gaps, list the matching nodes in a pop-up below the
// box; the arrows move in it, Return takes the top row into the node list
// and Escape hides the pop-up.
class NodeFinder : public Widgets::Controls::FinderTextBox {
public:
    static constexpr int BoxHeight = 20;
    static constexpr const char* Title = "Nodes";

    // The node list moves down below the box; the pop-up lies on
    // popUpParent, which must sit at the canvas's origin.
    NodeFinder(ListsSection* lists, Widgets::Controls::Base* popUpParent) : FinderTextBox(lists), m_lists(lists)
    {
        using namespace Widgets::Controls;
        ListBox* nodes = lists->list();
        const Widgets::Rect r = nodes->GetBounds();
        SetBounds(r.x, r.y, r.w, BoxHeight);
        nodes->SetBounds(r.x, r.y + BoxHeight + 2, r.w, r.h - BoxHeight - 2);

        m_popUp = new PopUpWindow(popUpParent);
        m_popUp->SetTitle(Title);
        m_popUp->SetShowTitle(false);
        m_popUp->Hide();
        m_results = new CachedListBox(m_popUp);
        m_results->Dock(Widgets::Pos::Fill);
        for (Base* child : nodes->GetTable()->GetChildren())
            m_results->AddItem(child->GetName(), child->GetName());
        m_popUp->SetTarget(this, Widgets::Pos::Top);
        resultList = m_results;
        resultPopUp = m_popUp;

        onTextChanged.Add(this, &NodeFinder::typed);
        m_results->onRowSelected.Add(this, &NodeFinder::found);
    }

    Widgets::Controls::PopUpWindow* popUp() const { return m_popUp; }
    Widgets::Controls::CachedListBox* results() const { return m_results; }

private:
    void typed(Widgets::Controls::Base*)
    {
        if (GetText().empty()) {
            m_popUp->Hide();
            return;
        }
        m_results->Filter(GetText(), 0);
        m_popUp->Show();
    }
    void found(Widgets::Controls::Base*)
    {
        Widgets::Controls::Layout::TableRow* row = m_results->GetSelectedRow();
        if (!row)
            return;
        Widgets::Controls::ListBox* nodes = m_lists->list();
        nodes->SelectRow(nodes->GetTable()->FindRow(row->GetName()));
        m_lists->picked()->SetText(row->GetName(), true);
    }

    ListsSection* m_lists;
    Widgets::Controls::PopUpWindow* m_popUp;
    Widgets::Controls::CachedListBox* m_results;
};

// Two panes split by a bar that is dragged sideways, the whole resized by
// its bottom edge and corner.
class SplitPanel : public Widgets::Controls::ResizableControl {
public:
    static constexpr Widgets::Point MinimumSize{80, 50};
    static constexpr int SplitterWidth = 4;
    static constexpr Widgets::Color Left{70, 70, 120, 255};
    static constexpr Widgets::Color Right{120, 95, 50, 255};

    explicit SplitPanel(Widgets::Controls::Base* parent) : ResizableControl(parent)
    {
        SetMinimumSize(MinimumSize);
        SetClampMovement(true);
        m_splitter = new Widgets::Controls::SplitterBar(this);
        m_splitter->SetCursor(Widgets::CursorType::SizeLeftRight);
        m_splitter->onDragged.Add(this, &SplitPanel::onSplitterDragged);
    }

    void Render(Widgets::Skin::Base* skin) override
    {
        Widgets::Renderer::Base* render = skin->GetRender();
        const int split = m_splitter->X();
        render->SetDrawColor(Left);
        render->DrawFilledRect(Widgets::Rect(0, 0, split, Height()));
        const int right = split + m_splitter->Width();
        render->SetDrawColor(Right);
        render->DrawFilledRect(Widgets::Rect(right, 0, Width() - right, Height()));
    }
    // A new size lays the bar out again, which keeps it inside, above the
    // bottom handle.
    void OnResized() override { m_splitter->SetSize(SplitterWidth, Height() - GetBottomHandle()->Height()); }

    Widgets::Controls::SplitterBar* splitter() const { return m_splitter; }

private:
    // The bar divides sideways only.
    void onSplitterDragged(Widgets::Controls::Base*) { m_splitter->SetPos(m_splitter->X(), 0); }

    Widgets::Controls::SplitterBar* m_splitter;
};

// A field of one colour that lets the pointer through.
class ColourField : public Widgets::Controls::Base {
public:
    ColourField(Widgets::Controls::Base* parent, Widgets::Color colour) : Base(parent), m_colour(colour)
    {
        SetMouseInputEnabled(false);
    }
    void Render(Widgets::Skin::Base* skin) override
    {
        skin->GetRender()->SetDrawColor(m_colour);
        skin->GetRender()->DrawFilledRect(GetRenderBounds());
    }

private:
    Widgets::Color m_colour;
};

// A strip of three image items choosing which of three coloured pages
// shows, a 0 to 10 slider whose value a label shows, a labelled slider, and
// a split panel.
class HandlesSection : public YardSection {
public:
    static constexpr Widgets::Rect Bounds{880, 0, 260, 220};
    static constexpr int PageCount = 3;
    static constexpr Widgets::Color Pages[PageCount] = {{40, 90, 160, 255}, {160, 60, 40, 255}, {60, 140, 60, 255}};

    explicit HandlesSection(Widgets::Controls::Base* parent) : YardSection(parent, Bounds)
    {
        using namespace Widgets::Controls;
        SetPadding(Widgets::Padding(4, 4, 4, 4));
        // Docked at the top inside the padding; its items run from the left.
        m_strip = new ToolbarStrip(this);
        m_strip->SetShouldDrawBackground(true);
        m_strip->SetIsTogglebar(true);
        for (int i = 0; i < PageCount; ++i) {
            auto* item = new ImageMenuItem(this);
            item->icon = i;
            item->UserId = i;
            m_strip->AddMenuItem(item);
            item->onPress.Add(this, &HandlesSection::onPage);
            m_pages[i] = new ColourField(this, Pages[i]);
            m_pages[i]->SetBounds(4, 24, 252, 36);
            m_pages[i]->SetHidden(i != 0);
            if (i == 0)
                item->SetCheck(true);
        }

        m_slider = new HorizontalSlider(this);
        m_slider->SetBounds(4, 66, 110, 16);
        m_slider->SetRange(0, 10);
        m_slider->SetNotchCount(10);
        // Focused by a click, it steps on the arrow keys.
        m_slider->SetKeyboardInputEnabled(true);
        m_slider->onValueChanged.Add(this, &HandlesSection::onSlider);
        m_value = new Label(this);
        m_value->SetBounds(120, 66, 60, 16);
        onSlider(m_slider);

        auto* labelled = new HorizontalSliderLabeled(this);
        labelled->SetBounds(4, 88, 150, 20);
        labelled->SetRange(0, 100);
        labelled->SetNotchCount(4);
        labelled->SetClampToNotches(true);
        labelled->SetValue(25);

        m_panel = new SplitPanel(this);
        m_panel->SetBounds(4, 114, 160, 90);
        m_panel->splitter()->SetBounds(78, 0, SplitPanel::SplitterWidth, 90 - 16);
    }

    Widgets::Controls::ToolbarStrip* strip() const { return m_strip; }
    Widgets::Controls::Base* page(int i) const { return m_pages[i]; }
    Widgets::Controls::HorizontalSlider* slider() const { return m_slider; }
    Widgets::Controls::Label* value() const { return m_value; }
    SplitPanel* panel() const { return m_panel; }

private:
    // The pressed item's user id names its page.
    void onPage(Widgets::Controls::Base* control)
    {
        for (int i = 0; i < PageCount; ++i)
            m_pages[i]->SetHidden(i != control->UserId);
    }
    void onSlider(Widgets::Controls::Base*)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%.1f", double(m_slider->GetValue()));
        m_value->SetText(text, true);
    }

    Widgets::Controls::ToolbarStrip* m_strip;
    Widgets::Controls::Base* m_pages[PageCount] = {};
    Widgets::Controls::HorizontalSlider* m_slider;
    Widgets::Controls::Label* m_value;
    SplitPanel* m_panel;
};

// A column of numbered rows in a scroll control, for the wheel (with its
// momentum), the thumb's drag and its fading.
class ScrollSection : public YardSection {
public:
    static constexpr Widgets::Rect Bounds{740, 0, 130, 220};
    static constexpr const char* Title = "Wheel or drag";
    static constexpr int RowCount = 40;
    // With 40 rows of 24 in a view of 192, one wheel step (30 pixels of
    // nudge over 960 of content) moves the column by exactly one row.
    static constexpr int RowHeight = 24;
    static constexpr Widgets::Rect Column{4, 24, 122, 192};

    explicit ScrollSection(Widgets::Controls::Base* parent) : YardSection(parent, Bounds)
    {
        auto* title = new Widgets::Controls::Label(this);
        title->SetPos(6, 4);
        title->SetText(Title, true);
        title->SizeToContents();
        m_column = new Widgets::Controls::ScrollControl(this);
        m_column->SetBounds(Column);
        for (int number = 1; number <= RowCount; ++number) {
            auto* row = new Widgets::Controls::Label(m_column);
            row->SetBounds(4, (number - 1) * RowHeight, 100, RowHeight);
            row->SetText("Row " + std::to_string(number), true);
            row->SetName(std::to_string(number));
            // Rows take the pointer, so the wheel reaches the column
            // anywhere over them.
            row->SetMouseInputEnabled(true);
        }
    }

    Widgets::Controls::ScrollControl* column() const { return m_column; }
    // Rows count from 1, as they read.
    Widgets::Controls::Label* row(int number) const
    {
        Widgets::Controls::Base* inner = m_column->GetInnerPanel();
        return static_cast<Widgets::Controls::Label*>(inner->FindChildByName(std::to_string(number)));
    }

private:
    Widgets::Controls::ScrollControl* m_column;
};

// A "Dialog" button that opens a modal window holding a number field and a
// 0 to 10 slider box. While the dialog is open nothing behind it takes the
// pointer; its title drags it and its close button ends it. A dialog still
// open goes with the section.
class WindowsSection : public Widgets::Controls::Base {
public:
    static constexpr Widgets::Rect Bounds{740, 230, 400, 150};
    static constexpr Widgets::Rect DialogBounds{780, 240, 300, 120};

    explicit WindowsSection(Widgets::Controls::Base* parent) : Base(parent)
    {
        SetBounds(Bounds);
        SetMouseInputEnabled(false);
        m_button = new Widgets::Controls::Button(this);
        m_button->SetText("Dialog");
        m_button->SetBounds(8, 8, 60, 20);
        m_button->onPress.Add(this, &WindowsSection::openDialog);
    }
    // An open dialog lives on the canvas, not in this section.
    ~WindowsSection() override { delete m_dialog; }

    Widgets::Controls::Button* dialogButton() const { return m_button; }
    // Null while no dialog is open.
    Widgets::Controls::WindowControl* dialog() const { return m_dialog; }

private:
    void openDialog(Widgets::Controls::Base*)
    {
        Widgets::Controls::Canvas* canvas = GetCanvas();
        if (m_dialog || !canvas)
            return;
        auto* dialog = new Widgets::Controls::WindowControl(canvas);
        m_dialog = dialog;
        dialog->SetTitle("Dialog");
        dialog->SetBounds(DialogBounds);
        dialog->DeleteOnClose = true;
        dialog->onDeleted.Add(this, &WindowsSection::dialogGone);
        auto* number = new Widgets::Controls::NumericTextBox(dialog);
        number->SetPos(10, 10);
        auto* slider = new Widgets::Controls::NumericSliderBox(dialog);
        // Wide enough that the text shows beside the slider.
        slider->SetBounds(10, 40, 240, 20);
        slider->SetMin(0.0f);
        slider->SetMax(10.0f);
        dialog->MakeModal(false);
    }
    void dialogGone(Widgets::Controls::Base*) { m_dialog = nullptr; }

    Widgets::Controls::Button* m_button;
    Widgets::Controls::WindowControl* m_dialog = nullptr;
};

// A property sheet with the yard lamp's name and position (Return in the
// position row moves the lamp), a state box stepping the yard mill's
// animation states with Up and Down, a texture preview, and a list of the
// yard's nodes whose rows, when picked, are pinned as pills to a stack box
// (each pill's button unpins it).
class SheetSection : public YardSection {
public:
    static constexpr Widgets::Rect Bounds{1150, 0, 300, 380};
    static constexpr const char* Lamp = "toolkitYard.lamp";
    static constexpr const char* Mill = "toolkitYard.mill";
    // The nodes the pin list offers, under the yard's node.
    static constexpr const char* Yard = "toolkitYard";

    explicit SheetSection(Widgets::Controls::Base* parent) : YardSection(parent, Bounds)
    {
        using namespace Widgets::Controls;
        auto* title = new Label(this);
        title->SetBounds(6, 4, 288, 14);
        title->SetText("Return in position moves the lamp", true);

        auto* sheet = new Properties(this);
        sheet->SetBounds(6, 22, 288, 28);
        const Node* lamp = NodeManager::getNode(Lamp);
        sheet->Add("name", lamp ? lamp->fullNameText() : "");
        m_position = sheet->Add("position", "");
        m_position->onChange.Add(this, &SheetSection::onPositionEntered);
        showLamp(lamp);

        auto* stateLabel = new Label(this);
        stateLabel->SetBounds(6, 62, 50, 14);
        stateLabel->SetText("mill", true);
        m_state = new StatemachineTextBox(this);
        m_state->SetBounds(60, 60, 150, 20);

        m_viewer = new TextureViewer(this);
        m_viewer->SetPos(Bounds.w - 46, 58);

        auto* pinLabel = new Label(this);
        pinLabel->SetBounds(6, 104, 288, 14);
        pinLabel->SetText("Pick a node to pin it; x unpins", true);
        m_pinList = new ListBox(this);
        m_pinList->SetBounds(6, 122, 140, Bounds.h - 128);
        if (const Node* yard = NodeManager::getNode(Yard))
            for (const Node* child : yard->children())
                m_pinList->AddItem(child->name().c_str(), child->name().c_str());
        m_pinList->onRowSelected.Add(this, &SheetSection::onPinPicked);
        m_pins = new StackBox(this);
        m_pins->SetBounds(154, 122, 140, 0);

        Think();
    }

    // Each frame the section is drawn: the mill's machine looked up again,
    // so a mill that went leaves the box without one.
    void Think() override
    {
        StateMachine* machine = millMachine();
        if (machine != m_state->GetStateMachine())
            m_state->SetStateMachine(machine);
        // The box shows where the machine is unless the user is at it.
        if (!m_state->HasFocus())
            m_state->SetText(m_state->GetState().c_str(), false);
    }

    Widgets::Controls::PropertyRow* positionRow() const { return m_position; }
    Widgets::Controls::StatemachineTextBox* stateBox() const { return m_state; }
    Widgets::Controls::TextureViewer* viewer() const { return m_viewer; }
    Widgets::Controls::ListBox* pinList() const { return m_pinList; }
    Widgets::Controls::StackBox* pins() const { return m_pins; }
    // The mill's machine, or null.
    static StateMachine* millMachine()
    {
        Node* mill = NodeManager::getNode(Mill);
        auto* component = mill ? mill->getComponent<AnimationStateMachine>() : nullptr;
        return component ? component->machine() : nullptr;
    }

private:
    void showLamp(const Node* lamp)
    {
        char text[64] = "";
        if (lamp)
            std::snprintf(text, sizeof(text), "%g %g", double(lamp->position().x), double(lamp->position().y));
        m_position->GetProperty()->SetPropertyValue(text, false);
    }
    void onPositionEntered(Widgets::Controls::Base*)
    {
        Node* lamp = NodeManager::getNode(Lamp);
        if (!lamp)
            return;
        const std::string text = m_position->GetProperty()->GetPropertyValue();
        char* end = nullptr;
        const float x = std::strtof(text.c_str(), &end);
        if (end == text.c_str())
            return showLamp(lamp);
        const char* rest = end;
        const float y = std::strtof(rest, &end);
        NodeUtils::setNodePosition(lamp, V2f(x, end == rest ? lamp->position().y : y), false, false);
        showLamp(lamp);
    }
    void onPinPicked(Widgets::Controls::Base*)
    {
        Widgets::Controls::Layout::TableRow* row = m_pinList->GetSelectedRow();
        if (!row || m_pins->GetTable()->FindRow(row->GetName()))
            return;
        m_pins->AddItem(row->GetName(), row->GetName());
    }

    Widgets::Controls::PropertyRow* m_position;
    Widgets::Controls::StatemachineTextBox* m_state;
    Widgets::Controls::TextureViewer* m_viewer;
    Widgets::Controls::ListBox* m_pinList;
    Widgets::Controls::StackBox* m_pins;
};

} // namespace KRN::Test
