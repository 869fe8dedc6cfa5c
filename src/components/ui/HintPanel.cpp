/*
 * Runs one timed hint at a time, with m_hideTime as its state: a time ahead of the game clock
 * means shown, -1 means none. showHint sets the text, target and time and activates the node;
 * update then places the panel each frame and calls hide when the time has passed. Placement is
 * worked out in pixels measured from the centre of the world camera's view and converted to the
 * target camera's pixels last. Nodes are held as handles and cameras by name, so both are looked
 * up again at each use.
 */
#include "components/ui/HintPanel.h"

#include "components/rendering/Bezel.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace KRN {

KRN_REGISTER_COMPONENT(HintPanel)

namespace {

float hintNow() { return the<GameClock>()->currentTime(); }

V2f hintHalfPixels(const Camera2D* camera) { return camera->viewportPixels() * 0.5f; }

float hintLength(V2f v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The distance a wide label keeps sideways as above or below its target.
float hintReach(float base, float width, float height, V2f direction)
{
    // The extra distance fades out as the direction turns vertical. With base 10, width 200 and
    // height 40, the direction (1, 0) gives 10 + 80 = 90, (0.8, 0.6) gives 10 + 32 = 42, and (0,
    // 1) gives just 10.
    const float k = std::clamp(1.0f - std::fabs(direction.y), 0.0f, 1.0f);
    return base + (width - height) / 2.0f * k;
}

} // namespace

void HintPanel::declareProperties(ComponentProperties<HintPanel>& p)
{
    p.field("duration", &HintPanel::duration, &Def::duration);
    p.accessor("offset", &HintPanel::offset, &HintPanel::writeOffset, &Def::offset);
    p.accessor("frameFactor", &HintPanel::frameFactor, &HintPanel::writeFrameFactor, &Def::frameFactor);
    p.accessor("arrowOffset", &HintPanel::arrowOffset, &HintPanel::writeArrowOffset, &Def::arrowOffset,
               "step=0.25 min=-500 max=500");
    p.field("cameraName", &HintPanel::cameraName, &Def::cameraName);
    p.accessor("targetCameraName", &HintPanel::targetCameraName, &HintPanel::setTargetCameraName,
               &Def::targetCameraName);
}

void HintPanel::init(void* data, InitStage::Enum stage)
{
    LocalizedLabel::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_target = m_arrowTarget = m_arrow = m_staticArrow = m_glow = PoolHandle();
        m_hideTime = -1.0f;
        m_arrowOn = false;
        m_subscribed = false;
        m_glowScale = V2f(1.0f, 1.0f);
    } else if (stage == InitStage::Created) {
        // Without a name, the camera drawing the panel's layer gives it.
        if (cameraName.empty() && owner())
            if (const Camera2D* drawing =
                    Singleton<RenderManager>::instance()->getCamera(uint32_t(owner()->effectiveLayer())))
                cameraName = Symbol(drawing->name());
        // Has to follow the choice of cameraName, since the frame size is taken from the camera
        // found by that name.
        computeFrameSize();
    } else if (stage == InitStage::SceneLoaded) {
        char name[32];
        // The arrow and glow nodes are found by the camera's name plus a suffix, so a camera
        // "Main" uses "MainStaticArrow" and "MainHintGlow". The buffer holds 31 characters, which
        // leaves 20 for the camera name before "StaticArrow".
        std::snprintf(name, sizeof name, "%sStaticArrow", cameraName.c_str());
        if (Node* arrow = Node::find(Symbolize(name))) {
            m_staticArrow = m_arrow = arrow->handle;
            arrow->setActive(false);
        }
        std::snprintf(name, sizeof name, "%sHintGlow", cameraName.c_str());
        if (Node* glow = Node::find(Symbolize(name))) {
            m_glow = glow->handle;
            // Kept so that hide can undo what setGlowScale changed during a hint.
            m_glowScale = glow->scale();
            glow->setActive(false);
        }
        if (!isShown() && owner())
            owner()->setActive(false);
        if (Event* e = Singleton<EventManager>::instance()->getEvent(FixedSymbolize("pauseToggled"))) {
            e->connectMethod<HintPanel, &HintPanel::onPauseToggled>(this);
            Singleton<EventManager>::instance()->addSubscriber(this, e);
            m_subscribed = true;
        }
    }
}

void HintPanel::deInit()
{
    if (m_subscribed)
        Singleton<EventManager>::instance()->unsubscribeAll(this);
    m_subscribed = false;
    LocalizedLabel::deInit();
}

Node* HintPanel::node(PoolHandle h) const { return h ? Node::get(h) : nullptr; }

void HintPanel::writeFrameFactor(V2f v)
{
    m_frameFactor = m_savedFrameFactor = v;
    computeFrameSize();
}

