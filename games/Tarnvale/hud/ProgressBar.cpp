/*
 * Turns two float properties into the scale and position of the bar's fill nodes and animates each
 * change. init() records child handles and renderer alphas at Created, resolves the paths and
 * subscribes to the events at SceneLoaded, and draws the first fill at LevelStarted. Both event
 * handlers take their geometry from fillPlace() and share m_fill, so a new change replaces the
 * fill animation still running. show() and hide() share m_fade in the same way. Nodes are kept as
 * handles and looked up at each use, and a part that is not found is skipped.
 */
#include "Tarnvale/hud/ProgressBar.h"

#include "actions/Action.h"
#include "actions/ActionManager.h"
#include "actions/CoreActions.h"
#include "actions/NodeActions.h"
#include "actions/RendererActions.h"
#include "components/rendering/RenderBase2D.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"

#include <string>

using namespace KRN;

namespace KorrinGames {

KRN_REGISTER_COMPONENT(ProgressBar)

void ProgressBar::declareProperties(ComponentProperties<ProgressBar>& p)
{
    // The paths go through setters because a path set after loading has to be resolved again; the
    // event names are plain fields, read once at SceneLoaded.
    p.accessor<PropertyType::Path>("currentValuePath", &ProgressBar::currentValuePath,
                                   &ProgressBar::setCurrentValuePath, &Def::currentValuePath);
    p.accessor<PropertyType::Path>("maxValuePath", &ProgressBar::maxValuePath, &ProgressBar::setMaxValuePath,
                                   &Def::maxValuePath);
    p.field<PropertyType::Path>("increaseEvent", &ProgressBar::increaseEvent, &Def::increaseEvent);
    p.field<PropertyType::Path>("decreaseEvent", &ProgressBar::decreaseEvent, &Def::decreaseEvent);
    p.callback("refresh", &ProgressBar::refresh).unsaved();
    p.callback("show", &ProgressBar::show).unsaved();
    p.callback("hide", &ProgressBar::hide).unsaved();
}

namespace {

// The first renderer of a node, or null.
RenderBase2D* barRendererOf(Node* node)
{
    return node ? node->getComponent<RenderBase2D>() : nullptr;
}

} // namespace

void ProgressBar::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    Node* node = owner();
    switch (stage) {
    case InitStage::Allocated:
        m_current.clear();
        m_max.clear();
        m_alphas.clear();
        m_background = m_middleground = m_foreground = m_indicator = m_particles = PoolHandle();
        m_fill = m_fade = PoolHandle();
        break;
    case InitStage::Created: {
        // The alphas are recorded before hide() can fade anything, so show() has a value to return
        // to for each renderer.
        std::vector<Component*> renderers;
        node->getComponents(&renderers, RenderBase2D::_info.type, true, true, true);
        for (Component* c : renderers)
            m_alphas.emplace_back(c->handle, static_cast<RenderBase2D*>(c)->blendColor().a);
        std::string missing;
        // Gathers the names not found, so that one warning lists them together. A child that needs
        // a renderer and has none counts as missing, and so does a child of a missing parent:
        // without an indicator the list reads "indicator, particles".
        auto find = [&](const char* name, Node* parent, bool needsRenderer) {
            Node* found = parent ? parent->getChild(Symbolize(name), false) : nullptr;
            if (!found || (needsRenderer && !barRendererOf(found))) {
                missing += missing.empty() ? name : std::string(", ") + name;
                return PoolHandle();
            }
            return found->handle;
        };
        m_background = find("background", node, true);
        m_middleground = find("middleground", node, true);
        m_foreground = find("foreground", node, true);
        m_indicator = find("indicator", node, false);
        // Looked up below the indicator, so m_indicator must be set first.
        m_particles = find("particles", child(m_indicator), false);
        if (!missing.empty())
            Notices::notify(WarnLevel::Warning, ("has no child " + missing + "; that part stays as it is").c_str(),
                            this);
        break;
    }
    case InitStage::SceneLoaded: {
        EventManager* events = the<EventManager>();
        if (!increaseEvent.empty())
            if (Event* e = events->getEvent(node, increaseEvent.c_str())) {
                e->connectMethod<ProgressBar, &ProgressBar::onIncreased>(this);
                events->addSubscriber(this, e);
            }
        if (!decreaseEvent.empty())
            if (Event* e = events->getEvent(node, decreaseEvent.c_str())) {
                e->connectMethod<ProgressBar, &ProgressBar::onDecreased>(this);
                events->addSubscriber(this, e);
            }
        // Paths set before this stage were only stored by their setters; here they are resolved
        // for the first time.
        resolvePath(m_current, m_currentValuePath);
        resolvePath(m_max, m_maxValuePath);
        m_fill = m_fade = PoolHandle();
        break;
    }
    case InitStage::LevelStarted:
        // The first fill takes the increase path, because onDecreased() would also call show() and
        // start a fade.
        onIncreased(nullptr);
        break;
    default:
        break;
    }
}

