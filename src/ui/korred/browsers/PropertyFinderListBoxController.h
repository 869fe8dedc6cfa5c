#pragma once

#include "core/NameDatabase.h"
#include "widgets/Controls/Base.h"
#include "widgets/Events.h"

namespace Widgets::Controls {
class ListBox;
class PopUpWindow;
namespace Layout {
class TableRow;
}
} // namespace Widgets::Controls

namespace Widgets::Controllers {

// The results of the toolbar's finder box: a text of four characters or more
// searches the name database, and each hit becomes a row coloured by its
// kind, in a pop-up below the box. Picking a row shows the thing; the arrow
// at the row's right puts it on the Inspector's stack.
class PropertyFinderListBoxController : public Event::Handler {
public:
    // Texts shorter than this search nothing.
    static constexpr size_t MinSearchLength = 4;
    static constexpr int MaxResults = 35;
    // Labels longer than this keep their two ends.
    static constexpr size_t MaxLabelLength = 40;

    explicit PropertyFinderListBoxController(Controls::Base* finderBox);
    // Empties the list, so every row's reference is freed.
    virtual ~PropertyFinderListBoxController();
    PropertyFinderListBoxController(const PropertyFinderListBoxController&) = delete;
    PropertyFinderListBoxController& operator=(const PropertyFinderListBoxController&) = delete;

    // The hidden 312 x 300 pop-up below the box and its two-column list.
    void Create(Controls::Base* finderBox);

    // The box's text changed: a new search.
    void OnFilter(Controls::Base* finderBox);
    // The box took the keyboard: the last results show again (no search)
    // unless the box says nothing worth searching.
    void OnShow(Controls::Base* finderBox);
    // The box's text is neither empty nor "filter" nor "Find".
    static bool Filtered(Controls::Base* box);
    // Clears the list; a text long enough is remembered and searched, and
    // the pop-up shows the hits, or hides when there are none. A short text
    // leaves the pop-up as it is.
    void Filter(const String& text, int limit);
    // A row for one hit; returns it.
    Controls::Layout::TableRow* AddItem(const char* name, KRN::ItemType kind);
    // The last search again, so the hits follow a new scene.
    void Refresh();
    void Clear();
    void SetHidden(bool hidden);
    // The full name of the selected row, empty without one.
    String GetSelectedRowText();

    void onRowSelected(Controls::Base* row);
    void onArrowPressed(Controls::Base* button);
    void onDeleteUserData(Controls::Base* row);
    // The pop-up only hides; nothing follows.
    void OnClosed(Controls::Base*) {}

    // "[N] " and the name, a long one cut to its first and last 20 characters.
    static String Label(const char* name, KRN::ItemType kind);

    Controls::PopUpWindow* GetPopUp() const { return m_PopUp; }
    Controls::ListBox* GetList() const { return m_List; }
    const String& LastSearch() const { return m_LastSearch; }

private:
    // The pop-up went with the canvas before this controller.
    void OnPopUpDeleted(Controls::Base*);

    Controls::PopUpWindow* m_PopUp = nullptr;
    Controls::ListBox* m_List = nullptr;
    String m_LastSearch;
};

} // namespace Widgets::Controllers
