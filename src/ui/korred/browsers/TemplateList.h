#pragma once

#include "base/Symbol.h"
#include "widgets/Controls/ListBox.h"

#include <map>

namespace Widgets::Controls {

class PopUpWindow;

// The Templates pop-up's list: a row per template scope ("global",
// "project", an environment, "level"), each opening a pop-up to its right
// with that scope's templates; picking a template places a new node of it.
class TemplateList : public ListBox {
public:
    explicit TemplateList(Base* parent);
    ~TemplateList() override;

    // Rebuilds the rows and the scopes' pop-ups from the loaded templates;
    // the pop-ups of the previous build are deleted.
    void Browse();
    void addSublist(Base* parent, KRN::Symbol group);
    // One scope's pop-up at a time.
    void onGroupSelected(Base* row);
    void onTemplateSelected(Base* row);
    // The selected scope row's text, or empty.
    String GetSelectedRowText();

    PopUpWindow* groupPopUp(KRN::Symbol group) const;
    ListBox* groupList(KRN::Symbol group) const;

private:
    void DeletePopUps();
    // A pop-up deleted with the canvas is forgotten.
    void OnPopUpDeleted(Base* popUp);

    std::map<KRN::Symbol, PopUpWindow*> m_popUps;
    std::map<KRN::Symbol, ListBox*> m_lists;
};

} // namespace Widgets::Controls