void ProgressBar::deInit()
{
    // The actions address nodes by handle and never call back: they may run on.
    m_current.clear();
    m_max.clear();
    m_alphas.clear();
    Component::deInit();
}

void ProgressBar::resolvePath(HeldReference& reference, Symbol path)
{
    // Before SceneLoaded the setter only keeps the path, and init() resolves it when that stage
    // comes.
    if (initStage() < InitStage::SceneLoaded || path.empty())
        return;
    reference.resolve(owner(), path, PropertyType::F32, true);
}

void ProgressBar::setCurrentValuePath(Symbol path)
{
    m_currentValuePath = path;
    resolvePath(m_current, path);
}

void ProgressBar::setMaxValuePath(Symbol path)
{
    m_maxValuePath = path;
    resolvePath(m_max, path);
}

float ProgressBar::progress() const
{
    const PropertyReference* current = m_current.get();
    const PropertyReference* maximum = m_max.get();
    // Either reference may be unresolved, in which case the bar counts as empty instead of reading
    // through null.
    if (!current || !maximum)
        return 0.0f;
    float value = 0.0f;
    float most = 0.0f;
    current->property->getValue(current->object, &value);
    maximum->property->getValue(maximum->object, &most);
    // Not above 0 (0 of 0 included) or not a number: nothing to show.
    if (!(most > 0.0f) || value != value)
        return 0.0f;
    // Kept within 0 and 1 so the fill never leaves its background: 30 of 40 gives 0.75, 50 of 40
    // gives 1, and -5 of 40 gives 0.
    const float p = value / most;
    return p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
}

Node* ProgressBar::child(PoolHandle handle) const { return handle ? NodeManager::getNode(handle) : nullptr; }

// Writes its results only when it returns true, so callers must leave on false.
bool ProgressBar::fillPlace(float* p, float* x, float* length) const
{
    Node* background = child(m_background);
    if (!background)
        return false;
    // The fill scales about its centre, so the centre moves left by half of the missing length to
    // keep the left end in place. With the background at x 100, a length of 200 and a progress of
    // 0.25, x is 100 - 0.75 * 200 / 2 = 25: a fill 50 long from 0 to 50, starting at the
    // background's left end.
    const AxisAlignedBox2f& box = background->boundingBox();
    *length = box.max.x - box.min.x;
    *p = progress();
    *x = background->position().x - (1.0f - *p) * *length / 2.0f;
    return true;
}

void ProgressBar::remove(PoolHandle* action)
{
    // The action manager may already be gone; the handle is cleared either way, so the caller can
    // store a new action in it.
    if (*action && Singleton<ActionManager>::exists())
        the<ActionManager>()->removeAction(*action);
    *action = PoolHandle();
}

void ProgressBar::pointAt(float end)
{
    // Only x follows the fill; the indicator keeps its own y.
    if (Node* indicator = child(m_indicator))
        indicator->setPosition(V2f(end, indicator->position().y));
    if (Node* particles = child(m_particles)) {
        const bool on = true;
        particles->setPropertyValue("ParticleSystem", "enabled", &on);
    }
}

