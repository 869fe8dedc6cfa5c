/*
 * Keeps a one-column list of bookmarked items, each row owning an ItemReference through its
 * UserData. Rows come in through AddItem, either directly or from stored text by way of
 * SetStackedObjects and Parse, and GetStackedObjects turns them back into text with Prefix. A
 * click hands the row's record to WidgetManager; a removal by the user has the list stored again.
 * The box belongs to the GUI tree, so OnBoxDeleted nulls the shared pointer, and LayOut, Clear,
 * AddItem and GetStackedObjects test it first.
 */
#include "ui/korred/browsers/UniversalStackBoxController.h"

#include "base/Singleton.h"
#include "ui/korred/inspector/rows/PropertyNodeBaseController.h"
#include "ui/korred/root/WidgetManager.h"
#include "ui/korred/toolkit/KorredSkin.h"
#include "ui/korred/widget-extensions/Controls/StackBox.h"
#include "widgets/Controls/Table.h"

#include <cstring>
#include <iterator>
#include <string>

namespace Widgets::Controllers {

namespace {

// By item kind: material, node, template, component, property.
constexpr const char* stackPrefixes[] = {"#MATERIAL#", "#NODE#", "#TEMPLATE#", "#COMPONENT#", "#PROPERTY#"};
// Prefix and Parse cast between ItemType and an index into this table, so its order must follow
// the enum's.
constexpr int stackKinds = int(std::size(stackPrefixes));

// Null both for a null row and for a row whose record was already freed, so callers need a single
// test.
KRN::ItemReference* stackRecordOf(Controls::Base* row)
{
    return row ? static_cast<KRN::ItemReference*>(row->UserData) : nullptr;
}

} // namespace

UniversalStackBoxController::UniversalStackBoxController(Controls::Base* parent) { Create(parent); }

UniversalStackBoxController::~UniversalStackBoxController() { Clear(); }

void UniversalStackBoxController::Create(Controls::Base* parent)
{
    m_StackBox = new Controls::StackBox(parent);
    m_StackBox->GetTable()->SetColumnCount(1);
    m_StackBox->Dock(Pos::Top);
    m_StackBox->SetHeight(0);
    m_StackBox->SetKeyboardInputEnabled(false);
    m_StackBox->SetRowsStaySelected(false);
    m_StackBox->onDeleted.Add(this, &UniversalStackBoxController::OnBoxDeleted);
    m_StackBox->onRowRemoved.Add(this, &UniversalStackBoxController::OnRowRemoved);
}

void UniversalStackBoxController::OnBoxDeleted(Controls::Base*) { m_StackBox = nullptr; }

void UniversalStackBoxController::LayOut()
{
    if (!m_StackBox)
        return;
    // The table is laid out first, because the box then takes its size from its children.
    m_StackBox->GetTable()->QuickLayout();
    m_StackBox->SizeToChildren(true, true);
}

void UniversalStackBoxController::Clear()
{
    if (!m_StackBox)
        return;
    m_StackBox->Clear();
    LayOut();
}

void UniversalStackBoxController::SizeToChildren() { LayOut(); }

void UniversalStackBoxController::Refresh() { LayOut(); }

void UniversalStackBoxController::AddItem(const std::pair<KRN::ItemType, KRN::Symbol>& item)
{
    if (!m_StackBox)
        return;
    // Fixed: the row outlives the level whose names it shows.
    const KRN::FixedSymbol name(item.second);
    Controls::Layout::TableRow* row = m_StackBox->AddItem(name.c_str(), "");
    // The row owns this record until OnRowRemoved or OnRowDeleted frees it. The cast in
    // stackRecordOf relies on UserData holding nothing else.
    row->UserData = new KRN::ItemReference(item.first, name);
    row->onRowSelected.Add(this, &UniversalStackBoxController::OnRowSelected);
    row->onDeleted.Add(this, &UniversalStackBoxController::OnRowDeleted);
    if (const Color* color = Skin::KorredItemColor(int(item.first)))
        row->SetBackgroundColor(*color);
    Controls::Layout::Table* table = m_StackBox->GetTable();
    table->QuickLayout();
    table->SetSizeToContents(true);
    table->Invalidate();
}

void UniversalStackBoxController::OnRowSelected(Controls::Base* row)
{
    // The same as picking the thing in the finder: a node is selected as in
    // the scene tree, a component with its node, the rest shown in the
    // Inspector. Names that no longer resolve do nothing.
    if (const KRN::ItemReference* record = stackRecordOf(row))
        ::Singleton<KRN::WidgetManager>::instance()->selectItem(*record);
}

void UniversalStackBoxController::OnRowRemoved(Controls::Base* row)
{
    // The user took the row away: the stored list follows at once.
    delete stackRecordOf(row);
    // Cleared before the store: GetStackedObjects skips a row without a record, and OnRowDeleted
    // later deletes a null pointer, which does nothing.
    row->UserData = nullptr;
    ::Singleton<KRN::WidgetManager>::instance()->storeStackedObjects();
}

void UniversalStackBoxController::OnRowDeleted(Controls::Base* row)
{
    // Told again when a queued row goes with its table: freed only once.
    delete stackRecordOf(row);
    row->UserData = nullptr;
    LayOut();
}

std::vector<KRN::Symbol> UniversalStackBoxController::GetStackedObjects()
{
    std::vector<KRN::Symbol> objects;
    if (!m_StackBox)
        return objects;
    for (Controls::Base* child : m_StackBox->GetTable()->GetChildren()) {
        // A removed row waits for deletion without its record.
        const KRN::ItemReference* record = dynamic_cast<Controls::Layout::TableRow*>(child) ? stackRecordOf(child) : nullptr;
        if (!record || child->IsDeleted())
            continue;
        const std::string text = std::string(Prefix(record->first)) + record->second.c_str();
        if (!text.empty())
            objects.push_back(KRN::Symbolize(text.c_str()));
    }
    return objects;
}

void UniversalStackBoxController::SetStackedObjects(const std::vector<KRN::Symbol>& objects)
{
    Clear();
    for (KRN::Symbol entry : objects) {
        KRN::ItemType type = KRN::ItemType::Material;
        const char* name = nullptr;
        // Parse must succeed before *name is read, as name stays null otherwise. An entry of just
        // "#NODE#" does parse, but leaves name at the terminating zero and is dropped.
        if (entry.empty() || !Parse(entry.c_str(), &type, &name) || !*name)
            continue;
        AddItem({type, KRN::Symbolize(name)});
    }
    LayOut();
}

const char* UniversalStackBoxController::Prefix(KRN::ItemType type)
{
    const int index = int(type);
    return index >= 0 && index < stackKinds ? stackPrefixes[index] : "";
}

bool UniversalStackBoxController::Parse(const char* entry, KRN::ItemType* type, const char** name)
{
    if (!entry)
        return false;
    // For "#NODE#level.tree" index 1 matches over 6 characters and the name is "level.tree". No
    // prefix is the start of another, so the order of the tests does not matter. The name points
    // into entry and is valid only as long as that is.
    for (int index = 0; index < stackKinds; ++index) {
        const size_t length = std::strlen(stackPrefixes[index]);
        if (std::strncmp(entry, stackPrefixes[index], length) == 0) {
            *type = KRN::ItemType(index);
            *name = entry + length;
            return true;
        }
    }
    return false;
}

} // namespace Widgets::Controllers
