/*
 * Applies edits to paths and properties as actions that can be reversed or undone. Command wraps
 * another action, starts it when the command is made and runs it in a single step. Path edits copy
 * the points at start, then change the live path together with its Def, if it has one, and
 * announce the change. Property edits keep the replaced value and judge from the text read back
 * whether the object took the new one; SetPropertyDef then carries an accepted value over to the
 * saved definition. Edited objects are held by handle and looked up at each use, so an edit whose
 * object is gone writes nothing.
 */
#include "actions/EditActions.h"

#include "components/geometry/Path.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "core/Property.h"
#include "core/TemplateManager.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

namespace KRN::Actions {

// ---- Command

Command::Command(const char* name) : m_name(Symbolize(name)) {}

Command::Command(const char* name, ActionBase* action) : m_name(Symbolize(name)), m_action(action)
{
    // Started here because trigger only steps the action. For a path edit this is the moment the
    // points for undo are copied, so the command should be made right before it is run.
    if (m_action)
        m_action->start();
}

// The command owns the wrapped action; a command made from a name alone has none, and deleting
// null does nothing.
Command::~Command() { delete m_action; }

void Command::trigger()
{
    // One step to fraction 1 does the whole edit at once, whatever the action's duration.
    if (m_action)
        m_action->step(1.0f);
}

void Command::reverse()
{
    if (m_action)
        m_action->reverse();
}

void Command::undo()
{
    if (m_action)
        m_action->undo();
}

// ---- Path edits

PathActionBase::PathActionBase(Path* path, float duration) : FiniteTimeAction(duration), m_path(handleOf(path)) {}

Path* PathActionBase::path() const { return resolveComponent<Path>(m_path); }

std::vector<V2f>* PathActionBase::defPoints() const
{
    // Null when the path is gone or its definition is not a Path::Def; callers then edit the live
    // path alone.
    const Path* p = path();
    auto* def = p ? dynamic_cast<Path::Def*>(p->def()) : nullptr;
    return def ? &def->points : nullptr;
}

void PathActionBase::sendChanged(Path* path)
{
    // A path without an owner node changes silently, since the event is sent on the node.
    if (Node* node = path->owner())
        Singleton<EventManager>::instance()->emitNodeEvent(node, "pathChanged", path);
}

void PathActionBase::start()
{
    FiniteTimeAction::start();
    // A full copy, so undo does not depend on which points were edited. If the path is already
    // gone the copy is empty, and undo writes nothing as long as the path does not resolve.
    const Path* p = path();
    m_saved = p ? p->points : std::vector<V2f>();
}

void PathActionBase::undo()
{
    Path* p = path();
    if (!p)
        return;
    // The live path and the Def both get the live path's old points, so a Def that differed before
    // the edit matches the path afterwards.
    p->points = m_saved;
    if (std::vector<V2f>* saved = defPoints())
        *saved = m_saved;
    sendChanged(p);
}

void PathActionBase::editPoint(bool insert, V2f point, u32 index) const
{
    Path* p = path();
    if (!p)
        return;
    // The live path takes a signed index, so larger values are capped before the conversion
    // instead of turning negative.
    const int live = int(std::min<u32>(index, 0x7fffffff));
    std::vector<V2f>* saved = defPoints();
    if (insert) {
        // The live path clamps the index; the Def takes the point where the path did.
        const size_t at = size_t(p->insertPoint(point, live));
        // The Def may hold fewer points than the live path: if the path took the point at 3 and
        // the Def has only 2, it goes to the Def's end.
        if (saved)
            saved->insert(saved->begin() + std::min(at, saved->size()), point);
    } else {
        p->removePoint(live);
        // Erasing past the end of a vector is undefined, so a Def without this index keeps its
        // points.
        if (saved && index < saved->size())
            saved->erase(saved->begin() + index);
    }
    sendChanged(p);
}

namespace {

V2f pathPointOr0(const Path* path, unsigned index)
{
    // Accepts a null path because constructors call it before anything has checked the path.
    return path && index < path->points.size() ? path->points[index] : V2f(0.0f, 0.0f);
}

} // namespace

// The start point is read when the action is made, so a point moved between then and the run jumps
// back to that place first.
MovePathNodeTo::MovePathNodeTo(Path* path, float duration, unsigned index, V2f target)
    : Tween(pathPointOr0(path, index), target, path, duration), m_index(index)
{
}

void MovePathNodeTo::apply(V2f point)
{
    Path* p = path();
    if (!p)
        return;
    p->setPoint(point, int(std::min<u32>(m_index, 0x7fffffff)));
    std::vector<V2f>* saved = defPoints();
    // The Def follows at each applied value, but only where it has the point; it is not extended
    // to reach the index.
    if (saved && m_index < saved->size())
        (*saved)[m_index] = point;
    sendChanged(p);
}

void InsertPathNode::step(float t)
{
    FiniteTimeAction::step(t);
    // Each step edits once more, whatever t is, so a run has to be a single step, as
    // Command::trigger makes it. Reversed, the same call removes the point at the index.
    editPoint(!m_reversed, m_point, m_index);
}

RemovePathNode::RemovePathNode(Path* path, float duration, unsigned index)
    : PathActionBase(path, duration), m_index(index), m_point(pathPointOr0(path, index))
{
}

void RemovePathNode::start()
{
    PathActionBase::start();
    // Read again because the path may have changed since the action was made; this is the point a
    // reversed step puts back. If the path is gone, the constructor's value stays.
    if (const Path* p = path())
        m_point = pathPointOr0(p, m_index);
}

void RemovePathNode::step(float t)
{
    FiniteTimeAction::step(t);
    editPoint(m_reversed, m_point, m_index);
}

void ReplacePathPoints::step(float t)
{
    FiniteTimeAction::step(t);
    Path* p = path();
    if (!p)
        return;
    // Reversing needs the copy made at start, so start must have run while the old points were
    // still in place.
    p->points = m_reversed ? m_saved : m_points;
    if (std::vector<V2f>* saved = defPoints())
        *saved = p->points;
    p->resize();
    sendChanged(p);
}

// ---- Property edits

SetProperty::SetProperty(PropertyBase* property, Node* node, std::string value)
    : m_property(property), m_object(node ? node->handle : PoolHandle()), m_isNode(true), m_value(std::move(value))
{
}

SetProperty::SetProperty(PropertyBase* property, Component* component, std::string value)
    : m_property(property), m_object(component ? component->handle : PoolHandle()), m_isNode(false),
      m_value(std::move(value))
{
}

void* SetProperty::live() const
{
    if (m_isNode)
        return NodeManager::getNode(m_object);
    // A freed component can still resolve until its slot is reused, so its state is checked as
    // well. This lookup is silent; object() is the one that sends a notice.
    Component* c = ComponentManager::resolveHandle(m_object);
    return c && c->state() != Component::Free ? c : nullptr;
}

void* SetProperty::object() const
{
    void* found = live();
    if (!found)
        Notices::notify(WarnLevel::Warning, "A property edit's object is gone: nothing is written");
    return found;
}

void* SetProperty::savedDefOf(void* object) const
{
    if (!object)
        return nullptr;
    // The casts are unchecked: the pointer must be of the kind m_isNode names, as the pointers
    // from live() and the constructors are.
    return m_isNode ? static_cast<void*>(static_cast<Node*>(object)->savedDef())
                    : static_cast<void*>(static_cast<Component*>(object)->def());
}

namespace {

// The text the property shows for the value a text asks for: the typed
// text read as the property's type and written in its format.
std::string shownAs(const PropertyBase* property, const std::string& text)
{
    // Lets a typed 1 match a shown 1.00 when the format has two decimals. A type without a text
    // form or a storage type is compared by the text as typed.
    const int32_t type = property->typeId();
    std::string shown;
    if (!hasTextForm(type) || !withStorageType(type, [&]<typename T>() {
            T value{};
            StringUtils::toType(&value, type, text.c_str());
            StringUtils::fromType(shown, &value, type, property->format().c_str());
        }))
        return text;
    return shown;
}

// A number (an enum's value counts as one), not a vector or a text.
bool isScalar(int32_t typeId)
{
    // bool is excluded by hand because the standard trait counts it as arithmetic. A type that
    // withStorageType does not handle leaves the answer false.
    bool scalar = false;
    withStorageType(typeId,
                    [&]<typename T>() { scalar = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>; });
    return scalar;
}

} // namespace

void SetProperty::trigger()
{
    void* target = m_property ? object() : nullptr;
    if (!target)
        return;
    std::string before;
    m_property->getString(target, before);
    // The undo writes back exactly the value replaced, not its shown digits.
    m_previous.clear();
    {
        const StringUtils::ExactFloats exact;
        m_property->getString(target, m_previous);
    }
    m_property->setString(target, m_value.c_str());
    // Read after the exact-digits block has closed, so that it has the same format as the text
    // before and the two can be compared.
    std::string now;
    m_property->getString(target, now);
    const std::string asked = shownAs(m_property, m_value);
    // With 5 before and 20 asked for, reading 20 is Taken, 10 is Adjusted and 5 is Refused. Asking
    // for the value already there counts as Taken, because that test comes first.
    if (now == asked)
        m_outcome = Taken;
    else
        m_outcome = now == before ? Refused : Adjusted;
}

void SetProperty::reverse()
{
    ActionBase::reverse();
    // The next trigger then writes the replaced value and fills m_previous again from the live
    // object, so the edit can be turned back and forth.
    std::swap(m_value, m_previous);
}

SetPropertyDef::SetPropertyDef(PropertyBase* property, Node* node, PropertyBase* defProperty, void* def,
                               const char* value)
    : SetProperty(property, node, value ? value : ""), m_defProperty(defProperty), m_def(def)
{
    // Set before noteOverride, which reads it through definition(). When the Def is the object's
    // own, it is looked up again at each use instead of through the stored pointer.
    m_ownDef = def && def == savedDefOf(node);
    noteOverride();
}

SetPropertyDef::SetPropertyDef(PropertyBase* property, Component* component, PropertyBase* defProperty, void* def,
                               const char* value)
    : SetProperty(property, component, value ? value : ""), m_defProperty(defProperty), m_def(def)
{
    m_ownDef = def && def == savedDefOf(component);
    noteOverride();
}

void SetPropertyDef::noteOverride()
{
    void* target = live();
    // Recorded before the edit runs, because trigger sets the mark and undo has to know whether it
    // was there already.
    if (target && definition(target))
        m_wasOverridden = Singleton<TemplateManager>::instance()->checkOverridden(target, m_defProperty);
}

void* SetPropertyDef::definition(void* object) const
{
    if (!m_defProperty || !object)
        return nullptr;
    // A Def that is not the object's own is used through the pointer as given, so it must stay
    // valid as long as this action is used.
    return m_ownDef ? savedDefOf(object) : m_def;
}

void SetPropertyDef::trigger()
{
    // A number a setter bounds is saved as it is applied, when the live
    // value read as the saved one before. Others save the text: a vector or
    // a point may be kept in another frame than it is given in (an anchor),
    // and a live value the game changed says nothing of the saved one's form.
    bool inStep = false;
    if (void* before = live(); before && m_property && isScalar(m_property->typeId()))
        if (void* def = definition(before))
            inStep = m_property->toString(before) == m_defProperty->toString(def);
    SetProperty::trigger();
    // Without the object there is nothing to keep in step (its notice went
    // out); a refused value is not saved either.
    void* target = live();
    void* def = definition(target);
    // A node's name is changed on the live object only: it is neither saved to the Def nor marked
    // as overridden.
    if (!def || refused() || std::strcmp(m_defProperty->fullName().c_str(), "Node::Def.name") == 0)
        return;
    // If live and saved both read 5, 20 is typed and the setter stops at 10, the Def gets 10. Had
    // the saved value been 7, it would get the typed 20.
    if (outcome() != Adjusted || !inStep || !transferApplied(target, def))
        m_defProperty->setString(def, m_value.c_str());
    Singleton<TemplateManager>::instance()->setOverridden(target, m_defProperty, true);
}

bool SetPropertyDef::transferApplied(void* object, void* def) const
{
    const int32_t type = storageTypeOf(m_property->typeId());
    // One storage type has to fit both properties, as the same variable is read from one and
    // written to the other. On false the caller saves the text instead.
    if (type == PropertyType::None || type != storageTypeOf(m_defProperty->typeId()))
        return false;
    return withStorageType(type, [&]<typename T>() {
        T value{};
        m_property->getValue(object, &value);
        m_defProperty->setValue(def, &value);
    });
}

void SetPropertyDef::undo()
{
    SetProperty::undo();
    // A property that was overridden before the edit keeps its mark. Otherwise the mark is cleared
    // last, since a trigger run during the undo would set it again.
    if (m_wasOverridden)
        return;
    void* target = live();
    if (definition(target))
        Singleton<TemplateManager>::instance()->setOverridden(target, m_defProperty, false);
}

} // namespace KRN::Actions
