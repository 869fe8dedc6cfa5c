#pragma once

#include "input/InputCodes.h"
#include "memory/ObjectPool.h"

namespace KRN {

// An editing mode of the editor. The manager keeps one per mode number and
// routes the window's mouse and keys to the current one; a handler returns
// true when it consumed the event, which then goes no further (the editor
// camera gets what no mode consumed). So far this is the interface alone:
// nothing is consumed and nothing is drawn.
class KorredEditorBase {
public:
    virtual ~KorredEditorBase() = default;

    virtual void setActive(bool on) { m_active = on; }
    virtual void init() {}
    virtual void shutdown() {}
    virtual void reset() {}
    virtual void refresh() = 0;
    virtual void draw() = 0;
    virtual void update() {}
    virtual void highlightObject(PoolHandle) {}
    virtual bool onLostFocus() { return false; }
    virtual bool onMouseLeft() { return false; }
    virtual bool onMouseEntered() { return false; }
    virtual bool onMouseDown(unsigned, unsigned, Mouse::Button) { return false; }
    virtual bool onMouseDoubleDown(unsigned, unsigned, Mouse::Button) { return false; }
    virtual bool onMouseMoved(unsigned, unsigned) { return false; }
    virtual bool onMouseUp(unsigned, unsigned, Mouse::Button) { return false; }
    virtual bool onMouseWheel(int) { return false; }
    virtual bool onKeyPressed(Key::Code, bool, bool, bool) { return false; }
    virtual bool onKeyReleased(Key::Code, bool, bool, bool) { return false; }

    bool active() const { return m_active; }

private:
    bool m_active = false;
};

} // namespace KRN
