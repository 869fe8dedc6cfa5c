/*
 * Keeps an indicator node at the edge of the camera's view, pointing towards its owner while the
 * owner is off screen. Events of the owner's CameraTriggered switch the component on and off, and
 * update then places and turns the indicator. Two states work together: m_indicating says whether
 * indicating is wanted at all, the active state whether it is happening now. The indicator and its
 * parts are kept as handles and resolved at each use. Created has to come before SceneLoaded,
 * because setIndicatorNode needs the camera trigger found there.
 */
#include "Tarnvale/gameplay/IndicatePosition.h"

#include "componentsystem/ComponentRef.h"
#include "components/logic/CameraTriggered.h"
#include "components/rendering/SpriteRenderer.h"
#include "components/ui/LocalizedLabel.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "math/Math.h"

#include <cmath>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(IndicatePosition)

void IndicatePosition::declareProperties(KRN::ComponentProperties<IndicatePosition>& p)
{
    p.accessor("indicatorNodeName", &IndicatePosition::indicatorNodeName, &IndicatePosition::setIndicatorNode,
               &Def::indicatorNodeName);
    p.field("screenMargin", &IndicatePosition::m_screenMargin, &Def::screenMargin, "step=0.3 min=0 max=500");
    p.field("cntdwnDistance", &IndicatePosition::m_cntdwnDistance, &Def::cntdwnDistance, "step=1 min=0 max=500");
    p.field("useCountdown", &IndicatePosition::m_useCountdown, &Def::useCountdown);
    p.wo("countdownText", &IndicatePosition::setCountdownText);
    p.ro("indicating", &IndicatePosition::indicating);
    p.callback("indicate", &IndicatePosition::indicate);
    p.callback("stopIndicating", &IndicatePosition::stopIndicating);
}

void IndicatePosition::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case KRN::InitStage::Allocated:
        m_cameraTrigger = m_indicator = m_content = m_countdown = m_fire = KRN::PoolHandle();
        m_burning = m_frozen = m_triggerMissing = false;
        // Indicating is wanted from the start, so camera events take effect without a prior call
        // to indicate().
        m_indicating = true;
        break;
    case KRN::InitStage::Created: {
        KRN::Node* node = owner();
        auto* trigger = node ? node->getComponent<KRN::CameraTriggered>() : nullptr;
        if (!trigger) {
            // Remembered so that setActive(true) is refused from now on.
            m_triggerMissing = true;
            KRN::Notices::notify(KRN::WarnLevel::Warning,
                                 "its node has no CameraTriggered: the indicator never shows", this);
            break;
        }
        m_cameraTrigger = trigger->handle;
        // The event names are the trigger's own and are read once, here; changing them on the
        // trigger later does not move these connections.
        connectOn<&IndicatePosition::cameInsideCamera>(trigger->onScreenEvent().c_str());
        connectOn<&IndicatePosition::fellOutOfCamera>(trigger->offScreenEvent().c_str());
        connectOn<&IndicatePosition::onEnterBurn>("enterBurn");
        connectOn<&IndicatePosition::onExitBurn>("exitBurn");
        connectOn<&IndicatePosition::onFreeze>("freeze");
        connectOn<&IndicatePosition::onUnfreeze>("unfreeze");
        connectOn<&IndicatePosition::onIndicatingRespawn>("onIndicatingRespawn");
        break;
    }
    case KRN::InitStage::SceneLoaded:
        setIndicatorNode(m_indicatorNodeName);
        // With either one missing there is nothing to place, so the component is switched off.
        if (!indicator() || !cameraTrigger())
            setActive(false);
        break;
    default:
        break;
    }
}

template <void (IndicatePosition::*Method)(void*)>
void IndicatePosition::connectOn(const char* name)
{
    KRN::Node* node = owner();
    // An empty event name is skipped without notice, leaving that handler unconnected.
    if (!node || !name || !*name)
        return;
    KRN::EventManager* events = the<KRN::EventManager>();
    KRN::Event* event = events->getEvent(node, name);
    event->connectMethod<IndicatePosition, Method>(this);
    events->addSubscriber(this, event);
}

