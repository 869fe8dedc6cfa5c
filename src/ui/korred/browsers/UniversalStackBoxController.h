#pragma once

#include "base/Symbol.h"
#include "core/NameDatabase.h"
#include "widgets/Controls/Base.h"
#include "widgets/Events.h"

#include <utility>
#include <vector>

namespace Widgets::Controls {
class StackBox;
}

namespace Widgets::Controllers {

// The bookmarks at the top of the Inspector: one coloured pill per stacked
// material, node, template, component or property, each with a remove
// button. A click shows the thing again. The list is kept in the user's
// configuration as prefixed names ("#NODE#level.tree"), so it outlives the
// level and the program.
class UniversalStackBoxController : public Event::Handler {
public:
    explicit UniversalStackBoxController(Controls::Base* parent);
    // As Clear(); the box itself belongs to the GUI tree.
    ~UniversalStackBoxController() override;
    UniversalStackBoxController(const UniversalStackBoxController&) = delete;
    UniversalStackBoxController& operator=(const UniversalStackBoxController&) = delete;

    // A one-column stack box docked top, no taller than its rows.
    void Create(Controls::Base* parent);
    // Every row goes, and with it its record.
    void Clear();
    void SizeToChildren();
    void Refresh();
    // One more row; the same item twice makes two rows.
    void AddItem(const std::pair<KRN::ItemType, KRN::Symbol>& item);

    // The rows in order, each as its kind's prefix and its name.
    std::vector<KRN::Symbol> GetStackedObjects();
    // The rows anew from that form; entries without a kind's prefix or
    // without a name are dropped.
    void SetStackedObjects(const std::vector<KRN::Symbol>& objects);

    void OnRowSelected(Controls::Base* row);
    void OnRowDeleted(Controls::Base* row);
    // The remove button: the row's record goes before the row does.
    void OnRowRemoved(Controls::Base* row);

    // "#MATERIAL#", "#NODE#", "#TEMPLATE#", "#COMPONENT#", "#PROPERTY#".
    static const char* Prefix(KRN::ItemType type);
    // The kind whose prefix the entry starts with and the rest as the name;
    // false for an entry that starts with none.
    static bool Parse(const char* entry, KRN::ItemType* type, const char** name);

    Controls::StackBox* GetStackBox() const { return m_StackBox; }

private:
    // The box went with the canvas before this controller.
    void OnBoxDeleted(Controls::Base*);
    void LayOut();

    Controls::StackBox* m_StackBox = nullptr;
};

} // namespace Widgets::Controllers
