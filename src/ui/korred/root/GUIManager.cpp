/*
 * Switches the editor on and off, keeps one editor per mode in m_editors and passes input on.
 * EditMode holds the active flag and the mode; m_currentEditor has to follow that mode, which
 * setEditorMode() and setModeEditor() see to. Presses, moves and wheel turns over the GUI are
 * dropped, the current editor gets the rest first, and the camera takes what it leaves unused.
 * Static initialisers install the hooks and services through which lower layers reach the manager.
 * init() has to run before the modes can be used; shutdown() or the destructor undoes the input
 * connections.
 */
#include "ui/korred/root/GUIManager.h"
#include "ui/korred/modes/animation/AnimationEditor.h"

#include "Korrin/EditorHooks.h"
#include "Korrin/Korrin.h"
#include "componentsystem/Component.h"
#include "componentsystem/ComponentRef.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "core/ConfigurationManager.h"
#include "core/EditorSelection.h"
#include "core/EventManager.h"
#include "base/Initializer.h"
#include "core/Node.h"
#include "core/PropertyManager.h"
#include "core/PropertyRegistrar.h"
#include "core/TemplateManager.h"
#include "actions/UndoManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/window/InputEvents.h"
#include "input/InputManager.h"
#include "ui/korred/modes/select/GraphicalEditor.h"
#include "ui/korred/modes/KorredEditorBase.h"
#include "ui/korred/root/WidgetManager.h"

