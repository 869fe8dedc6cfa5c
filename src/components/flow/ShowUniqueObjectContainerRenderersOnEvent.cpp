/*
 * Turns a container's fill level into a row of lit and dark renderers. rebuild() resolves the node
 * names into handle lists, and a lamp's index in the light-up list is also its index in the pulse
 * list, so both must keep the same length. onEvent() lights the lamps below the computed count and
 * remembers that count, from which pulse() then staggers its flashes. A finished flash reports
 * back through "pulseDone", which frees its slot. Without a container, refresh and pulse do
 * nothing.
 */
#include "components/flow/ShowUniqueObjectContainerRenderersOnEvent.h"

#include "actions/ActionManager.h"
#include "actions/CoreActions.h"
#include "actions/NodeActions.h"
#include "actions/RendererActions.h"
#include "components/flow/UniqueObjectContainer.h"
#include "components/rendering/RenderBase2D.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "math/Math.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace KRN {

namespace {

// Every renderer of the node and its subtree, the node's own first.
void appendRenderers(Node* node, std::vector<PoolHandle>& out)
{
    std::vector<Component*> renderers;
    node->getComponents(&renderers, RenderBase2D::_info.type, true, true, true);
    for (Component* c : renderers)
        out.push_back(c->handle);
}

std::vector<RenderBase2D*> resolveAll(const std::vector<PoolHandle>& handles)
{
    std::vector<RenderBase2D*> out;
    out.reserve(handles.size());
    // A renderer that is gone stays in the result as null, so that indices still match the handle
    // list and the pulse list; callers must test each entry.
    for (PoolHandle h : handles)
        out.push_back(Actions::resolveRenderer(h));
    return out;
}

// Leaves the handles in the list; the caller clears or resets them afterwards.
void removeActions(std::vector<PoolHandle>& handles)
{
    if (Singleton<ActionManager>::exists())
        for (PoolHandle h : handles)
            if (h)
                the<ActionManager>()->removeAction(h);
}

} // namespace

void ShowUniqueObjectContainerRenderersOnEvent::declareProperties(
    ComponentProperties<ShowUniqueObjectContainerRenderersOnEvent>& p)
{
    using Self = ShowUniqueObjectContainerRenderersOnEvent;
    p.field("fadeDuration", &Self::m_fadeDuration, &Def::fadeDuration);
    p.field("pulseAll", &Self::m_pulseAll, &Def::pulseAll);
    p.field("pulseAlpha", &Self::m_pulseAlpha, &Def::pulseAlpha);
    p.field("pulseDuration", &Self::m_pulseDuration, &Def::pulseDuration);
    declareEvent(p);
    // Goes through the setter, so that changing the property on a loaded component rebuilds the
    // renderer list.
    p.accessor("lightupNodes", &Self::lightupNodes, &Self::setLightupNodes, &Def::lightupNodes);
    p.field("lightoffNodes", &Self::m_lightoffNodes, &Def::lightoffNodes);
    p.callback("pulse", &Self::pulse).unsaved();
    p.field("ignoreStoredObjects", &Self::m_ignoreStoredObjects, &Def::ignoreStoredObjects);
}

void ShowUniqueObjectContainerRenderersOnEvent::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage != InitStage::SceneLoaded)
        return;
    if (UniqueObjectContainer* c = owner()->root()->getComponent<UniqueObjectContainer>())
        m_container = c->handle;
    // Must come before the loops below, which read the lists it fills.
    rebuild();
    for (RenderBase2D* r : lightoffRenderers())
        if (r)
            r->owner()->setBlendable(true);
    for (RenderBase2D* r : lightupRenderers()) {
        if (!r)
            continue;
        r->owner()->setBlendable(true);
        // Lamps are switched on here but start at alpha 0: a refresh changes only the alpha and
        // would not switch a renderer on.
        r->setActive(true);
        r->renderInfo().blendColor.a = 0.0f;
    }
    if (container()) {
        // Set even when stored objects are ignored, so that pulse() counts from the fill level at
        // load. In that case the lamps stay dark until the first event.
        m_shown = numActiveRenderers();
        if (!m_ignoreStoredObjects)
            onEvent(nullptr);
    }
    EventManager* events = the<EventManager>();
    if (Event* done = events->getEvent(owner(), "pulseDone")) {
        done->connectMethod<ShowUniqueObjectContainerRenderersOnEvent, &ShowUniqueObjectContainerRenderersOnEvent::onPulseDone>(this);
        events->addSubscriber(this, done);
    }
}

