#pragma once

#include "widgets/Controls/Base.h"

namespace Widgets::Controls {
class Label;
class ListBox;
class TreeControl;
} // namespace Widgets::Controls

namespace KorrinGames {

// The gallery's lists: the level's root nodes in a list box sorted by name,
// a label naming the row picked last, and the scene graph as a tree whose
// nodes open by their names.
class GalleryLists : public Widgets::Controls::Base {
public:
    // Canvas pixels, y down from the window's top.
    static constexpr Widgets::Rect Bounds{490, 350, 240, 220};
    static constexpr Widgets::Color Background{24, 24, 24, 255};
    static constexpr const char* Name = "galleryLists";
    static constexpr const char* Prompt = "Pick a row";
    // Nodes shown in the tree at most: a big level's graph stays cheap.
    static constexpr int MaxTreeNodes = 200;

    explicit GalleryLists(Widgets::Controls::Base* parent);

    void Render(Widgets::Skin::Base* skin) override;

    Widgets::Controls::Label* picked() const { return m_picked; }
    Widgets::Controls::ListBox* list() const { return m_list; }
    Widgets::Controls::TreeControl* tree() const { return m_tree; }

private:
    void onRowPicked(Widgets::Controls::Base* control);

    Widgets::Controls::Label* m_picked = nullptr;
    Widgets::Controls::ListBox* m_list = nullptr;
    Widgets::Controls::TreeControl* m_tree = nullptr;
};

} // namespace KorrinGames