void HintPanel::setFrameFactor(V2f factor)
{
    m_frameFactor = factor;
    computeFrameSize();
}

Camera2D* HintPanel::worldCamera() const
{
    return Singleton<RenderManager>::exists() ? Singleton<RenderManager>::instance()->getCamera(cameraName.c_str())
                                              : nullptr;
}

Camera2D* HintPanel::targetCamera() const
{
    return Singleton<RenderManager>::exists()
               ? Singleton<RenderManager>::instance()->getCamera(m_targetCameraName.c_str())
               : nullptr;
}

void HintPanel::computeFrameSize()
{
    const Camera2D* world = worldCamera();
    // The factor is a share of half the view: 0.1 on both axes with an 800 by 600 viewport gives a
    // margin of 40 by 30 pixels. Without a world camera the factor itself serves as the size.
    m_frameSize = world ? m_frameFactor * hintHalfPixels(world) : m_frameFactor;
}

void HintPanel::setTargetCameraName(Symbol name) { m_targetCameraName = name; }

bool HintPanel::isShown() const { return m_hideTime > hintNow(); }

bool HintPanel::showHint(Node* target, const std::string& key, float seconds, bool arrow)
{
    // An empty key counts as done: nothing is shown and a running hint is left alone.
    if (key.empty())
        return true;
    // Both tests are needed. A paused hint is inactive but still has time left, and one whose time
    // has just run out may still be active until hide is called.
    if (isShown() || active())
        return false;
    m_target = target ? target->handle : PoolHandle();
    m_arrowOn = arrow;
    setText(key);
    if (Node* own = owner())
        if (Bezel* frame = own->getComponent<Bezel>())
            frame->setDirty();
    // Must be set before the node is activated, because setActive lets the label become active
    // only while isShown() holds.
    m_hideTime = hintNow() + seconds;
    if (Node* own = owner()) {
        // The new text changes the panel's box, which the placement keeps in view.
        own->setLocalBoundingBoxDirty();
        own->setBoundingBoxDirty(true, true);
        own->setActive(true);
    }
    return true;
}

void HintPanel::hide()
{
    m_hideTime = -1.0f;
    setArrowTarget(nullptr);
    m_arrowOffset = m_savedArrowOffset;
    if (Node* glow = node(m_glow)) {
        glow->setActive(false);
        glow->setScale(m_glowScale);
    }
    // The arrow is switched off explicitly because m_target and m_arrowOn outlive the hint, so the
    // setArrowTarget call above can leave it on while the panel is still active.
    if (Node* arrow = node(m_arrow))
        arrow->setActive(false);
    if (Node* own = owner())
        own->setActive(false);
}

void HintPanel::updateArrowActivity()
{
    if (Node* arrow = node(m_arrow))
        arrow->setActive(active() && m_arrowOn && (node(m_target) || node(m_arrowTarget)));
}

void HintPanel::setActive(bool on)
{
    LocalizedLabel::setActive(on && isShown());
    Node* arrow = node(m_arrow);
    if (!arrow)
        return;
    // An active panel without an arrow request or a node to aim at leaves the arrow's state as it
    // is, whereas updateArrowActivity would switch it off.
    if (active() && m_arrowOn && (node(m_target) || node(m_arrowTarget)))
        arrow->setActive(true);
    else if (!active())
        arrow->setActive(false);
}

void HintPanel::setArrowTarget(Node* target)
{
    m_arrowTarget = target ? target->handle : PoolHandle();
    updateArrowActivity();
}

void HintPanel::setArrow(Node* arrow)
{
    // The old arrow is switched off while m_arrow still refers to it. Passing null goes back to
    // the static arrow found at scene load.
    if (Node* current = node(m_arrow))
        current->setActive(false);
    Node* next = arrow ? arrow : node(m_staticArrow);
    m_arrow = next ? next->handle : PoolHandle();
    if (next)
        updateArrowActivity();
}

void HintPanel::setGlowScale(V2f scale)
{
    if (Node* glow = node(m_glow))
        glow->setScale(scale);
}

V2f HintPanel::toWorldPixels(Node* n) const
{
    const V2f p = n->position();
    const uint32_t layer = uint32_t(n->effectiveLayer());
    const Camera2D* camera = worldCamera();
    // Positions on layers from 49 up are returned unchanged. Those up to 45 are taken as world
    // positions, and 46 to 48 go from design to world coordinates first.
    if (!camera || layer >= 49)
        return p;
    const V2f world = layer <= 45 ? p : camera->designToWorld(p);
    const glm::ivec4& vp = camera->viewport();
    const V2f screen = camera->worldToScreen(world);
    // Measured from the viewport's centre: with a viewport of 800 by 600 at (0, 0), the screen
    // point (500, 300) becomes (100, 0).
    return screen - V2f(float(vp.x) + float(vp.z) * 0.5f, float(vp.y) + float(vp.w) * 0.5f);
}