void ShowUniqueObjectContainerRenderersOnEvent::deInit()
{
    removeActions(m_pulses);
    removeActions(m_fades);
    m_pulses.clear();
    m_fades.clear();
    Super::deInit();
}

void ShowUniqueObjectContainerRenderersOnEvent::setLightupNodes(const std::vector<Symbol>& names)
{
    m_lightupNodes = names;
    // Before SceneLoaded the names are only stored; init() resolves them at that stage.
    if (initStage() >= InitStage::SceneLoaded)
        rebuild();
}

void ShowUniqueObjectContainerRenderersOnEvent::setLightoffNodes(const std::vector<Symbol>& names)
{
    m_lightoffNodes = names;
    if (initStage() >= InitStage::SceneLoaded)
        rebuild();
}

UniqueObjectContainer* ShowUniqueObjectContainerRenderersOnEvent::container() const
{
    Component* c = ComponentManager::resolveHandle(m_container);
    return c ? static_cast<UniqueObjectContainer*>(c) : nullptr;
}

std::vector<RenderBase2D*> ShowUniqueObjectContainerRenderersOnEvent::lightupRenderers() const
{
    return resolveAll(m_lightup);
}

std::vector<RenderBase2D*> ShowUniqueObjectContainerRenderersOnEvent::lightoffRenderers() const
{
    return resolveAll(m_lightoff);
}

void ShowUniqueObjectContainerRenderersOnEvent::rebuild()
{
    m_lightup.clear();
    for (Symbol name : m_lightupNodes) {
        Node* found = Node::find(owner(), name);
        if (!found)
            continue;
        // Children in name order; of equal names only the first counts.
        std::vector<Node*> children = found->children();
        // Sorts a copy, so the node's own child order stays. Sorting puts equal names side by
        // side, as std::unique needs, and its stability keeps the earlier child in front: b1, a,
        // b2 with b1 and b2 both named "b" becomes a, b1.
        std::stable_sort(children.begin(), children.end(),
                         [](const Node* a, const Node* b) { return std::strcmp(a->name().c_str(), b->name().c_str()) < 0; });
        children.erase(std::unique(children.begin(), children.end(),
                                   [](const Node* a, const Node* b) { return a->name() == b->name(); }),
                       children.end());
        for (Node* child : children)
            appendRenderers(child, m_lightup);
    }
    m_lightoff.clear();
    for (Symbol name : m_lightoffNodes)
        if (Node* found = Node::find(name))
            appendRenderers(found, m_lightoff);
    // The running pulses go on; they are no longer tracked.
    m_pulses.assign(m_lightup.size(), PoolHandle());
}

float ShowUniqueObjectContainerRenderersOnEvent::ratio() const
{
    const UniqueObjectContainer* c = container();
    // An infinite ratio makes every delay in pulse() come out as 0, so all flashes start together.
    if (!c || c->capacity() == 0)
        return std::numeric_limits<float>::infinity();
    return float(m_lightup.size()) / float(c->capacity());
}

unsigned ShowUniqueObjectContainerRenderersOnEvent::numActiveRenderers() const
{
    const UniqueObjectContainer* c = container();
    if (!c)
        return 0;
    // Capacity 0: always full, so everything is lit.
    if (c->capacity() == 0)
        return unsigned(m_lightup.size());
    // Rounds to the nearest lamp: 8 lamps for a capacity of 5 give 1.6 per object, so 3 objects
    // light lround(4.8) = 5. With few lamps a small fill can show none. Capacity 0 has to return
    // earlier, since 0 times infinity is not a number.
    return unsigned(std::lround(float(c->numStoredObjects()) * ratio()));
}

