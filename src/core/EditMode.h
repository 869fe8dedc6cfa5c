#pragma once

#include "base/Singleton.h"
#include "math/Types.h"

#include <optional>

namespace KRN {

// The editor's modes by number; 3 selects nothing of its own.
namespace Mode {
enum Tag : u32 { None = 0, Select = 1, Path = 2, Forced = 4, Animation = 5, Joint = 6, ColorTool = 7 };
}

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
    static void setQuery(Query query);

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
