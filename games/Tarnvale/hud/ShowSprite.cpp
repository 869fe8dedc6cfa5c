/*
 * Switches one sprite's visibility from two named events. The name setters store a name and
 * subscribe to it if the component is active; setActive() drops both subscriptions and makes them
 * again from the stored names. Both events end in setVisible(), which does nothing until init()
 * has bound the sprite at SceneLoaded. The two bound handles record what is subscribed and go
 * along with every bind and unbind.
 */
#include "Tarnvale/hud/ShowSprite.h"

#include "core/EventManager.h"
#include "core/Node.h"

using namespace KRN;

namespace KorrinGames {

KRN_REGISTER_COMPONENT(ShowSprite)

void ShowSprite::declareProperties(ComponentProperties<ShowSprite>& p)
{
    p.field("spriteName", &ShowSprite::spriteName, &Def::spriteName);
    p.accessor("showEventName", &ShowSprite::showEventName, &ShowSprite::setShowEventName, &Def::showEventName);
    p.accessor("hideEventName", &ShowSprite::hideEventName, &ShowSprite::setHideEventName, &Def::hideEventName);
}

void ShowSprite::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_showEventName = m_hideEventName = Symbol();
        m_boundShow = m_boundHide = EventHandle();
        m_sprite = nullptr;
    } else if (stage == InitStage::SceneLoaded) {
        Node* node = owner();
        m_sprite = spriteName.empty() ? node->getComponent<SpriteRenderer>()
                                      : node->getComponent<SpriteRenderer>(spriteName);
    }
}

void ShowSprite::deInit()
{
    // The event manager may be gone before this component; then there is nothing left to unbind
    // from.
    EventManager* events = Singleton<EventManager>::exists() ? Singleton<EventManager>::instance() : nullptr;
    if (events) {
        events->unbind(this, &m_boundShow);
        events->unbind(this, &m_boundHide);
    }
    m_sprite = nullptr;
    Component::deInit();
}

void ShowSprite::setVisible(bool visible)
{
    if (SpriteRenderer* target = sprite())
        target->setVisible(visible);
}

void ShowSprite::show(void*) { setVisible(true); }
void ShowSprite::hide(void*) { setVisible(false); }

void ShowSprite::subscribeShow()
{
    the<EventManager>()->rebind<ShowSprite, &ShowSprite::show>(this, owner(), &m_boundShow, m_showEventName);
}

void ShowSprite::subscribeHide()
{
    the<EventManager>()->rebind<ShowSprite, &ShowSprite::hide>(this, owner(), &m_boundHide, m_hideEventName);
}

void ShowSprite::setShowEventName(Symbol name)
{
    // Unbinds before the early return below, so an empty name or an inactive component also ends
    // the old subscription.
    the<EventManager>()->unbind(this, &m_boundShow);
    m_showEventName = name;
    if (name.empty() || !active())
        return;
    subscribeShow();
    // Before SceneLoaded no sprite is bound: a loaded sprite keeps its look.
    setVisible(false);
}

void ShowSprite::setHideEventName(Symbol name)
{
    the<EventManager>()->unbind(this, &m_boundHide);
    m_hideEventName = name;
    // Unlike a show event, a new hide event leaves the sprite's visibility as it is.
    if (!name.empty() && active())
        subscribeHide();
}

void ShowSprite::setActive(bool on)
{
    Component::setActive(on);
    EventManager* events = the<EventManager>();
    if (!on) {
        setVisible(false);
        events->unbind(this, &m_boundShow);
        events->unbind(this, &m_boundHide);
        return;
    }
    // Hidden before the show event is subscribed, so that event has the last word.
    if (!m_showEventName.empty())
        setVisible(false);
    if (!m_hideEventName.empty())
        subscribeHide();
    // Names set while inactive were only stored; they are subscribed here.
    if (!m_showEventName.empty())
        subscribeShow();
}

} // namespace KorrinGames