void ShowUniqueObjectContainerRenderersOnEvent::onEvent(void*)
{
    if (!container())
        return;
    // Pulses end first, or their fades would go on changing the alpha set below. The slots are
    // emptied but not removed, because the list must stay as long as the lamp list.
    removeActions(m_pulses);
    std::fill(m_pulses.begin(), m_pulses.end(), PoolHandle());
    const unsigned n = numActiveRenderers();
    const std::vector<RenderBase2D*> renderers = lightupRenderers();
    for (size_t i = 0; i < renderers.size(); ++i) {
        if (!renderers[i])
            continue;
        if (i >= n)
            renderers[i]->renderInfo().blendColor.a = 0.0f;
        else if (m_fadeDuration > 0.0f)
            renderers[i]->renderInfo().blendColor.a = 1.0f;
    }
    m_shown = n;
}

void ShowUniqueObjectContainerRenderersOnEvent::pulse()
{
    if (!container())
        return;
    const float r = ratio();
    const unsigned n = numActiveRenderers();
    const std::vector<RenderBase2D*> renderers = lightupRenderers();
    for (size_t i = 0; i < renderers.size(); ++i) {
        if (!renderers[i] || !(m_pulseAll || (i >= n && m_fadeDuration > 0.0f)))
            continue;
        // Dividing the step by the lamps per object spreads the starts by object. With 5 shown,
        // lamp 7 is step 2; at 1.6 lamps per object and a pulse duration of 1 it waits 2 / 1.6 * 2
        // / 10 = 0.25 s.
        const long step = m_pulseAll ? long(i) : long(i) - long(m_shown);
        // Lamps below the shown count (the container lost objects since the
        // last refresh) start at once rather than before now.
        const float delay = step <= 0 ? 0.0f : float(step) / r * 2.0f * m_pulseDuration / 10.0f;
        // Used for the way up and the way down, so a flash takes 0.8 of the pulse duration after
        // its delay.
        const float fade = m_pulseDuration * 4.0f / 10.0f;
        Node* node = renderers[i]->owner();
        m_pulses[i] = the<ActionManager>()->runSequence(
            {new Actions::Delay(delay), new Actions::FadeNodeTo(node, fade, m_pulseAlpha), new Actions::FadeNodeTo(node, fade, 0.0f),
             new Actions::SendEvent(owner(), Symbolize("pulseDone"), renderers[i])});
    }
}

void ShowUniqueObjectContainerRenderersOnEvent::onPulseDone(void* renderer)
{
    // The payload is only compared, never dereferenced; null or a renderer no longer listed clears
    // nothing.
    for (size_t i = 0; i < m_lightup.size(); ++i)
        if (renderer && Actions::resolveRenderer(m_lightup[i]) == renderer)
            m_pulses[i] = PoolHandle();
}

void ShowUniqueObjectContainerRenderersOnEvent::setActive(bool active)
{
    // Darkens only on the change from on to off, so the old state must be read before the base
    // class call at the end.
    if (!active && this->active()) {
        for (RenderBase2D* r : lightupRenderers())
            if (r)
                r->renderInfo().blendColor.a = 0.0f;
        // Forget the darkening fades that have ended.
        std::erase_if(m_fades, [](PoolHandle h) { return !the<ActionManager>()->getAction(h); });
        for (RenderBase2D* r : lightoffRenderers()) {
            if (!r)
                continue;
            // Black with the renderer's present alpha: the colour goes dark while the opacity
            // stays.
            const Color4f dark(0.0f, 0.0f, 0.0f, r->renderInfo().blendColor.a);
            if (m_fadeDuration > 0.0f) {
                m_fades.push_back(the<ActionManager>()->runSequence(
                    {new Actions::Delay(Math<float>::Random(1.0f) * m_fadeDuration),
                     new Actions::FadeNodeTo(r->owner(), m_fadeDuration, dark)}));
            } else {
                r->renderInfo().blendColor = dark;
            }
        }
    }
    Super::setActive(active);
}

KRN_REGISTER_COMPONENT(ShowUniqueObjectContainerRenderersOnEvent)

} // namespace KRN