KRN::CameraTriggered* IndicatePosition::cameraTrigger() const
{
    return KRN::resolveComponent<KRN::CameraTriggered>(m_cameraTrigger);
}

KRN::Node* IndicatePosition::indicator() const { return KRN::NodeManager::getNode(m_indicator); }
KRN::Node* IndicatePosition::content() const { return KRN::NodeManager::getNode(m_content); }
KRN::Node* IndicatePosition::countdown() const { return KRN::NodeManager::getNode(m_countdown); }
KRN::Node* IndicatePosition::fire() const { return KRN::NodeManager::getNode(m_fire); }

bool IndicatePosition::insideCamera() const
{
    const KRN::CameraTriggered* trigger = cameraTrigger();
    // A missing trigger gives false, the same answer as being off screen. Where the difference
    // matters, cameraTrigger() has to be asked as well, as setIndicatorNode does.
    return trigger && trigger->insideCamera();
}

void IndicatePosition::setIndicatorNode(KRN::Symbol name)
{
    m_indicatorNodeName = name;
    KRN::Node* node = name.empty() ? nullptr : KRN::NodeManager::getNode(name);
    m_indicator = node ? node->handle : KRN::PoolHandle();
    // The parts are dropped before the early return, so parts of a previous indicator cannot stay
    // in use with a new or missing one.
    m_content = m_countdown = m_fire = KRN::PoolHandle();
    if (!node || !cameraTrigger())
        return;
    auto handleOfNode = [](KRN::Node* n) { return n ? n->handle : KRN::PoolHandle(); };
    m_content = handleOfNode(node->getChild(KRN::Symbolize("content"), false));
    m_countdown = handleOfNode(node->getChild(KRN::Symbolize("outsideCountdown"), true));
    m_fire = handleOfNode(node->getChild(KRN::Symbolize("fire"), true));
    showIndicator(!insideCamera());
}

void IndicatePosition::setActive(bool active)
{
    // Switching on can be refused, so callers must not assume it worked. It also does not show the
    // indicator; the next update does that when it finds the node inactive.
    if (active) {
        // Before Created the camera trigger is not looked up yet.
        if (indicator() && !m_triggerMissing)
            Super::setActive(true);
        return;
    }
    Super::setActive(false);
    // Hidden right here, since update is not there to do it once the component is off.
    showIndicator(false);
}

void IndicatePosition::showIndicator(bool show)
{
    KRN::Node* node = indicator();
    if (!node)
        return;
    node->setActive(show);
    // The parts are switched one by one because two have conditions of their own: the countdown
    // needs m_useCountdown, the symbol a burning or frozen owner.
    if (KRN::Node* c = content())
        c->setActive(show);
    if (KRN::Node* c = countdown())
        c->setActive(show && m_useCountdown);
    if (KRN::Node* f = fire())
        f->setActive(show && (m_burning || m_frozen));
}

void IndicatePosition::setCountdownText(const std::string& text)
{
    KRN::Node* node = countdown();
    if (auto* label = node ? node->getComponent<KRN::LocalizedLabel>() : nullptr)
        label->setText(text);
}

void IndicatePosition::cameInsideCamera(void*)
{
    // Camera events are ignored while indicating is not wanted; indicate() makes up for it by
    // asking the trigger for the current state.
    if (m_indicating)
        setActive(false);
}

void IndicatePosition::fellOutOfCamera(void*)
{
    if (m_indicating)
        setActive(true);
}

void IndicatePosition::indicate()
{
    m_indicating = true;
    setActive(!insideCamera());
}

void IndicatePosition::stopIndicating()
{
    // Without clearing the flag, the next off-screen event would switch the component on again.
    m_indicating = false;
    setActive(false);
}

void IndicatePosition::onIndicatingRespawn(void*)
{
    showIce(false);
    showFire(false);
}

// Fire and ice share the one "fire" node and differ in the sprite frame, so turning one on clears
// the other's flag. The flags outlast a hidden indicator, and showIndicator uses them to bring the
// symbol back. With no such node the selected flag stays false.
void IndicatePosition::setSymbol(bool on, bool* selected, bool* other, unsigned frame)
{
    KRN::Node* node = fire();
    if (node && m_indicating)
        node->setActive(on && active());
    if (node && on) {
        *selected = true;
        *other = false;
        if (auto* sprite = node->getComponent<KRN::SpriteRenderer>())
            sprite->setFrame(frame);
    } else {
        *selected = false;
    }
}