void ProgressBar::onIncreased(void*)
{
    float p = 0.0f;
    float x = 0.0f;
    float length = 0.0f;
    // Without a background there is no length to measure against, so no part moves.
    if (!fillPlace(&p, &x, &length))
        return;
    if (Node* middle = child(m_middleground)) {
        middle->setScale(V2f(p, middle->scale().y));
        middle->setPosition(V2f(x, middle->position().y));
    }
    // The running fill may be the trail of an earlier decrease, which moves the middleground. Left
    // running, it would pull the middleground away from the place just set.
    remove(&m_fill);
    if (Node* front = child(m_foreground)) {
        // Scale and position run side by side for the same time, because each scale has its own
        // centre; moved apart, the left end of the fill would drift.
        auto* both = new Actions::Parallel({new Actions::ScaleNodeTo(front, FillSeconds, false, V2f(p, front->scale().y)),
                                            new Actions::MoveNodeTo(front, FillSeconds, false, V2f(x, front->position().y))});
        m_fill = the<ActionManager>()->runAction(both);
    }
    // Half the filled length to the right of the fill's centre: with x 25, progress 0.25 and
    // length 200 the end is at 50. The indicator goes there at once, ahead of the foreground.
    pointAt(x + p * length / 2.0f);
}

void ProgressBar::onDecreased(void*)
{
    // Comes before the geometry test, so the bar is shown even when there is no fill to move.
    show();
    float p = 0.0f;
    float x = 0.0f;
    float length = 0.0f;
    if (!fillPlace(&p, &x, &length))
        return;
    Node* front = child(m_foreground);
    if (front) {
        front->setScale(V2f(p, front->scale().y));
        front->setPosition(V2f(x, front->position().y));
    }
    // An increase may still be growing the foreground; it has to end, or it would undo the drop.
    remove(&m_fill);
    Node* middle = child(m_middleground);
    if (middle) {
        // The foreground's y, or the middleground's own without one.
        const Node* rows = front ? front : middle;
        auto* both = new Actions::Parallel(
            {new Actions::ScaleNodeTo(middle, FillSeconds, false, V2f(p, rows->scale().y)),
             new Actions::MoveNodeTo(middle, FillSeconds, false, V2f(x, rows->position().y))});
        // m_fill holds the whole sequence, the wait included. A second decrease 0.3 s after the
        // first therefore cancels the waiting trail and starts a new wait, and the middleground
        // moves 0.8 s after the first drop, straight to the latest value.
        m_fill = the<ActionManager>()->runSequence({new Actions::Delay(TrailDelay), both});
    }
    pointAt(x + p * length / 2.0f);
}

void ProgressBar::show()
{
    ActionManager* actions = the<ActionManager>();
    // The short time applies when no fade is running. One cut off midway, whether from show() or
    // hide(), is replaced by a fade of ShowAgainSeconds.
    float seconds = ShowSeconds;
    // A fade made this frame has not started yet, but it is running.
    if (const Actions::ActionBase* running = actions->getAction(m_fade); running && !running->finished()) {
        actions->removeAction(m_fade);
        seconds = ShowAgainSeconds;
    }
    auto* all = new Actions::Parallel();
    // Each renderer returns to its own recorded alpha, so one authored half transparent does not
    // become opaque.
    for (const auto& [renderer, alpha] : m_alphas)
        all->append(new Actions::FadeAlpha(renderer, seconds, alpha, false));
    // Without renderers it only waits, so a running fade is still known.
    if (m_alphas.empty())
        all->append(new Actions::Delay(seconds));
    m_fade = actions->runAction(all);
}

void ProgressBar::hide()
{
    ActionManager* actions = the<ActionManager>();
    // Ends a fade-in still under way, which would otherwise work against the fade-out. The new
    // handle lets show() find this fade and cut it off in turn.
    if (m_fade)
        actions->removeAction(m_fade);
    m_fade = actions->runAction(new Actions::FadeOutNode(owner(), HideSeconds));
}

} // namespace KorrinGames
