/*
 * Shows notices as rows of a list in a small window that starts hidden and is revealed by the next
 * notice. A row carries the shortened text, a colour for its level, the full text as tooltip and
 * the node's handle in UserData. Double-clicking it turns the handle back into a node, selects
 * that node and zooms the current editor to it. The window and list pointers go null together when
 * the window is deleted, so notify, toggle and clear check them before use.
 */
#include "ui/korred/root/NotificationController.h"

#include "core/Node.h"
#include "core/NodeManager.h"
#include "ui/korred/root/GUIManager.h"
#include "ui/korred/modes/KorredEditorBase.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/ListBox.h"
#include "widgets/Controls/WindowControl.h"

namespace Widgets::Controllers {

namespace {

constexpr size_t ShortLength = 60;
// Twice this must not exceed ShortLength, or the two kept ends would overlap.
constexpr size_t KeptEnd = 30;

// A row remembers the node by its handle: nodes die while the user edits.
void* packHandle(KRN::PoolHandle handle) { return reinterpret_cast<void*>(uintptr_t(handle.value())); }
KRN::PoolHandle unpackHandle(void* data) { return KRN::PoolHandle(uint64_t(reinterpret_cast<uintptr_t>(data))); }

} // namespace

NotificationController::NotificationController(Controls::Base* parent)
{
    Controls::Canvas* canvas = parent->GetCanvas();
    m_window = new Controls::WindowControl(canvas);
    m_window->SetTitle("Debug");
    m_window->SetClosable(true);
    m_window->SetSize(280, 400);
    // At width 280 this leaves 70 between the window and the canvas's right edge, measured once,
    // at construction.
    m_window->SetPos(canvas->Width() - 350, 50);
    m_window->onDeleted.Add(this, &NotificationController::onClose);
    m_list = new Controls::ListBox(m_window);
    m_list->Dock(Pos::Fill);
    m_window->SetHidden(true);
}

NotificationController::~NotificationController() = default;



std::string NotificationController::shorten(const std::string& text)
{
    if (text.size() <= ShortLength)
        return text;
    // A text of 100 characters becomes 30 + 5 + 30 = 65.
    return text.substr(0, KeptEnd) + " ... " + text.substr(text.size() - KeptEnd);
}

NotificationController::Style NotificationController::style(KRN::WarnLevel::Levels level)
{
    switch (level) {
    case KRN::WarnLevel::Warning:
        return {"Warning", Color(32, 16, 16, 200)};
    case KRN::WarnLevel::Error:
        return {"Error", Color(128, 16, 16, 200)};
    default:
        return {"Note", Color(0, 0, 0, 200)};
    }
}

void NotificationController::notify(KRN::WarnLevel::Levels level, const char* text, KRN::Node* node)
{
    // The window may have been deleted under us; then notices go nowhere.
    if (!m_window || !m_list)
        return;
    const std::string whole = text ? text : "";
    Controls::Layout::TableRow* row = m_list->AddItem(shorten(whole), "", 0);
    const Style look = style(level);
    m_window->SetTitle(look.title);
    row->SetBackgroundColor(look.background);
    row->SetToolTip(whole);
    // Null marks a notice without a node; onDoubleClicked then returns at once.
    row->UserData = node ? packHandle(node->handle) : nullptr;
    row->onDoubleClick.Add(this, &NotificationController::onDoubleClicked);
    m_list->SelectRow(row);
    m_list->ScrollToSelection();
    m_window->SetHidden(false);
}

void NotificationController::toggle()
{
    if (m_window)
        m_window->SetHidden(!m_window->Hidden());
}

void NotificationController::clear()
{
    if (m_window && m_list)
        m_list->Clear();
}

void NotificationController::onDoubleClicked(Controls::Base* row)
{
    if (!row || !row->UserData)
        return;
    // Looked up at click time, since the node may have died after the notice was given.
    KRN::Node* node = KRN::NodeManager::getNode(unpackHandle(row->UserData));
    if (!node)
        return;
    KRN::GUIManager* gui = ::the<KRN::GUIManager>();
    gui->objectSelection().selectObject(node->handle);
    if (KRN::KorredEditorBase* editor = gui->currentEditor())
        editor->zoomToSelection();
}

// Nothing here builds the window again, so later notices are dropped.
void NotificationController::onClose(Controls::Base*)
{
    m_window = nullptr;
    m_list = nullptr;
}

// The payload is read as a C string; the row gets no node.
void NotificationController::onError(void* payload)
{
    if (payload)
        notify(KRN::WarnLevel::Error, static_cast<const char*>(payload), nullptr);
}

// Empties the list but leaves the window shown or hidden as it was.
void NotificationController::onUnloadLevel(void*) { clear(); }

} // namespace Widgets::Controllers