void IndicatePosition::showFire(bool on) { setSymbol(on, &m_burning, &m_frozen, 1); }
void IndicatePosition::showIce(bool on) { setSymbol(on, &m_frozen, &m_burning, 3); }

KRN::Camera2D* IndicatePosition::camera() const
{
    // The trigger's own camera comes first, so that the edge belongs to the view that decided the
    // owner is off screen. The fallback is the camera of the indicator's layer.
    if (const KRN::CameraTriggered* trigger = cameraTrigger())
        if (KRN::Camera2D* own = trigger->camera())
            return own;
    KRN::Node* node = indicator();
    if (!node || !Singleton<KRN::RenderManager>::exists())
        return nullptr;
    return the<KRN::RenderManager>()->getCamera(uint32_t(node->layer()));
}

bool IndicatePosition::edgePoint(KRN::V2f node, KRN::V2f center, KRN::V2f lo, KRN::V2f hi, KRN::V2f* out)
{
    const KRN::V2f edges[4][2] = {
        {{lo.x, hi.y}, {hi.x, hi.y}}, // top
        {{hi.x, hi.y}, {hi.x, lo.y}}, // right
        {{lo.x, lo.y}, {hi.x, lo.y}}, // bottom
        {{lo.x, lo.y}, {lo.x, hi.y}}, // left
    };
    // Finds where the line from the node to the center crosses the box; the first edge hit wins,
    // which settles corners. With a box from (-10, -5) to (10, 5), a center of (0, 0) and a node
    // at (20, 0), the result is (10, 0) on the right edge. A node inside the box crosses nothing
    // and gives false.
    for (const auto& edge : edges)
        if (KRN::Math<float>::FindEdgeEdgeIntersection(node, center, edge[0], edge[1], *out))
            return true;
    return false;
}

float IndicatePosition::pointingAngle(KRN::V2f node, KRN::V2f center)
{
    KRN::V2f d = node - center;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Equal points would divide by zero; skipping the division leaves a zero vector, which gives
    // an angle of 0.
    if (length > 0.0f)
        d /= length;
    // The angle is in radians and measured from straight up: a node above gives 0, one to the
    // right -pi/2, one to the left pi/2.
    return std::atan2(-d.x, d.y);
}

void IndicatePosition::update(KRN::UpdateStage::Enum)
{
    if (!m_indicating)
        return;
    KRN::Node* node = indicator();
    KRN::Node* own = owner();
    if (!node) {
        // The indicator went with its level part: as without one.
        setActive(false);
        return;
    }
    KRN::Camera2D* cam = camera();
    if (!cam || !own)
        return;
    // The indicator may be hidden because the component was just switched on, or because an
    // earlier update found no edge point.
    if (!node->active())
        showIndicator(true);
    const KRN::V2f margin(m_screenMargin, m_screenMargin);
    // The margin shrinks the view on all sides: bounds from -100 to 100 with a margin of 10 leave
    // -90 to 90.
    const KRN::V2f lo = cam->bounds().min + margin;
    const KRN::V2f hi = cam->bounds().max - margin;
    const KRN::V2f p = own->worldPosition();
    const KRN::V2f c = cam->position();
    KRN::V2f q(0.0f, 0.0f);
    if (!edgePoint(p, c, lo, hi, &q)) {
        // Only the indicator is hidden; the component stays active, so the next update tries
        // again.
        showIndicator(false);
        return;
    }
    const float angle = pointingAngle(p, c);
    node->setRotation(angle);
    // The crossing is computed in world space, so it is converted to the camera's design space
    // before it becomes the indicator's position.
    node->setPosition(cam->worldToDesign(q));
    node->setDirty();
    node->setBoundingBoxDirty(true, true);
    if (KRN::Node* upright = content()) {
        // Turning the content back by the same angle cancels its parent's rotation, so it stays
        // upright while the indicator points.
        upright->setRotation(-angle);
        upright->setDirty();
        upright->setBoundingBoxDirty(true, true);
    }
}

} // namespace KorrinGames