V2f HintPanel::projectToTargetCamera(V2f p) const
{
    const Camera2D* world = worldCamera();
    const Camera2D* target = targetCamera();
    if (!target || !world)
        return p;
    const V2f h = hintHalfPixels(world);
    // Turns the point into a share of the world view, clamped so that a point outside lands on the
    // edge. With a half width of 400, x = 200 gives 0.75. A view of zero size gives 1 instead of
    // dividing by zero.
    const float u = h.x != 0.0f ? std::clamp((p.x + h.x) / (2.0f * h.x), 0.0f, 1.0f) : 1.0f;
    const float v = h.y != 0.0f ? std::clamp((p.y + h.y) / (2.0f * h.y), 0.0f, 1.0f) : 1.0f;
    const V4f from = world->viewportFrame();
    const float sx = from.x + u * from.z;
    const float sy = from.y + v * from.w;
    const V4f to = target->viewportFrame();
    // The same spot as a share of the target camera's frame. If the world frame spans 0 to 1 and
    // the target frame 0.5 to 1, the share 0.75 becomes 0.5, which is the centre, x = 0. This
    // share is not clamped.
    const float s = to.z != 0.0f ? (sx - to.x) / to.z : 1.0f;
    const float t = to.w != 0.0f ? (sy - to.y) / to.w : 1.0f;
    const V2f h2 = hintHalfPixels(target);
    return V2f(h2.x * (2.0f * s - 1.0f), h2.y * (2.0f * t - 1.0f));
}

void HintPanel::place()
{
    Node* own = owner();
    if (!own)
        return;
    V2f panel(0.0f, 0.0f);
    Node* target = node(m_target);
    const Camera2D* world = worldCamera();
    if (target && !world) {
        panel = target->position() + m_offset;
    } else if (target) {
        const V2f t = toWorldPixels(target);
        const float length = hintLength(t);
        // Points from the target to the centre of the view, so the panel lies on the inner side of
        // its target. Within one pixel of the centre that direction means little, and (0, 1) is
        // used instead.
        const V2f d = length < 1.0f ? V2f(0.0f, 1.0f) : -t / length;
        // Only the length of the offset counts here: (3, 4) gives a base distance of 5. Without a
        // world camera it is added as a vector.
        const V2f p = t + d * hintReach(hintLength(m_offset), width(), height(), d);
        const AxisAlignedBox2f& box = own->boundingBox();
        const V2f e = (box.max - box.min) * 0.5f + m_frameSize;
        const V2f h = hintHalfPixels(world);
        // Keeps the whole box and its margin in view: with a half view of 400 and a half extent of
        // 100, x stays within -300 to 300. If the panel is larger than the view, the outer min
        // decides and the result is the fixed value h - e.
        panel = projectToTargetCamera(V2f(std::min(h.x - e.x, std::max(e.x - h.x, p.x)),
                                          std::min(h.y - e.y, std::max(e.y - h.y, p.y))));
    }
    Node* arrow = node(m_arrow);
    // An arrow target set separately takes precedence over the node the hint stands beside.
    Node* aim = node(m_arrowTarget) ? node(m_arrowTarget) : target;
    if (arrow && aim && m_arrowOn) {
        // Without a world camera the aim's own position stands for its pixels.
        const V2f q = projectToTargetCamera(toWorldPixels(aim));
        V2f d = q - panel;
        const float length = hintLength(d);
        // When the aim lies exactly on the panel, d stays zero, so the arrow sits at the panel's
        // position with rotation 0.
        if (length > 0.0f)
            d = d / length;
        const float r = hintReach(m_arrowOffset, width(), height(), d);
        arrow->setPosition(panel + d * r);
        arrow->setRotation(std::atan2(d.y, d.x));
        arrow->setDirty();
        arrow->setBoundingBoxDirty(true, true);
    }
    own->setPosition(panel);
    own->setDirty();
    own->setBoundingBoxDirty(true, true);
}

void HintPanel::hideWhenDue()
{
    // The second test keeps an idle panel, whose time is -1, from calling hide on every update.
    if (hintNow() > m_hideTime && m_hideTime >= 0.0f)
        hide();
}

void HintPanel::update(UpdateStage::Enum stage)
{
    if (stage == UpdateStage::FrameAnimate)
        place();
    else
        LocalizedLabel::update(stage);
    hideWhenDue();
}

void HintPanel::onPauseToggled(void*)
{
    Node* own = owner();
    if (!own)
        return;
    // Pausing leaves m_hideTime alone, so the hint comes back on resume if its time is not yet up.
    if (the<GameClock>()->paused())
        own->setActive(false);
    else if (isShown())
        own->setActive(true);
}

} // namespace KRN
