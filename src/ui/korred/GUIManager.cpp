/*
 * Keeps the list of editor notices and passes the editor switch, mode and mouse position through
 * to EditMode, so several callers share one state. A static initialiser hooks the manager into
 * Notices and EditorSelection, and lower layers reach it through those two callbacks. Each notify
 * overload ends in the Node one, which appends to the list. Switching the editor stores the flag
 * first and then emits the global events.
 */
#include "ui/korred/GUIManager.h"

#include "componentsystem/Component.h"
#include "core/EditorSelection.h"
#include "core/EventManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

namespace KRN {

namespace {

void toEditor(WarnLevel::Levels level, const char* text, Node* node) { the<GUIManager>()->notify(level, text, node); }

// The editor's manager exists from start-up whether or not the editor is
// shown (it is made on first use), so it takes every notice from the start.
bool selectedInEditor(PoolHandle node)
{
    // The exists() test comes first so that a mere query does not create the manager; without one,
    // nothing counts as selected.
    return Singleton<GUIManager>::exists() && the<GUIManager>()->objectSelection().isSelected(node);
}

// The bool only gives the lambda a place to run during static initialisation, with no call from
// start-up code.
const bool g_subscribed = [] {
    Notices::subscribe(&toEditor);
    EditorSelection::setQuery(&selectedInEditor);
    return true;
}();

} // namespace

GUIManager::~GUIManager()
{
    // Without this test the destructor could bring EditMode into being just to reset it.
    if (Singleton<EditMode>::exists())
        the<EditMode>()->resetEditor();
}

void GUIManager::init() {}

void GUIManager::update() {}

void GUIManager::shutdown() { setActive(false); }

// The cast picks the Node overload; a bare nullptr would fit Node* and Component* equally and not
// compile.
void GUIManager::notify(WarnLevel::Levels level, const char* text) { notify(level, text, static_cast<Node*>(nullptr)); }

void GUIManager::notify(WarnLevel::Levels level, const char* text, Node* node)
{
    // A null text is stored as an empty string, since std::string must not be built from a null
    // pointer.
    m_notifications.push_back({level, text ? text : "", node});
}

void GUIManager::notify(WarnLevel::Levels level, const char* text, Component* component)
{
    // A null component still gives a notice, with an empty class name and no node.
    notifyComponent(level, text, component ? component->className().c_str() : "", component ? component->owner() : nullptr);
}

void GUIManager::notifyComponent(WarnLevel::Levels level, const char* text, const char* className, Node* owner)
{
    notify(level, Notices::componentText(className, text).c_str(), owner);
}

bool GUIManager::active() const { return the<EditMode>()->editorActive(); }

void GUIManager::setActive(bool on)
{
    the<EditMode>()->setEditorActive(on);
    EventManager* events = Singleton<EventManager>::instance();
    // Handlers get the address of this parameter, so it is valid only during the emit. Nothing
    // compares old and new state: a repeated setActive(false) emits again.
    if (Event* event = events->getEvent(Symbolize("onEditorToggled")))
        event->emit(&on);
    // The game's menus close when the editor comes up.
    if (on) {
        if (Event* event = events->getEvent(Symbolize("editorOn")))
            event->emit(nullptr);
        if (Event* event = events->getEvent(Symbolize("hideMenu")))
            event->emit(this);
    } else if (Event* event = events->getEvent(Symbolize("editorOff"))) {
        event->emit(nullptr);
    }
}

Mode::Tag GUIManager::mode() const { return the<EditMode>()->mode(); }

void GUIManager::setEditorMode(Mode::Tag mode)
{
    EditMode* editMode = the<EditMode>();
    if (mode == Mode::None || mode == editMode->mode())
        return;
    editMode->setMode(mode);
}

std::optional<V2f> GUIManager::editorMouseWorldPosition() const { return the<EditMode>()->mouseWorldPosition(); }

void GUIManager::setEditorMouseWorldPosition(std::optional<V2f> position)
{
    the<EditMode>()->setMouseWorldPosition(position);
}

void GUIManager::storeCameraPosition()
{
    // Without a director's camera the last stored view stays, at first position (0, 0) and zoom 1.
    if (const Camera2D* camera = the<RenderManager>()->directorsCam()) {
        m_storedCameraPosition = camera->position();
        m_storedCameraZoom = camera->zoom();
    }
}

void GUIManager::restoreCameraPosition()
{
    if (Camera2D* camera = the<RenderManager>()->directorsCam()) {
        camera->setPosition(m_storedCameraPosition);
        camera->setTargetPosition(m_storedCameraPosition, true);
        camera->setZoom(m_storedCameraZoom, true);
    }
}

bool GUIManager::box2dEditModeActive() const { return the<EditMode>()->physicsEditActive(); }

} // namespace KRN
