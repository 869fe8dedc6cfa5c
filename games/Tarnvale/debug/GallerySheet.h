#pragma once

#include "widgets/Controls/Base.h"

namespace Widgets::Controls {
class Label;
class ListBox;
class Properties;
class PropertyRow;
class StackBox;
class StatemachineTextBox;
class TextureViewer;
} // namespace Widgets::Controls

namespace KRN {
class Node;
class StateMachine;
} // namespace KRN

namespace KorrinGames {

// The gallery's property sheet and editor extras: a sheet with the yard
// lamp's name and position (Return in the position row moves the lamp), a
// state box stepping the yard mill's animation states with Up and Down, a
// texture preview, and a list of the yard's nodes whose rows, when picked,
// are pinned as pills to a stack box (each pill's button unpins it).
class GallerySheet : public Widgets::Controls::Base {
public:
    // Canvas pixels, y down from the window's top.
    static constexpr Widgets::Rect Bounds{1150, 0, 300, 380};
    static constexpr Widgets::Color Background{24, 24, 24, 255};
    static constexpr const char* Name = "gallerySheet";
    static constexpr const char* Lamp = "toolkitYard.lamp";
    static constexpr const char* Mill = "toolkitYard.mill";
    // The nodes the pin list offers, under the yard's node.
    static constexpr const char* Yard = "toolkitYard";

    explicit GallerySheet(Widgets::Controls::Base* parent);

    void Render(Widgets::Skin::Base* skin) override;
    // Each frame the section is drawn: the mill's machine looked up again,
    // so a mill that went leaves the box without one.
    void Think() override;

    Widgets::Controls::Properties* sheet() const { return m_sheet; }
    Widgets::Controls::PropertyRow* positionRow() const { return m_position; }
    Widgets::Controls::StatemachineTextBox* stateBox() const { return m_state; }
    Widgets::Controls::TextureViewer* viewer() const { return m_viewer; }
    Widgets::Controls::ListBox* pinList() const { return m_pinList; }
    Widgets::Controls::StackBox* pins() const { return m_pins; }
    // The mill's machine, or null.
    static KRN::StateMachine* millMachine();

private:
    void onPositionEntered(Widgets::Controls::Base* control);
    void onPinPicked(Widgets::Controls::Base* control);
    void showLamp(const KRN::Node* lamp);

    Widgets::Controls::Properties* m_sheet = nullptr;
    Widgets::Controls::PropertyRow* m_name = nullptr;
    Widgets::Controls::PropertyRow* m_position = nullptr;
    Widgets::Controls::StatemachineTextBox* m_state = nullptr;
    Widgets::Controls::TextureViewer* m_viewer = nullptr;
    Widgets::Controls::ListBox* m_pinList = nullptr;
    Widgets::Controls::StackBox* m_pins = nullptr;
};

} // namespace KorrinGames
