/*
 * Translates raw input into two named events on a node or its root. Keys and pad buttons are
 * compared with the bound codes, while mouse and touch go through one hit test against the node's
 * box; all of them end in fireEvent. Input signals are connected once the touch binding reports
 * that it is ready and disconnected when it is released, so the handlers run only between those
 * two points.
 */
#include "components/ui/Button.h"

#include "components/ui/TouchCamera.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "graphics/Camera2D.h"
#include "platform/os/Logger.h"
#include "platform/window/InputEvents.h"

namespace KRN {

KRN_REGISTER_COMPONENT(Button)

void Button::declareProperties(ComponentProperties<Button>& p)
{
    p.field("button", &Button::button, &Def::button);
    p.field("key", &Button::key, &Def::key);
    p.field("pressedEvent", &Button::pressedEvent, &Def::pressedEvent);
    p.field("releasedEvent", &Button::releasedEvent, &Def::releasedEvent);
    p.accessor<Layer::EnumId>("touchLayer", &Button::layer, &Button::setLayer, &Def::touchLayer);
    p.field("rootEvents", &Button::rootEvents, &Def::rootEvents);
    p.field("local", &Button::local, &Def::local);
}

void Button::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (m_touch.init(owner(), stage, InitStage::LevelStarted))
        connect();
}

void Button::deInit()
{
    // Mirrors init: the handlers are removed when the binding reports a release, and before the
    // base class tears the component down.
    if (m_touch.release())
        disconnect();
    Component::deInit();
}

void Button::connect()
{
    InputEvents::OnKeyDown.connectMethod<Button, &Button::onKeyDown>(this);
    InputEvents::OnKeyUp.connectMethod<Button, &Button::onKeyUp>(this);
    InputEvents::OnGamepadButtonPressed.connectMethod<Button, &Button::onGamepadButtonPressed>(this);
    InputEvents::OnGamepadButtonReleasedWithDuration.connectMethod<Button, &Button::onGamepadButtonReleased>(this);
    InputEvents::OnMouseDown.connectMethod<Button, &Button::onMouseDown>(this);
    InputEvents::OnMouseUp.connectMethod<Button, &Button::onMouseUp>(this);
    InputEvents::OnTouchBegan.connectMethod<Button, &Button::onTouchBegan>(this);
    InputEvents::OnTouchEnded.connectMethod<Button, &Button::onTouchEnded>(this);
    InputEvents::OnTouchMoved.connectMethod<Button, &Button::onTouchMoved>(this);
}

void Button::disconnect()
{
    // Has to stay in step with connect(): a signal missing here would go on calling this component
    // after its deInit.
    InputEvents::OnKeyDown.disconnect(this);
    InputEvents::OnKeyUp.disconnect(this);
    InputEvents::OnGamepadButtonPressed.disconnect(this);
    InputEvents::OnGamepadButtonReleasedWithDuration.disconnect(this);
    InputEvents::OnMouseDown.disconnect(this);
    InputEvents::OnMouseUp.disconnect(this);
    InputEvents::OnTouchBegan.disconnect(this);
    InputEvents::OnTouchEnded.disconnect(this);
    InputEvents::OnTouchMoved.disconnect(this);
}

void Button::fireEvent(Symbol name) const
{
    Node* node = owner();
    Node* scope = rootEvents ? node->root() : node;
    // A null result means there is no event to send to, and the call does nothing. The payload is
    // the button's own node even when the root's event is used, so a listener on the root can tell
    // buttons apart.
    if (Event* event = Singleton<EventManager>::instance()->getEvent(scope, name.c_str()))
        event->emit(node);
}

void Button::onKeyDown(Key::Code code, bool, bool, bool)
{
    if (uint32_t(code) == key && active())
        fireEvent(pressedEvent);
}

void Button::onKeyUp(Key::Code code, bool, bool, bool)
{
    // No pressed state is kept: a button made inactive while the key is held sends no released
    // event when the key comes up.
    if (uint32_t(code) == key && active())
        fireEvent(releasedEvent);
}

bool Button::padMatches(Joy::Button pressed) const
{
    // Unknown pad buttons arrive as "None": they must not reach a button
    // that was never bound.
    return button != NoButton && uint32_t(pressed) == button && active();
}

void Button::onGamepadButtonPressed(unsigned, Joy::Button pressed)
{
    if (padMatches(pressed))
        fireEvent(pressedEvent);
}

void Button::onGamepadButtonReleased(unsigned, Joy::Button released)
{
    if (padMatches(released))
        fireEvent(releasedEvent);
}

bool Button::hits(unsigned x, unsigned y)
{
    // Pointer input is ignored while the editor is active; the key and pad handlers do not make
    // this check.
    if (!active() || the<EditMode>()->editorActive())
        return false;
    // Without a camera for the touch layer, window pixels cannot be mapped to the node, so nothing
    // is hit.
    const Camera2D* camera = touchCamera();
    if (!camera)
        return false;
    return pointerHitsNode(*camera, owner(), x, y, HitMargin, local);
}

void Button::pointer(unsigned x, unsigned y, bool down)
{
    // Press and release are tested separately. A press inside followed by a release outside sends
    // just the pressed event, and a release inside counts even if the press began elsewhere.
    if (!hits(x, y))
        return;
    const Symbol name = down ? pressedEvent : releasedEvent;
    KRN_LOG(down ? "> pressed inside %s, sending %s" : "> released inside %s, sending %s", owner()->fullName().c_str(),
            name.c_str());
    fireEvent(name);
}

void Button::onMouseDown(unsigned x, unsigned y, Mouse::Button) { pointer(x, y, true); }
void Button::onMouseUp(unsigned x, unsigned y, Mouse::Button) { pointer(x, y, false); }
// The touch number is dropped, so two fingers on the button send a pressed and a released event
// each.
void Button::onTouchBegan(unsigned x, unsigned y, unsigned char) { pointer(x, y, true); }
void Button::onTouchEnded(unsigned x, unsigned y, unsigned char) { pointer(x, y, false); }

} // namespace KRN