namespace KRN {

namespace {

// The application starts, updates and shuts the editor down, and the scene
// reports to it, through the hooks installed here.
const bool g_editorHooked = [] {
    // Each lambda looks its singleton up when called, so the hooks hold no pointer that would go
    // stale if the manager were destroyed and made again.
    EditorHooks& hooks = editorHooks();
    hooks.init = [] { the<GUIManager>()->init(); };
    hooks.update = [] { the<GUIManager>()->update(); };
    hooks.shutdown = [] { the<GUIManager>()->shutdown(); };
    hooks.askForNewPackageName = [] { the<WidgetManager>()->showNewPackageNameDialog(); };
    return true;
}();

void toEditor(WarnLevel::Levels level, const char* text, Node* node) { the<GUIManager>()->notify(level, text, node); }

// The editor's manager exists from start-up whether or not the editor is
// shown (it is made on first use), so it takes every notice from the start.
bool selectedInEditor(PoolHandle node)
{
    // The test comes first because the<GUIManager>() makes the manager on first use, and a mere
    // question about the selection must not do that.
    return Singleton<GUIManager>::exists() && the<GUIManager>()->objectSelection().isSelected(node);
}

// What the layers below ask of the editor, through the kernel's EditMode.
class EditorSide final : public EditorService {
public:
    bool exists() const override { return Singleton<GUIManager>::exists(); }
    bool active() const override { return the<GUIManager>()->active(); }
    void setActive(bool on) override { the<GUIManager>()->setActive(on); }
    void reset() override { the<GUIManager>()->reset(); }
    void storeCameraPosition() override { the<GUIManager>()->storeCameraPosition(); }
    void restoreCameraPosition() override { the<GUIManager>()->restoreCameraPosition(); }
    PoolHandle pinJoint() const override { return handleOf(the<GUIManager>()->pinJoint()); }
    PoolHandle pinnedBody() const override { return handleOf(the<GUIManager>()->pinnedBody()); }
    float animationRootTorque() const override { return the<GUIManager>()->animationRootTorque(); }
    void refreshPackageList() override { the<WidgetManager>()->refreshPackageList(); }
    void drop() override { Singleton<GUIManager>::destroyInstance(); }
};

EditorSide g_editorSide;

const bool g_subscribed = [] {
    Notices::subscribe(&toEditor);
    EditMode::setEditor(&g_editorSide);
    EditorSelection::setQuery(&selectedInEditor);
    Initializer::AddStartupHook(&GUIManager::preMain);
    return true;
}();

// The editor's configuration keys, bound in this order.
struct ConfigKey {
    const char* group;
    const char* key;
    // Class and member name as registered in preMain(); the two spellings must stay the same. The
    // key itself may differ, as selectNodesOutsideView does.
    const char* property;
};
const ConfigKey g_configKeys[] = {
    {"editor", "selectNodesOutsideView", "GUIManager.selectPartiallyVisibleNodes"},
    {"editor", "showGrid", "GUIManager.showGrid"},
    {"editor", "gridSize", "GUIManager.grid"},
    {"editor", "pauseWhileEditing", "GUIManager.pauseWhileEditing"},
    {"editor", "stackedObjects", "GUIManager.stackedObjects"},
    {"colors", "gridcolor", "GUIManager.gridcolor"},
};

} // namespace

// Registers the members that the configuration keys reach by name, with their defaults, so it has
// to run before init() binds them. The select and animation editors register theirs from here too.
void GUIManager::preMain()
{
    PropertyRegistrar<GUIManager> p("GUIManager");
    p.member("grid", &GUIManager::m_grid, V2f(1.0f, 1.0f));
    p.member("showGrid", &GUIManager::m_showGrid, false);
    p.member("selectPartiallyVisibleNodes", &GUIManager::m_selectPartiallyVisibleNodes, false);
    p.member("pauseWhileEditing", &GUIManager::m_pauseWhileEditing, true);
    p.rw("stackedObjects", &GUIManager::stackedObjects, &GUIManager::setStackedObjects, std::vector<Symbol>());
    p.member<PropertyType::Color4f>("gridcolor", &GUIManager::m_gridcolor, Color4f(0.0f, 0.8f, 0.3f, 0.3f));
    GraphicalEditor::preMain();
    AnimationEditor::preMain();
}

std::vector<Symbol> GUIManager::stackedObjects() const
{
    return std::vector<Symbol>(m_stackedObjects.begin(), m_stackedObjects.end());
}

void GUIManager::setStackedObjects(const std::vector<Symbol>& names)
{
    m_stackedObjects.assign(names.begin(), names.end());
}

// Looked up from the handle at each call, so a notice can outlive its node without holding a
// pointer to it.
Node* GUIManager::Notification::node() const { return Node::get(nodeHandle); }

GUIManager::~GUIManager()
{
    // Input goes first, so that no event reaches a half destroyed manager. The singletons below
    // are tested before use, since asking for a missing one could make it anew during teardown.
    disconnectInput();
    // No later options save may read or write this object.
    if (m_configBound && Singleton<ConfigurationManager>::exists())
        the<ConfigurationManager>()->releaseBindings(this);
    if (Singleton<EditMode>::exists())
        the<EditMode>()->resetEditor();
    releaseAnimationEditor();
    // The GUI goes with the manager that drives it, connected or not.
    if (Singleton<WidgetManager>::exists())
        Singleton<WidgetManager>::destroyInstance();
}

// The order matters: the configuration is bound first, then the GUI is made, then the modes'
// editors, then the panels built on those editors, and only then is a mode chosen. A second call
// keeps the owned editors already in their slots.
void GUIManager::init()
{
    m_camera = CameraController();
    m_selection.reset();

    ConfigurationManager* config = the<ConfigurationManager>();
    // A value the user stored wins over the start values below.
    const bool storedShowGrid = config->getEntry("showGrid", "editor") != nullptr;
    // Both entries are looked up before the loop binds the keys, so the answers show what was
    // stored and not what binding may have added.
    const bool storedGrid = config->getEntry("gridSize", "editor") != nullptr;
    for (const ConfigKey& key : g_configKeys)
        config->addConfigurationProperty(key.key, key.property, this, key.group, true, true);
    m_configBound = true;

    WidgetManager* widgets = the<WidgetManager>();
    widgets->init();
    widgets->resetScreenSize();

    // The modes' editors join here as they are built.
    // An editor put in the select slot before init keeps it.
    if (!m_editors[SelectSlot]) {
        // The pattern of the blocks below as well: a slot already filled is left alone, an owned
        // editor is made once, and its init() runs before setModeEditor() can make it the current
        // one.
        if (!m_graphicalEditor)
            m_graphicalEditor = std::make_unique<GraphicalEditor>();
        m_graphicalEditor->init();
        setModeEditor(Mode::Select, m_graphicalEditor.get());
    }
    if (!m_editors[PathSlot]) {
        if (!m_pathEditor)
            m_pathEditor = std::make_unique<PathEditor>();
        m_pathEditor->init();
        setModeEditor(Mode::Path, m_pathEditor.get());
    }
    // The animation mode is a singleton of its own; its panel fills the
    // "Animations" window the GUI made above.
    if (!m_editors[AnimationSlot]) {
        // shutdown() destroys this editor and empties its slot, so another init() makes it again,
        // whereas the slots of the owned editors stay filled.
        AnimationEditor* animation = the<AnimationEditor>();
        animation->init();
        setModeEditor(Mode::Animation, animation);
    }
    if (!m_editors[ForcedSlot]) {
        if (!m_forceGridEditor)
            m_forceGridEditor = std::make_unique<ForceGridEditor>();
        m_forceGridEditor->init();
        setModeEditor(Mode::Forced, m_forceGridEditor.get());
    }
    if (!m_editors[JointSlot]) {
        if (!m_jointEditor)
            m_jointEditor = std::make_unique<JointEditor>();
        m_jointEditor->init();
        setModeEditor(Mode::Joint, m_jointEditor.get());
    }
    // Set directly, because setEditorMode(Mode::Select) below returns at once when Select is
    // already the mode.
    m_currentEditor = m_editors[SelectSlot];

    m_pushedMode = Mode::None;
    m_pressedInView = false;
    if (!storedShowGrid)
        m_showGrid = false;
    // A grid that was not stored starts at 0.5 by 0.5, not at the 1 by 1 registered as the
    // default.
    if (!storedGrid)
        m_grid = V2f(0.5f, 0.5f);
    m_storedCameraPosition = V2f(0.0f, 0.0f);

    // The modes' panels are built on these.
    widgets->registerGraphicalEditor(m_graphicalEditor.get());
    widgets->registerColorEditor(m_graphicalEditor.get());
    if (m_pathEditor)
        widgets->registerPathEditor(m_pathEditor.get());
    if (m_forceGridEditor)
        widgets->registerForceGridEditor(m_forceGridEditor.get());
    if (m_jointEditor)
        widgets->registerJointEditor(m_jointEditor.get());

    setEditorMode(Mode::Select);
    // Connected here and not in connectInput(), so the GUI follows the window's size while the
    // editor is off as well.
    InputEvents::OnResize.connectMethod<GUIManager, &GUIManager::onResize>(this);
}

void GUIManager::update()
{
    if (active()) {
        the<WidgetManager>()->update();
        if (m_currentEditor) {
            m_currentEditor->update();
            m_currentEditor->draw();
        }
    }
    if (m_camControl)
        m_camera.update(float(the<Korrin>()->dt()));
}

void GUIManager::shutdown()
{
    // Switched off while the current editor and the GUI still exist, since setActive(false) calls
    // both. releaseAnimationEditor() comes next, so if the animation editor was the current one,
    // m_currentEditor is already null further down.
    setActive(false);
    releaseAnimationEditor();
    the<WidgetManager>()->shutdown();
    disconnectInput();
    if (m_currentEditor)
        m_currentEditor->shutdown();
    m_selection.reset();
    m_camera = CameraController();
}

// The cast picks the Node overload; a bare nullptr would fit the Component one equally well.
void GUIManager::notify(WarnLevel::Levels level, const char* text) { notify(level, text, static_cast<Node*>(nullptr)); }

// Keeps one entry per text and moves a repeated one to the back with its count raised, so the list
// stays sorted by sequence. Notices A, B, A numbered 1 to 3 leave B with sequence 2, then A with
// sequence 3 and count 2. A null text is listed as an empty one.
void GUIManager::notify(WarnLevel::Levels level, const char* text, Node* node)
{
    const std::string said = text ? text : "";
    const PoolHandle about = node ? node->handle : PoolHandle();
    ++m_noticeSequence;
    const auto same = std::find_if(m_notifications.begin(), m_notifications.end(),
                                   [&](const Notification& n) { return n.text == said; });
    if (same != m_notifications.end()) {
        // Copied out first, because erase() invalidates the iterator.
        Notification again = *same;
        m_notifications.erase(same);
        again.level = level;
        again.nodeHandle = about;
        ++again.count;
        again.sequence = m_noticeSequence;
        m_notifications.push_back(std::move(again));
    } else {
        // The front is the entry not heard for the longest time, as repeats move to the back.
        if (m_notifications.size() >= MaxNotifications)
            m_notifications.erase(m_notifications.begin());
        m_notifications.push_back({level, said, about, 1, m_noticeSequence});
    }
    // Notices come before the GUI is made and after it is gone too.
    if (Singleton<WidgetManager>::exists())
        the<WidgetManager>()->notify(level, text, node);
}

// The mark is a sequence number, not an index. With sequences 2 and 3 in the list, a mark of 2
// gives the second alone. An old notice repeated after the mark is returned again, with its whole
// count.
std::vector<GUIManager::Notification> GUIManager::noticesSince(size_t mark) const
{
    std::vector<Notification> out;
    for (const Notification& n : m_notifications)
        if (n.sequence > mark)
            out.push_back(n);
    return out;
}

void GUIManager::notify(WarnLevel::Levels level, const char* text, Component* component)
{
    notifyComponent(level, text, component ? component->className().c_str() : "", component ? component->owner() : nullptr);
}

void GUIManager::notifyComponent(WarnLevel::Levels level, const char* text, const char* className, Node* owner)
{
    notify(level, Notices::componentText(className, text).c_str(), owner);
}

bool GUIManager::active() const { return the<EditMode>()->editorActive(); }

void GUIManager::releaseAnimationEditor()
{
    // Its panel's rows live in the GUI's canvas: it goes before the GUI does.
    if (!Singleton<AnimationEditor>::exists())
        return;
    AnimationEditor* animation = the<AnimationEditor>();
    // Both pointers are cleared before the object goes, so neither input nor update() can call a
    // destroyed editor. A different editor put in the slot is left in place.
    if (m_currentEditor == animation)
        m_currentEditor = nullptr;
    if (m_editors[AnimationSlot] == animation)
        m_editors[AnimationSlot] = nullptr;
    Singleton<AnimationEditor>::destroyInstance();
}

float GUIManager::animationRootTorque() const
{
    // Asking must not make an animation editor, so without one the answer is a fixed 30.
    return Singleton<AnimationEditor>::exists() ? the<AnimationEditor>()->rootTorque() : 30.0f;
}

// Several callers pass the address of a local variable, so a handler must not keep the payload
// beyond the call.
void GUIManager::emit(const char* name, void* payload)
{
    if (Event* event = the<EventManager>()->getEvent(Symbolize(name)))
        event->emit(payload);
}

void GUIManager::connectInput(bool on)
{
    // The view is handled before the EventManager is looked for, so input is disconnected even
    // when that singleton is already gone.
    if (on) {
        InputEvents::connectView(this);
    } else {
        InputEvents::disconnectView(this);
    }
    if (!Singleton<EventManager>::exists())
        return;
    EventManager* events = the<EventManager>();
    Event* selectionChanged = events->getEvent(Symbolize("Korred_SelectionChanged"));
    if (!selectionChanged)
        return;
    if (on) {
        selectionChanged->connectMethod<GUIManager, &GUIManager::onSelectionChanged>(this);
        events->addSubscriber(this, selectionChanged);
    } else {
        selectionChanged->disconnect(this);
        events->removeSubscriber(this, selectionChanged);
    }
}

void GUIManager::disconnectInput()
{
    connectInput(false);
    // Undoes the connection made in init(), which connectInput() does not cover.
    InputEvents::OnResize.disconnect(this);
}

void GUIManager::setCamControl(bool on)
{
    m_camControl = on;
    RenderManager* render = the<RenderManager>();
    render->useDirectorsCam(on);
    m_camera.setActive(on, render->directorsCam());
}

void GUIManager::setActive(bool on)
{
    if (on == active())
        return;
    // A mode that pauses as it comes on (the path mode) pauses an editor
    // already on: the game keeps its pause menu for its own pauses.
    if (on)
        the<EditMode>()->setEditorActive(true);
    // The current editor is told while active() is true in both directions: coming on, the flag
    // has just been raised; going off, it is lowered only afterwards.
    if (m_currentEditor)
        m_currentEditor->setActive(on);
    if (!on)
        the<EditMode>()->setEditorActive(false);
    if (!m_selection.isValid())
        m_selection.reset();
    connectInput(on);

    Korrin* korrin = the<Korrin>();
    if (on) {
        m_selection.check();
        if (m_pauseWhileEditing)
            korrin->setPaused(true);
        setCamControl(true);
    } else {
        if (m_pauseWhileEditing)
            korrin->setPaused(false);
        setCamControl(false);
        // Undo steps end with the editing session, so a later Ctrl+Z cannot reach back into it.
        the<UndoManager>()->clear();
        the<InputManager>()->resetAllKeys();
    }
    the<WidgetManager>()->setActive(on);

    emit("onEditorToggled", &on);
    EventManager* events = the<EventManager>();
    Event* pauseToggled = events->getEvent(Symbolize("pauseToggled"));
    // Connected after the pause above, which onPauseToggled() therefore does not hear; the emit at
    // the end stands in for it. Going off, the connection still exists when the pause is lifted.
    if (on) {
        pauseToggled->connectMethod<GUIManager, &GUIManager::onPauseToggled>(this);
        events->addSubscriber(this, pauseToggled);
        emit("editorOn", nullptr);
        // The game's menus close when the editor comes up.
        emit("hideMenu", this);
    } else {
        pauseToggled->disconnect(this);
        events->removeSubscriber(this, pauseToggled);
        emit("editorOff", nullptr);
    }
    // Sent only while the game is paused, with true as the editor comes on and false as it goes
    // off.
    if (korrin->paused())
        emit("onBox2dEditModeToggled", &on);
}

void GUIManager::onPauseToggled(void*)
{
    bool paused = the<Korrin>()->paused();
    emit("onBox2dEditModeToggled", &paused);
}

void GUIManager::onSelectionChanged(void*) { the<WidgetManager>()->browseSelection(); }

Mode::Tag GUIManager::mode() const { return the<EditMode>()->mode(); }

// Modes without a slot of their own, and Mode::None, fall to the select slot, so a caller for whom
// None matters has to test it beforehand.
GUIManager::Slot GUIManager::slotOf(Mode::Tag mode)
{
    switch (mode) {
    case Mode::Path:
        return PathSlot;
    case Mode::Forced:
        return ForcedSlot;
    case Mode::Animation:
        return AnimationSlot;
    case Mode::Joint:
        return JointSlot;
    default:
        return SelectSlot;
    }
}

void GUIManager::setModeEditor(Mode::Tag mode, KorredEditorBase* editor)
{
    KorredEditorBase*& slot = m_editors[slotOf(mode)];
    // Compared before the slot is overwritten: replacing the editor in use has to move
    // m_currentEditor too, or it would go on pointing at the old one. The second test keeps an
    // empty slot from matching a null m_currentEditor.
    if (m_currentEditor == slot && slot)
        m_currentEditor = editor;
    slot = editor;
    // With no current editor, the new one takes over if its slot is that of the mode set. None is
    // excluded by hand, as slotOf() gives the select slot for it.
    if (!m_currentEditor && this->mode() != Mode::None && slotOf(this->mode()) == slotOf(mode))
        m_currentEditor = editor;
}

void GUIManager::setEditorMode(Mode::Tag mode)
{
    EditMode* editMode = the<EditMode>();
    if (mode == Mode::None || mode == editMode->mode())
        return;
    // The old editor goes off while the old mode is still set, and the new one comes on with its
    // own mode in place. An empty slot leaves no current editor, though the mode still changes.
    if (m_currentEditor)
        m_currentEditor->setActive(false);
    m_currentEditor = m_editors[slotOf(mode)];
    editMode->setMode(mode);
    if (m_currentEditor)
        m_currentEditor->setActive(true);
    the<WidgetManager>()->refreshMode();
}

void GUIManager::pushEditorMode(Mode::Tag mode)
{
    if (mode == this->mode())
        return;
    // One level only: a second push overwrites the first. Pushing Select from Path and then
    // popping returns to Path.
    m_pushedMode = this->mode();
    setEditorMode(mode);
}

// Without a push before it, m_pushedMode is None, which setEditorMode() ignores.
void GUIManager::popEditorMode()
{
    // A pushed Select is left: the temporary switch from it stays.
    if (m_pushedMode != Mode::Select)
        setEditorMode(m_pushedMode);
    m_pushedMode = Mode::None;
}

std::optional<V2f> GUIManager::editorMouseWorldPosition() const { return the<EditMode>()->mouseWorldPosition(); }

void GUIManager::setEditorMouseWorldPosition(std::optional<V2f> position)
{
    the<EditMode>()->setMouseWorldPosition(position);
}

void GUIManager::reset()
{
    the<WidgetManager>()->reset();
    if (m_currentEditor)
        m_currentEditor->reset();
}

void GUIManager::refresh()
{
    if (m_currentEditor)
        m_currentEditor->refresh();
    the<WidgetManager>()->refresh();
}

void GUIManager::eraseSelectedObjects()
{
    m_selection.eraseAllObjects();
    // Refreshed after the erase, so that neither the mode nor the GUI goes on working with the
    // erased nodes.
    if (m_currentEditor)
        m_currentEditor->refresh();
    the<WidgetManager>()->refresh();
}

void GUIManager::clearObjectBrowser() { the<WidgetManager>()->refresh(); }

void GUIManager::browseSelection() { the<WidgetManager>()->browseSelection(); }

void GUIManager::setWindowSize(V2i) { the<WidgetManager>()->resetScreenSize(); }

void GUIManager::storeCameraPosition()
{
    // Without a camera the values stored earlier stay as they are.
    if (const Camera2D* camera = the<RenderManager>()->directorsCam()) {
        m_storedCameraPosition = camera->position();
        m_storedCameraZoom = camera->zoom();
    }
}

void GUIManager::restoreCameraPosition()
{
    if (Camera2D* camera = the<RenderManager>()->directorsCam()) {
        // Position and target are set alike, so the camera has no older target left to move to.
        camera->setPosition(m_storedCameraPosition);
        camera->setTargetPosition(m_storedCameraPosition, true);
        camera->setZoom(m_storedCameraZoom, true);
        // Keeps the view width, the height follows the window.
        camera->updateSpatialData(2);
    }
}

Box2dRevoluteJoint* GUIManager::pinJoint() const { return KorredEditorBase::pinJoint(); }

Box2dBody* GUIManager::pinnedBody() const { return KorredEditorBase::pinnedBody(); }

bool GUIManager::box2dEditModeActive() const { return the<EditMode>()->physicsEditActive(); }

void GUIManager::centerAndSelectNode(Node* node)
{
    if (!node)
        return;
    // A child goes to its parent's origin, a node without a parent to the centre of the view.
    const V2f position = node->parent() ? V2f(0.0f, 0.0f) : m_camera.camPosition();
    node->setPosition(position);
    // The saved definition gets the same position, and the property is marked as overridden below,
    // so that the node's own position counts and not its template's.
    if (Node::Def* def = node->savedDef())
        def->position = position;
    node->setDirty();
    node->setBoundingBoxDirty(true, true);
    PropertyBase* property = the<PropertyManager>()->getAsserted("Node::Def", "position");
    the<TemplateManager>()->setOverridden(node, property, true);
    // Comes after the node has its new position, since the body is fitted to the node.
    if (Box2dBody* body = node->getComponent<Box2dBody>())
        body->adaptToNodeTransformation(true, true);
    if (Event* event = the<EventManager>()->getEvent(node, "onPositionEdited"))
        event->emit(nullptr);
    m_selection.selectObject(node->handle);
    the<WidgetManager>()->browseSelection();
}

void GUIManager::centerCameraAndSelectNode(Node* node)
{
    if (!node)
        return;
    m_camera.setPosition(node->position());
    m_selection.selectObject(node->handle);
    the<WidgetManager>()->browseSelection();
}

// ---- Input

void GUIManager::onMouseDown(unsigned x, unsigned y, Mouse::Button button)
{
    if (the<WidgetManager>()->mouseFocussed())
        return;
    if (active()) {
        // The editor has the first choice; a press it returns true for does not start a camera
        // drag.
        const bool consumed = m_currentEditor && m_currentEditor->onMouseDown(x, y, button);
        if (!consumed && m_camControl)
            m_camera.onMouseDown(x, y, button);
    }
    // Also noted while the editor is off. onMouseUp() drops a release unless a press was noted
    // since the pointer last left.
    m_pressedInView = true;
}

void GUIManager::onMouseDoubleDown(unsigned x, unsigned y, Mouse::Button button)
{
    if (the<WidgetManager>()->mouseFocussed())
        return;
    // The camera is not told of a double press.
    if (active() && m_currentEditor)
        m_currentEditor->onMouseDoubleDown(x, y, button);
    m_pressedInView = true;
}

void GUIManager::onMouseUp(unsigned x, unsigned y, Mouse::Button button)
{
    if (the<WidgetManager>()->mouseFocussed() || !m_pressedInView || !active())
        return;
    const bool consumed = m_currentEditor && m_currentEditor->onMouseUp(x, y, button);
    if (!consumed && m_camControl)
        m_camera.onMouseUp(x, y, button);
}

void GUIManager::onMouseMoved(unsigned x, unsigned y)
{
    if (the<WidgetManager>()->mouseFocussed() || !active())
        return;
    const bool consumed = m_currentEditor && m_currentEditor->onMouseMoved(x, y);
    if (!consumed && m_camControl)
        m_camera.onMouseMoved(x, y);
}

void GUIManager::onMouseWheel(int delta)
{
    if (the<WidgetManager>()->mouseFocussed())
        return;
    const bool consumed = m_currentEditor && m_currentEditor->onMouseWheel(delta);
    if (!consumed && m_camControl)
        m_camera.onMouseWheel(delta);
}

// A touch is routed as the button of its id.
void GUIManager::onTouchBegan(unsigned x, unsigned y, unsigned char id) { onMouseDown(x, y, Mouse::Button(id)); }
void GUIManager::onTouchEnded(unsigned x, unsigned y, unsigned char id) { onMouseUp(x, y, Mouse::Button(id)); }
void GUIManager::onTouchMoved(unsigned x, unsigned y, unsigned char) { onMouseMoved(x, y); }

void GUIManager::onMouseLeft()
{
    if (m_currentEditor)
        m_currentEditor->onMouseLeft();
    // From here until onMouseEntered() the camera ignores moves and the wheel.
    m_camera.onMouseLeft();
    // After the pointer comes back, a release without a new press in the view is dropped.
    m_pressedInView = false;
    the<InputManager>()->resetAllKeys();
}

void GUIManager::onMouseEntered()
{
    if (m_currentEditor)
        m_currentEditor->onMouseEntered();
    m_camera.onMouseEntered();
}

void GUIManager::onLostFocus()
{
    if (m_currentEditor)
        m_currentEditor->onLostFocus();
}

void GUIManager::onKeyPressed(Key::Code key, bool alt, bool ctrl, bool shift)
{
    // A key the current editor uses ends here, so a mode can take Escape, Ctrl+Z or the mode keys
    // for itself.
    if (active() && m_currentEditor && m_currentEditor->onKeyPressed(key, alt, ctrl, shift))
        return;
    if (key == Key::ESCAPE) {
        if (m_currentEditor)
            m_currentEditor->refresh();
    } else if (key == Key::Z && ctrl && !alt && !shift) {
        the<UndoManager>()->undo();
        // An undone paste took its nodes away: the selection lets go of them.
        m_selection.check();
        // The points undone are rebuilt; the path editor's selection stays.
        if (active() && m_currentEditor && m_currentEditor == m_pathEditor.get())
            m_pathEditor->updatePathNodes(false);
    } else if (key == Key::NUM2 && ctrl && !alt && !shift && active()) {
        setEditorMode(Mode::Path);
    } else if (key == Key::NUM4 && ctrl && !alt && !shift && active()) {
        setEditorMode(Mode::Forced);
    }
}

void GUIManager::onKeyReleased(Key::Code key, bool alt, bool ctrl, bool shift)
{
    // Goes to whichever editor is current now: after a mode switch between press and release, the
    // new editor gets a release whose press it did not see.
    if (active() && m_currentEditor)
        m_currentEditor->onKeyReleased(key, alt, ctrl, shift);
}

void GUIManager::onResize(unsigned, unsigned) { the<WidgetManager>()->resetScreenSize(); }

} // namespace KRN
