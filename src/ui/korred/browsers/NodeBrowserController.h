#pragma once

#include "base/Symbol.h"
#include "memory/ObjectPool.h"
#include "widgets/Events.h"

#include <map>

namespace KRN {
class Component;
class Node;
} // namespace KRN

namespace Widgets::Controls {
class Base;
class Button;
class CachedListBox;
class ListBox;
class PopUpWindow;
class StackBox;
class TextBox;
namespace Layout {
class TableRow;
}
} // namespace Widgets::Controls

namespace Widgets::Controllers {

// The Node pop-up: the components of the selected node (each removable),
// "Add Node" and "Add Component", whose catalogue sorts every concrete
// component class into categories by name and base class, every class also
// under "All" with a filter field.
class NodeBrowserController : public Event::Handler {
public:
    // A pop-up parent becomes the browser's own pop-up; any other parent
    // gets a new one on its canvas.
    explicit NodeBrowserController(Controls::Base* parent);
    ~NodeBrowserController() override;

    // Lists the node's components by class, ignoring case (null: none).
    void browse(KRN::Node* node);
    void browseComponents();
    void addSublist(Controls::Base* list, KRN::Symbol category);
    Controls::Layout::TableRow* addRow(KRN::Symbol category, const char* className);
    void onGroupSelected(Controls::Base* row);
    void OnComponentPanelShow(Controls::Base* button);
    // Adds the picked class to the browsed node once its requirements are
    // there; otherwise an Error notice per missing class.
    void OnComponentSelected(Controls::Base* row);
    void OnComponentRemoved(Controls::Base* row);
    // A new node in the isolation root, or a new root on "main"; selected.
    void OnNodeAdd(Controls::Base* button);
    void OnFilterEdited(Controls::Base* textBox);
    Controls::Layout::TableRow* addItem(KRN::Component* component);
    void setSelection(const String& name);
    String getSelection();
    void OnComponentPanelClosed(Controls::Base*) {}

    // Null once the browsed node is gone.
    KRN::Node* browsedNode() const;
    Controls::PopUpWindow* popUp() const { return m_popUp; }
    Controls::StackBox* componentStack() const { return m_stack; }
    Controls::Button* addNodeButton() const { return m_addNode; }
    Controls::Button* addComponentButton() const { return m_addComponent; }
    Controls::PopUpWindow* componentsPopUp() const { return m_componentsPopUp; }
    // The catalogue's parts, made on first use.
    Controls::CachedListBox* categoryListOf(KRN::Symbol category);
    Controls::PopUpWindow* categoryPopUp(KRN::Symbol category);
    Controls::ListBox* catalogue()
    {
        ensureCatalogue();
        return m_categoryList;
    }
    Controls::TextBox* filterBox()
    {
        ensureCatalogue();
        return m_filter;
    }

    // The catalogue's separator row.
    static const char* const Separator;

private:
    // The catalogue is filled when the components pop-up first opens.
    void ensureCatalogue();

    KRN::PoolHandle m_node;
    bool m_catalogueBuilt = false;
    Controls::PopUpWindow* m_popUp = nullptr;
    Controls::StackBox* m_stack = nullptr;
    Controls::Button* m_addNode = nullptr;
    Controls::Button* m_addComponent = nullptr;
    Controls::PopUpWindow* m_componentsPopUp = nullptr;
    Controls::ListBox* m_categoryList = nullptr;
    Controls::TextBox* m_filter = nullptr;
    std::map<KRN::Symbol, Controls::PopUpWindow*> m_categoryPopUps;
    std::map<KRN::Symbol, Controls::CachedListBox*> m_categoryLists;
};

} // namespace Widgets::Controllers
