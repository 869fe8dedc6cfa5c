#pragma once

#include "actions/Tween.h"
#include "base/Symbol.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <string>
#include <vector>

namespace KRN {

class Component;
class Node;
class Path;
class PropertyBase;

namespace Actions {

// One undoable edit of the editor: a name and the action that records what
// the edit changes. Made just before the edit, it starts the action, which
// captures the state to go back to. The undo stack's step markers ("Snap")
// carry no action; on them trigger, reverse and undo do nothing.
class Command {
public:
    // A step marker.
    explicit Command(const char* name);
    // Takes the action and starts it.
    Command(const char* name, ActionBase* action);
    ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // Performs the edit in one step.
    void trigger();
    void reverse();
    void undo();

    Symbol name() const { return m_name; }
    ActionBase* action() const { return m_action; }

private:
    Symbol m_name;
    ActionBase* m_action = nullptr;
};

// An edit of a path's points, in the live path and in its saved Def (so
// what the editor saves follows). The path is held by handle: once it is
// gone the edit and its undo do nothing. Start saves the points; undo puts
// them back in both. Every edit and undo sends "pathChanged" on the path's
// node (payload: the path), on which its renderers and fixtures rebuild.
class PathActionBase : public FiniteTimeAction {
public:
    void start() override;
    void undo() override;

    // The path, or null once it is gone.
    Path* path() const;
    const std::vector<V2f>& savedPoints() const { return m_saved; }

protected:
    PathActionBase(Path* path, float duration);
    // The point list of the path's Def, or null without one.
    std::vector<V2f>* defPoints() const;
    // Inserts the point before the one at the index, or removes the one at
    // the index, in the path and its Def.
    void editPoint(bool insert, V2f point, u32 index) const;
    static void sendChanged(Path* path);

    PoolHandle m_path;
    std::vector<V2f> m_saved;
};

// Moves one point of the path to a target.
class MovePathNodeTo : public Tween<V2f, PathActionBase> {
public:
    MovePathNodeTo(Path* path, float duration, unsigned index, V2f target);

protected:
    void apply(V2f point) override;

private:
    u32 m_index;
};

// Inserts a point before the point at the index; reversed, removes the
// point at the index. Each step edits once more, so it is stepped once.
class InsertPathNode : public PathActionBase {
public:
    InsertPathNode(Path* path, float duration, unsigned index, V2f point)
        : PathActionBase(path, duration), m_index(index), m_point(point)
    {
    }
    void step(float t) override;

private:
    u32 m_index;
    V2f m_point;
};

// Removes the point at the index; reversed, puts the removed point back.
class RemovePathNode : public PathActionBase {
public:
    RemovePathNode(Path* path, float duration, unsigned index);
    void start() override;
    void step(float t) override;

private:
    u32 m_index;
    V2f m_point{0.0f, 0.0f};
};

// Replaces the whole point list (a smoothing, thinning or shape); reversed,
// the saved list goes back.
class ReplacePathPoints : public PathActionBase {
public:
    ReplacePathPoints(Path* path, float duration, std::vector<V2f> points)
        : PathActionBase(path, duration), m_points(std::move(points))
    {
    }
    void step(float t) override;

private:
    std::vector<V2f> m_points;
};

// Sets a property of a node or a component from its text form; reversed,
// the new and the previous text swap, so undo writes back the value the edit
// replaced (and takes the undone one as its previous). Texts of any length.
// The object is held by handle: an undo that comes after the game freed it
// writes nothing and sends a notice.
class SetProperty : public Oneshot {
public:
    SetProperty(PropertyBase* property, Node* node, std::string value);
    SetProperty(PropertyBase* property, Component* component, std::string value);
    void trigger() override;
    void reverse() override;

    const std::string& value() const { return m_value; }
    const std::string& previous() const { return m_previous; }
    // What the last trigger's setter made of the text: the value it asks
    // for, another one (the setter bounded it), or none (the value in force
    // stayed though the text asked for another).
    enum Outcome { Taken, Adjusted, Refused };
    Outcome outcome() const { return m_outcome; }
    bool refused() const { return m_outcome == Refused; }

protected:
    // The node or component while it lives, else null.
    void* live() const;
    // live(), with a notice when it is gone.
    void* object() const;
    // Its saved state: the node's saved Def or the component's Def.
    void* savedDefOf(void* object) const;

    PropertyBase* m_property;
    PoolHandle m_object;
    bool m_isNode;
    std::string m_value;
    std::string m_previous;
    Outcome m_outcome = Taken;
};

// Sets a live property from text and, with a definition property and its
// Def, the saved value too (a number its setter bounded as it applied it),
// marking it overridden in the template manager
// (except the node's name, "Node::Def.name", which changes only live). Undo
// writes the previous text back and clears the override mark again when
// the property was not overridden before the action was made.
class SetPropertyDef : public SetProperty {
public:
    // def is the object's own saved state (then looked up again at each use)
    // or one the editor keeps.
    SetPropertyDef(PropertyBase* property, Node* node, PropertyBase* defProperty, void* def, const char* value);
    SetPropertyDef(PropertyBase* property, Component* component, PropertyBase* defProperty, void* def,
                   const char* value);
    void trigger() override;
    void undo() override;

private:
    void noteOverride();
    // The live value in force copied into the Def; false when their types
    // differ.
    bool transferApplied(void* object, void* def) const;
    // The Def to write for the living object, or null.
    void* definition(void* object) const;

    PropertyBase* m_defProperty;
    void* m_def;
    bool m_ownDef = false;
    bool m_wasOverridden = false;
};

} // namespace Actions
} // namespace KRN
