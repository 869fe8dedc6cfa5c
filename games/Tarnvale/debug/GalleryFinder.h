#pragma once

#include "widgets/Controls/FinderTextBox.h"

namespace Widgets::Controls {
class CachedListBox;
class PopUpWindow;
} // namespace Widgets::Controls

namespace KorrinGames {

class GalleryLists;

// The gallery's finder: a box above the lists section's node list. Letters
// typed into it, in order with gaps, list the matching nodes in a pop-up
// below the box; the arrows move in it, Return takes the top row into the
// node list and Escape hides the pop-up.
class GalleryFinder : public Widgets::Controls::FinderTextBox {
public:
    static constexpr const char* Name = "galleryFinder";
    static constexpr int BoxHeight = 20;
    static constexpr const char* Title = "Nodes";

    // The box takes the top of the lists section's node list, which moves
    // down; the pop-up lies on popUpParent, which must sit at the canvas's
    // origin.
    GalleryFinder(GalleryLists* lists, Widgets::Controls::Base* popUpParent);

    Widgets::Controls::PopUpWindow* popUp() const { return m_popUp; }
    Widgets::Controls::CachedListBox* results() const { return m_results; }

private:
    void typed(Widgets::Controls::Base* control);
    void found(Widgets::Controls::Base* control);

    GalleryLists* m_lists;
    Widgets::Controls::PopUpWindow* m_popUp = nullptr;
    Widgets::Controls::CachedListBox* m_results = nullptr;
};

} // namespace KorrinGames
