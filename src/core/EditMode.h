#pragma once

#include "base/Singleton.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <optional>

namespace KRN {

// The editor's modes by number; 3 selects nothing of its own.
namespace Mode {
enum Tag : u32 { None = 0, Select = 1, Path = 2, Forced = 4, Animation = 5, Joint = 6, ColorTool = 7 };
}

// The editor as the layers below it reach it. The editor installs its side
// at start-up; every call but exists() reaches the editor's manager, which
// is made on first use, as the editor's own code does.
class EditorService {
public:
    // The editor's manager exists already; asking makes nothing.
    virtual bool exists() const = 0;

    // The editor is switched on over the running game.
    virtual bool active() const = 0;
    virtual void setActive(bool on) = 0;
    // A new level: resets the editor's toolkit and its current mode.
    virtual void reset() = 0;
    // Keeps the view over a reload of the level under edit.
    virtual void storeCameraPosition() = 0;
    virtual void restoreCameraPosition() = 0;

    // The modes' shared pin (the revolute joint that holds a body while it
    // is edited) and the body it holds; none without a live pin.
    virtual PoolHandle pinJoint() const = 0;
    virtual PoolHandle pinnedBody() const = 0;
    // The torque strength for a body animated without a joint while it is
    // edited.
    virtual float animationRootTorque() const = 0;

    // The packages on disk changed: the editor's package list shows them again.
    virtual void refreshPackageList() = 0;

    // The editor's manager goes, if it exists, with its GUI, its notices and
    // its part of EditMode; the next call makes a fresh one.
    virtual void drop() = 0;

protected:
    ~EditorService() = default;
};

// Edit mode as the layers below the editor ask for it: whether the game runs
// without a save user (levels start from their files, everything may be
// edited), whether the editor is switched on over the game and in which of
// its modes. The save games answer the first (they install the question at
// start-up); the editor's manager keeps the rest here and resets it when it
// goes.
class EditMode {
public:
    // No save user. True while nothing answers.
    using Query = bool (*)();
    static bool on();
    // Replaces the question (null for none) and returns the one before.
    static Query setQuery(Query query);
    static Query query();

    // The editor's service; null when no editor is built in.
    static EditorService* editor();
    // The same only while the editor's manager exists.
    static EditorService* existingEditor();
    // Replaces the service (null for none) and returns the one before.
    static EditorService* setEditor(EditorService* editor);

    // The editor is switched on over the running game.
    bool editorActive() const { return m_editorActive; }
    void setEditorActive(bool on) { m_editorActive = on; }
    // The editor's physics edit mode: editor on and game paused.
    bool physicsEditActive() const;

    // The editor's current mode; None before the first switch.
    Mode::Tag mode() const { return m_mode; }
    void setMode(Mode::Tag mode) { m_mode = mode; }

    // The current editor's mouse position in world units; none while no
    // editor keeps one.
    std::optional<V2f> mouseWorldPosition() const { return m_mouse; }
    void setMouseWorldPosition(std::optional<V2f> position) { m_mouse = position; }

    // The editor's part back to a fresh editor's.
    void resetEditor() { *this = EditMode(); }

private:
    bool m_editorActive = false;
    Mode::Tag m_mode = Mode::None;
    std::optional<V2f> m_mouse;
};

} // namespace KRN
