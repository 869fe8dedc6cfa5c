/*
 * Keeps a 2D camera's position, zoom, rotation and viewport and turns them into matrices, bounds
 * and coordinate conversions. Each frame predraw samples the tracked nodes, lets finalTracking
 * choose the target position and zoom, adds the shake and rebuilds the matrices. Changes of size,
 * zoom or viewport go through updateSpatialData, which ends in updateBoundingBox; changes of
 * position or rotation need just the latter. init supplies the screen size, the viewport and the
 * task that ends a shake. Most conversions pass through normalised device coordinates, -1 to 1
 * across the view, and use what the last update left.
 */
#include "graphics/Camera2D.h"

#include "base/Initializer.h"
#include "core/ConfigurationManager.h"
#include "core/Enum.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeServices.h"
#include "core/PropertyRegistrar.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Primitives.h"
#include "graphics/Renderer.h"
#include "platform/os/Logger.h"
#include "platform/window/RenderContext.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Notes on the camera.
//
// The projection centres the view on the origin: the view matrix rotates by
// the view's rotation and moves the camera position to the origin, so a
// point is drawn at projection x view x (parallax) x model. Parallax layers
// blend each point towards the camera position by the layer's factor.
//
// Tracking aims at the weighted mean of the tracked nodes' aim points and
// zooms by the weighted mean of their speed-dependent zooms. Nodes are held
// by handle: a level unload destroys them while the camera lives on until the
// next load, and a stale handle means the node is gone.

namespace KRN {

namespace {

// Runs during static initialisation, so the hook is in place before main starts. The bool exists
// to give the lambda something to initialise.
bool cameraHooked = [] {
    Initializer::AddStartupHook(&Camera2D::preMain);
    return true;
}();

// Columns (1/hx, 0, 0, 0), (0, 1/hy, 0, 0), (0, 0, -1, 0), (0, 0, 0, 1).
M44f centredOrtho(V2f half)
{
    // A half extent of 120 gives 1/120, so x = 120 lands on 1, the edge of the view. A zero extent
    // gives a zero scale instead of a division by zero.
    M44f m(1.0f);
    m[0][0] = half.x != 0.0f ? 1.0f / half.x : 0.0f;
    m[1][1] = half.y != 0.0f ? 1.0f / half.y : 0.0f;
    m[2][2] = -1.0f;
    return m;
}

Enum* layerEnum() { return Enum::get(Layer::EnumId); }

// A missing enum and values from Layer::Count upwards give layer 0, which keeps the shifts in
// setDontDraw and setOnlyDraw within the known layers.
uint32_t layerOfLabel(FixedSymbol label)
{
    Enum* layers = layerEnum();
    const uint64_t value = layers ? layers->getValue(label) : 0;
    return value < Layer::Count ? uint32_t(value) : 0;
}

// A layer out of range has factor 0 and so moves with the world like a layer without parallax.
float parallaxFactor(uint32_t layer) { return layer < Layer::Count ? Layer::parallaxFactors[layer] : 0.0f; }

Node* resolve(PoolHandle handle) { return NodeManager::getNode(handle); }

// Where a tracked node's positions come from: its pivot child while that
// lives, else the node itself.
Node* aimOf(const Camera2D::TrackedNode& tracked)
{
    Node* pivot = resolve(tracked.pivot);
    return pivot ? pivot : resolve(tracked.node);
}

V2f worldPositionOf(Node* node) { return node ? node->worldPosition() : V2f(0.0f); }

// The velocity comes from a function installed through bodyVelocity(). Until one is set, nodes
// count as standing still, and look-ahead and speed-dependent zoom see speed 0.
V2f velocityOf(Node* node)
{
    const Camera2D::BodyVelocity read = Camera2D::bodyVelocity();
    return node && read ? read(node) : V2f(0.0f);
}

// A uniform random number in [0, 1], the C library's way.
float random01() { return float(double(std::rand()) / 2147483647.0); }

} // namespace

// Returned by reference so that other code can install its function. The static lives inside the
// method and is therefore ready at the first call, even during static initialisation.
Camera2D::BodyVelocity& Camera2D::bodyVelocity()
{
    static BodyVelocity read = nullptr;
    return read;
}

Camera2D::SoundListeners& Camera2D::soundListeners()
{
    static SoundListeners listeners;
    return listeners;
}

// A plain sum is the mean here, because updateTrackedNodes divides each entry by the buffer length
// as it stores it: with 4 entries, a node resting at x = 8 stores 2 four times, and the sum is 8.
V2f Camera2D::TrackedNode::averagePosition() const
{
    V2f sum(0.0f);
    for (const V2f& p : positions)
        sum += p;
    return sum;
}

// Works like averagePosition. Entries not yet filled are zero, so a new node's mean speed builds
// up over the length of the buffer.
V2f Camera2D::TrackedNode::averageVelocity() const
{
    V2f sum(0.0f);
    for (const V2f& v : velocities)
        sum += v;
    return sum;
}

void Camera2D::preMain()
{
    PropertyRegistrar<Camera2D> p("Camera2D");
    p.rw("worldFrame", &Camera2D::worldFrame, &Camera2D::setWorldFrame, V4f(-2000.0f, -2000.0f, 4000.0f, 4000.0f));
    p.rw("size", &Camera2D::size, &Camera2D::setSize, V2f(240.0f, 135.0f));
    p.member("secondary", &Camera2D::m_secondary, false);
    p.rw("listenerID", &Camera2D::listenerID, &Camera2D::setListenerID, static_cast<signed char>(0));
    p.rw("baseRotation", &Camera2D::baseRotation, &Camera2D::setBaseRotation, 0.0f);
    p.rw("pixelExactOffset", &Camera2D::pixelExactOffset, &Camera2D::setPixelExactOffset, V2f(0.0f));

    PropertyRegistrar<TrackedNode> t("Camera2D::TrackedNode", false);
    t.member("zoomRange", &TrackedNode::zoomRange, V2f(0.0f));
    t.member("zoomInterpolator", &TrackedNode::zoomInterpolator, 0.0f);
    t.member("targetWeight", &TrackedNode::targetWeight, 0.0f);
    t.member("changeWeightSpeed", &TrackedNode::changeWeightSpeed, 0.0f);
}

Camera2D::Camera2D(const char* name) : m_name(FixedSymbolize(name ? name : "")) {}

// Undoes what init set up. The singletons may be gone before the camera at shut-down, so each is
// asked for with exists() before it is used. m_listening is set just when the event was connected,
// so nothing else is disconnected.
Camera2D::~Camera2D()
{
    NodeServices::camerasChanged();
    if (m_stopTask && Singleton<TaskManager>::exists())
        the<TaskManager>()->cancel(m_stopTask, true);
    if (m_listening && Singleton<EventManager>::exists()) {
        EventManager* events = the<EventManager>();
        if (Event* e = events->getEvent(FixedSymbolize("levelLoaded"))) {
            e->disconnect(this);
            events->removeSubscriber(this, e);
        }
    }
    // Nothing may reach this camera through the configuration or the sound
    // listeners once it is gone.
    if (Singleton<ConfigurationManager>::exists())
        the<ConfigurationManager>()->releaseBindings(this);
    if (soundListeners().forget)
        soundListeners().forget(this);
}

void Camera2D::init()
{
    ConfigurationManager* config = the<ConfigurationManager>();
    const char* group = m_name.c_str();
    config->addConfigurationProperty("size", "Camera2D.size", this, group, true, false);
    config->addConfigurationProperty("worldFrame", "Camera2D.worldFrame", this, group, true, false);
    config->addConfigurationProperty("secondary", "Camera2D.secondary", this, group, true, false);
    config->addConfigurationProperty("listenerID", "Camera2D.listenerID", this, group, true, false);
    config->addConfigurationProperty("pixelExactOffset", "Camera2D.pixelExactOffset", this, group, true, false);

    const V2u window = the<RenderContext>()->windowSize();
    // The screen size has to be known before setViewportFrame, which turns fractions of the screen
    // into pixels.
    m_screenSize = V2i(int(window.x), int(window.y));
    setViewportFrame(m_viewportFrame);
    setViewportFrame(V4f(0.0f, 0.0f, 1.0f, 1.0f));

    // Follows the viewport, because setDesignResolution falls back on the viewport's pixels for a
    // side that is not positive.
    setDesignResolution(config->getValue<V2f>(config->getEntry("designResolution", "rendering")));

    m_renderer = std::make_unique<Renderer>();

    if (ConfigurationManager::Entry* range = config->getEntry("zoomRange", group))
        m_zoomRange = config->getValue<V2f>(range);

    // One task serves all shakes: shake schedules it, and stopShake and setShakeMagnitude cancel
    // it.
    m_stopTask = createTask<&Camera2D::stopShake>(this);

    // The director's camera does not listen for loaded levels and so gets no tracked node of its
    // own.
    if (m_name != FixedSymbolize(DirectorsCamName)) {
        EventManager* events = the<EventManager>();
        if (Event* e = events->getEvent(FixedSymbolize("levelLoaded"))) {
            e->connectMethod<Camera2D, &Camera2D::levelLoaded>(this);
            events->addSubscriber(this, e);
            m_listening = true;
        }
    }
}

void Camera2D::levelLoaded(void*)
{
    // The camera's own node is made anew for each level, since the old one goes with its level. It
    // starts with weight 0 and zoom range 0, so it affects neither position nor zoom until it is
    // given a weight. A name too long for the buffer is cut by snprintf.
    char name[256];
    std::snprintf(name, sizeof(name), "%sTrackNode", m_name.c_str());
    // An empty node of no scope: never saved with the level.
    Node* node = NodeManager::create(name, FixedSymbol());
    if (!node)
        return; // a user level filled the node pool
    node->fromDef(Node::defaultDef());
    m_ownTrackedNode = trackNode(node, 0.0f, 0.0f, 0.0f, V2f(0.0f), 0.0f, false, V2f(10.0f, 50.0f), false);
}

void Camera2D::setIndex(uint32_t index)
{
    m_index = index;
    NodeServices::camerasChanged();
}

// ---- View

void Camera2D::setTargetPosition(V2f position, bool immediate)
{
    // Clearing m_aimed keeps refit from replacing this position with the nodes' aim. The next
    // predraw with tracked nodes of positive total weight aims at them again.
    m_targetPosition = position;
    m_aimed = false;
    if (immediate) {
        m_position = position;
        updateBoundingBox();
    }
}

void Camera2D::setPosition(const V2f& position)
{
    // The target position stays as it was, so the next predraw that is not skipped moves the
    // camera back to the target.
    m_position = position;
    m_aimed = false;
    updateBoundingBox();
}

// Without immediate, the zoom waits in m_targetZoom for predraw to take it over; with nodes
// tracked, finalTracking sets a target zoom of its own first. With immediate, refit runs before
// updateSpatialData, so the matrices are built from the new zoom and the position that fits it.
void Camera2D::setZoom(float zoom, bool immediate)
{
    m_targetZoom = zoom;
    if (immediate) {
        m_zoom = zoom;
        refit();
    }
    updateSpatialData(KeepBoth);
}

void Camera2D::setSize(V2f size)
{
    m_size = size;
    // The height follows from the width and the viewport's aspect, so the height passed in does
    // not last: a width of 240 at an aspect of 4:3 gives 180. refit needs this final size, and the
    // box and view are rebuilt after it because it moves the camera.
    updateSpatialData(KeepWidth2);
    refit();
    updateBoundingBox();
}

// Two nodes at x = 0 and x = 8 with weights 1 and 3 give 0.25 * 0 + 0.75 * 8 = 6. The total must
// be positive. Callers drop stale nodes first, because a node that is gone would count as standing
// at the origin.
V2f Camera2D::aimedAt(float totalWeight) const
{
    V2f target(0.0f);
    for (const auto& [key, slot] : m_trackedNodes) {
        const TrackedNode& t = *slot;
        const V2f position = t.smoothed ? t.averagePosition() : worldPositionOf(aimOf(t));
        const V2f aim = position + t.lookAhead * t.averageVelocity();
        target += t.weight / totalWeight * aim;
    }
    return target;
}

// Repeats the aiming of the current frame without new samples, fades or zoom blending, so it may
// run several times per frame. It does nothing unless finalTracking aimed the camera and no
// position was set since.
void Camera2D::refit()
{
    if (!m_aimed)
        return;
    // Aimed again: what the frame moved since (a revived bird put back) is
    // where it is drawn.
    dropStaleTrackedNodes();
    float totalWeight = 0.0f;
    for (const auto& [key, slot] : m_trackedNodes)
        totalWeight += slot->weight;
    // Without weight it starts from m_aim, the aim before the frames corrected it. Starting from
    // the corrected target would let one correction build on another.
    m_targetPosition = totalWeight > 0.0f ? aimedAt(totalWeight) : m_aim;
    keepInFrames();
    // Uses the shake offset that predraw drew for this frame, so the picture does not jump to
    // another random point.
    m_position = m_targetPosition + m_shakeOffset;
}

void Camera2D::setRotation(float radians)
{
    m_rotation = radians;
    updateBoundingBox();
}

// The base rotation is added to the rotation in updateBoundingBox, so either can change without
// touching the other.
void Camera2D::setBaseRotation(float radians)
{
    m_baseRotation = radians;
    updateBoundingBox();
}

void Camera2D::setPixelExactOffset(V2f offset)
{
    m_pixelExactOffset = offset;
    updateSpatialData(KeepBoth);
}

// The id -1 switches listening off; any other value switches it on.
void Camera2D::setListenerID(signed char id)
{
    m_listenerID = id;
    if (soundListeners().set)
        soundListeners().set(this, id != -1);
}

// The frame holds x, y, width and height as fractions of the screen. On 1280 x 720, (0.5, 0, 0.5,
// 1) gives the viewport 640, 0, 640, 720 and an aspect of 640 / 720. Width and height are rounded,
// the origin is cut to whole pixels.
void Camera2D::setViewportFrame(const V4f& frame)
{
    const glm::ivec4 viewport(int(frame.x * float(m_screenSize.x)), int(frame.y * float(m_screenSize.y)),
                              int(frame.z * float(m_screenSize.x) + 0.5f), int(frame.w * float(m_screenSize.y) + 0.5f));
    // Tested before anything is stored: the aspect divides by the height, and a refused frame
    // leaves the old viewport in force.
    if (viewport.z <= 0 || viewport.w <= 0) {
        KRN_LOG("camera %s: viewport %g %g %g %g of a %d x %d screen has no area; kept", m_name.c_str(),
                double(frame.x), double(frame.y), double(frame.z), double(frame.w), m_screenSize.x, m_screenSize.y);
        return;
    }
    m_viewportFrame = frame;
    m_viewport = viewport;
    KRN_LOG("camera %s: _viewport= %d %d %d %d", m_name.c_str(), m_viewport.x, m_viewport.y, m_viewport.z,
            m_viewport.w);
    m_aspect = float(m_viewport.z) / float(m_viewport.w);
    updateSpatialData(KeepWidth2);
}

void Camera2D::setViewportSize(V2i size)
{
    m_screenSize = size;
    setViewportFrame(m_viewportFrame);
    // Without a design resolution the design space is the viewport's.
    setDesignResolution(m_designResolution);
}

// Maps design coordinates from 0 to the resolution onto -1 to 1: with a width of 1920, x = 0 gives
// -1 and x = 1920 gives 2 - 1 = 1. Each side falls back on the viewport separately.
void Camera2D::setDesignResolution(V2f resolution)
{
    m_designResolution = resolution;
    // Without a design resolution the design space is the viewport's pixels.
    const V2f r(resolution.x > 0.0f ? resolution.x : float(m_viewport.z),
                resolution.y > 0.0f ? resolution.y : float(m_viewport.w));
    m_designProjection = M44f(1.0f);
    m_designProjection[0][0] = 2.0f / r.x;
    m_designProjection[1][1] = 2.0f / r.y;
    m_designProjection[2][2] = -1.0f;
    m_designProjection[3][0] = -1.0f;
    m_designProjection[3][1] = -1.0f;
}

// Fits the size to the viewport's aspect as the mode asks, then derives the half extents,
// projections, bounds and radius from it. It must run after a change of size, zoom, viewport or
// pixel offset.
void Camera2D::updateSpatialData(int mode)
{
    float w = m_size.x, h = m_size.y;
    switch (mode) {
    case KeepWidth:
    case KeepWidth2:
        h = w / m_aspect;
        break;
    case KeepHeight:
        w = h * m_aspect;
        break;
    // Changes the side that needs the smaller correction. For 240 x 135 at an aspect of 4:3, the
    // height would become 180 (off by 45) or the width 180 (off by 60), so the height changes.
    case KeepCloser: {
        const float a = w / m_aspect, b = h * m_aspect;
        if (std::fabs(a - h) <= std::fabs(b - w))
            h = a;
        else
            w = b;
        break;
    }
    default:
        break;
    }
    m_size = V2f(std::max(w, 0.0f), std::max(h, 0.0f));
    // Zoom shrinks the visible part: 240 x 135 at zoom 2 gives half extents of 60 and 33.75, while
    // m_size itself stays free of zoom.
    m_halfExtent = m_size * 0.5f / m_zoom;

    // The screen size is the window's, taken at init or given by setViewportSize.
    m_viewportPixels = V2f(float(m_screenSize.x) * m_viewportFrame.z, float(m_screenSize.y) * m_viewportFrame.w);
    m_halfViewportPixels = m_viewportPixels * 0.5f;

    m_projection = centredOrtho(m_halfExtent);
    m_pixelExactProjection = centredOrtho(m_halfViewportPixels) *
                             glm::translate(M44f(1.0f), V3f(m_pixelExactOffset.x, m_pixelExactOffset.y, 0.0f));
    updateBoundingBox();
    // Half the view's diagonal, the radius of a circle around the centre that covers the view at
    // any rotation.
    m_radius = glm::length(m_halfExtent);
}

// The bounds are the upright box around the rotated view: at 90 degrees, half extents of 120 and
// 67.5 reach 67.5 in x and 120 in y. It reads m_halfExtent, so updateSpatialData computes that
// first.
void Camera2D::updateBoundingBox()
{
    const float a = m_rotation + m_baseRotation;
    const float c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    const V2f reach(c * m_halfExtent.x + s * m_halfExtent.y, c * m_halfExtent.y + s * m_halfExtent.x);
    m_bounds.min = m_position - reach;
    m_bounds.max = m_position + reach;
    // Every change of centre, view or viewport ends here.
    NodeServices::camerasChanged();
    m_view = glm::rotate(M44f(1.0f), -a, V3f(0.0f, 0.0f, 1.0f)) *
             glm::translate(M44f(1.0f), V3f(-m_position.x, -m_position.y, 0.0f));
}

// Written out, x becomes x * (1 - f) + f * camera x. With f = 0.25 and the camera at 100, a point
// at 20 is drawn at 15 + 25 = 40. worldToParallax does the same for single points, and the two
// must agree.
M44f Camera2D::parallaxMatrix(uint32_t layer) const
{
    const float f = parallaxFactor(layer);
    M44f m(1.0f);
    if (f == 0.0f)
        return m;
    m[0][0] = 1.0f - f;
    m[1][1] = 1.0f - f;
    m[3][0] = f * m_position.x;
    m[3][1] = f * m_position.y;
    return m;
}

// Pixel-exact and design layers leave out the view matrix, so camera movement, rotation and zoom
// don't touch them. designToLayer and layerToDesign test the layer in the same order.
M44f Camera2D::layerProjection(uint32_t layer) const
{
    if (Layer::isPixelExact(layer))
        return m_pixelExactProjection;
    if (Layer::isInDesignResolution(layer))
        return m_designProjection;
    return m_projection * m_view * parallaxMatrix(layer);
}

// ---- Layers

void Camera2D::setDontDraw(const std::vector<FixedSymbol>& labels)
{
    // A set bit hides a layer. The labels add to what is hidden already, while setOnlyDraw starts
    // over from a full mask, so an empty list there hides everything.
    for (FixedSymbol label : labels)
        m_layerMask |= 1ull << layerOfLabel(label);
}

void Camera2D::setOnlyDraw(const std::vector<FixedSymbol>& labels)
{
    m_layerMask = ~0ull;
    for (FixedSymbol label : labels)
        m_layerMask &= ~(1ull << layerOfLabel(label));
}

bool Camera2D::isInViewport(V2f s) const
{
    return float(m_viewport.x) <= s.x && s.x <= float(m_viewport.x + m_viewport.z) && float(m_viewport.y) <= s.y &&
           s.y <= float(m_viewport.y + m_viewport.w);
}

bool Camera2D::canSee(V2f p, uint32_t layer) const
{
    // At factor 1 worldToParallax would move each point onto the camera's position and the test
    // would pass for all of them, so the point is tested as it is.
    if (parallaxFactor(layer) != 1.0f)
        p = worldToParallax(p, layer);
    return m_position.x - m_halfExtent.x <= p.x && p.x <= m_position.x + m_halfExtent.x &&
           m_position.y - m_halfExtent.y <= p.y && p.y <= m_position.y + m_halfExtent.y;
}

// ---- Frame

void Camera2D::predraw()
{
    const GameClock* app = the<GameClock>();
    // While the game is paused or its time stands still, the camera keeps its last state, shake
    // offset included.
    if (app->paused() || app->timeScaleFactor() < 1.1920929e-7f)
        return;
    if (!m_trackedNodes.empty()) {
        updateTrackedNodes(float(app->dt()));
        finalTracking();
    } else {
        // Without tracked nodes there is no aim for refit to repeat.
        m_aimed = false;
    }
    V2f offset(0.0f);
    // The shake grows with the zoom's place in the zoom range. For a range of 1 to 3, zoom 2 gives
    // t = 0.5 and a factor of 0.7 * 0.5 + 0.3 = 0.65; the lower end gives 0.3, the upper end and
    // beyond 1. Equal ends skip the division and count as 1.
    if (m_shakeStrength > 1e-6f) {
        float t = 1.0f;
        if (m_zoomRange.x != m_zoomRange.y)
            t = std::max(0.0f, (m_zoom - m_zoomRange.x) / (m_zoomRange.y - m_zoomRange.x));
        const float factor = t > 1.0f ? 1.0f : 0.7f * t + 0.3f;
        const float amplitude = factor * m_shakeStrength;
        const float angle = glm::radians(random01() * 360.0f);
        const float length = amplitude * random01();
        offset = V2f(std::cos(angle), std::sin(angle)) * length;
    }
    m_shakeOffset = offset;
    m_position = m_targetPosition + offset;
    updateBoundingBox();
    // Taken over after the shake, which therefore still uses the previous frame's zoom.
    // updateSpatialData then rebuilds the projection and the box with the new one.
    m_zoom = m_targetZoom;
    updateSpatialData(KeepBoth);
}

void Camera2D::postdraw()
{
    ConfigurationManager* config = the<ConfigurationManager>();
    ConfigurationManager::Entry* entry = config->getEntry("drawTrackedNodes", "debugDraw");
    if (!entry)
        return;
    const int scale = config->getValue<int>(entry);
    // Each circle's radius is the node's weight times the configured number, so it shows how
    // strongly a node pulls.
    for (auto& [key, tracked] : m_trackedNodes) {
        Node* pivot = aimOf(*tracked);
        if (!pivot)
            continue;
        Primitives::drawCircle(worldPositionOf(pivot), tracked->weight * float(scale), V4f(0.4f, 0.4f, 0.4f, 1.0f),
                               false, V2f(0.0f), Layer::UIEditorWorld, 7.0f);
    }
}

// ---- Tracking

Camera2D::TrackedNode* Camera2D::trackNode(Node* node, float lookAhead, float weight, float fadeTime, V2f zoomRange,
                                           float forceSafeFrame, bool flag, V2f speedRange, bool smoothed)
{
    if (!node)
        return nullptr;
    // The map is keyed by the node's address, which a later node may reuse. Comparing with what
    // the stored handle resolves to tells the two apart. The entry lives behind a unique_ptr, so
    // the returned pointer stays valid until the entry is dropped.
    std::unique_ptr<TrackedNode>& slot = m_trackedNodes[node];
    if (!slot || resolve(slot->node) != node) {
        // A new node, or one in the slot of a node that is gone.
        slot = std::make_unique<TrackedNode>();
        slot->node = node->handle;
        slot->smoothed = smoothed;
        // The zoom blending in finalTracking starts from the first value of the range, the one for
        // low speed.
        slot->zoom = zoomRange.x;
        ConfigurationManager* config = the<ConfigurationManager>();
        slot->zoomInterpolator = config->getValue<float>(config->getEntry("zoomInterpolation", "camTracking"));
        // At least one entry: an average over nothing has no meaning.
        const uint32_t length =
            std::max(1u, config->getValue<uint32_t>(config->getEntry("bufferSize", "camTracking")));
        slot->positions.assign(length, V2f(0.0f));
        slot->velocities.assign(length, V2f(0.0f));
    }
    // Calling again for a tracked node updates these settings but keeps its samples, its current
    // weight and its smoothed setting, so a fade goes on from where it stands.
    TrackedNode* tracked = slot.get();
    tracked->lookAhead = lookAhead;
    tracked->zoomRange = zoomRange;
    tracked->speedRange = speedRange;
    tracked->flag = flag;
    tracked->forceSafeFrame = forceSafeFrame;
    Node* pivot = node->getChild(Symbolize("trackedNodePivot"), false);
    tracked->pivot = pivot ? pivot->handle : node->handle;
    setWeight(tracked, weight, fadeTime);
    return tracked;
}

// An entry whose node is gone counts as not found, even if a new node now has the same address.
Camera2D::TrackedNode* Camera2D::findTrackedNode(Node* node)
{
    auto it = m_trackedNodes.find(node);
    if (it == m_trackedNodes.end() || resolve(it->second->node) != node)
        return nullptr;
    return it->second.get();
}

void Camera2D::setWeight(TrackedNode* tracked, float weight, float fadeTime)
{
    if (!tracked)
        return;
    if (fadeTime <= 0.0f) {
        tracked->weight = tracked->targetWeight = weight;
        tracked->changeWeightSpeed = 0.0f;
        return;
    }
    // Only the target and the speed are set here; updateTrackedNodes moves the weight. From 1 to 0
    // in 2 seconds gives a speed of 0.5 per second.
    tracked->targetWeight = weight;
    tracked->changeWeightSpeed = std::fabs(weight - tracked->weight) / fadeTime;
}

void Camera2D::setWeight(Node* node, float weight, float fadeTime) { setWeight(findTrackedNode(node), weight, fadeTime); }

void Camera2D::setWeightWithSpeed(Node* node, float weight, float speed)
{
    TrackedNode* tracked = findTrackedNode(node);
    if (!tracked)
        return;
    // Without a positive speed the weight jumps at once, as with a fade time of 0.
    if (speed <= 0.0f) {
        setWeight(tracked, weight, 0.0f);
        return;
    }
    tracked->targetWeight = weight;
    tracked->changeWeightSpeed = speed;
}

void Camera2D::setAllWeights(float weight, float fadeTime)
{
    for (auto& entry : m_trackedNodes)
        setWeight(entry.second.get(), weight, fadeTime);
}

void Camera2D::setLookAhead(Node* node, float lookAhead)
{
    if (TrackedNode* tracked = findTrackedNode(node))
        tracked->lookAhead = lookAhead;
}

void Camera2D::setForceSafeFrame(Node* node, float fraction)
{
    if (TrackedNode* tracked = findTrackedNode(node))
        tracked->forceSafeFrame = fraction;
}

void Camera2D::dropStaleTrackedNodes()
{
    for (auto it = m_trackedNodes.begin(); it != m_trackedNodes.end();) {
        if (resolve(it->second->node)) {
            ++it;
            continue;
        }
        // The pointer into the entry must be cleared before erase destroys the entry. erase
        // returns the next iterator, so the loop itself does not advance here.
        if (m_ownTrackedNode == it->second.get())
            m_ownTrackedNode = nullptr;
        it = m_trackedNodes.erase(it);
    }
}

void Camera2D::updateTrackedNodes(float dt)
{
    // After this each remaining entry resolves to a node, which the loop relies on when it calls
    // active() without a null test.
    dropStaleTrackedNodes();
    for (auto& [key, slot] : m_trackedNodes) {
        TrackedNode& t = *slot;
        Node* node = resolve(t.node);
        // An inactive node keeps its samples and its weight; a fade pauses until it is active
        // again.
        if (!node->active())
            continue;
        const float length = float(t.positions.size());
        // Stored already divided by the length, for the averages to sum up. The position comes
        // from the pivot, the velocity from the node itself. The index wraps around and overwrites
        // the oldest sample.
        t.positions[t.index] = worldPositionOf(aimOf(t)) / length;
        t.velocities[t.index] = velocityOf(node) / length;
        t.index = (t.index + 1) % uint32_t(t.positions.size());

        if (t.weight != t.targetWeight) {
            // A weight that differs from its target without a speed jumps there. Otherwise it
            // moves by dt times the speed, 0.05 for 0.1 seconds at 0.5, and min and max stop it at
            // the target.
            if (t.changeWeightSpeed <= 0.0f) {
                t.weight = t.targetWeight;
            } else {
                const float step = dt * t.changeWeightSpeed;
                if (t.weight < t.targetWeight)
                    t.weight = std::min(t.weight + step, t.targetWeight);
                else
                    t.weight = std::max(t.weight - step, t.targetWeight);
            }
        }
    }
}

void Camera2D::finalTracking()
{
    dropStaleTrackedNodes();
    // Zoom has a weight sum of its own: nodes whose zoom range starts at 0 pull the position but
    // must not thin out the zoom of the others.
    float totalWeight = 0.0f, zoomWeight = 0.0f;
    for (auto& [key, slot] : m_trackedNodes) {
        totalWeight += slot->weight;
        if (slot->zoomRange.x != 0.0f)
            zoomWeight += slot->weight;
    }

    if (totalWeight > 0.0f)
        m_targetPosition = aimedAt(totalWeight);

    if (zoomWeight > 0.0f) {
        float sum = 0.0f;
        for (auto& [key, slot] : m_trackedNodes) {
            TrackedNode& t = *slot;
            if (t.zoomRange.x <= 0.0f)
                continue;
            float value;
            if (t.zoomRange.x == t.zoomRange.y) {
                value = t.zoomRange.x;
            } else {
                const float v = glm::length(t.averageVelocity());
                float u = 1.0f;
                // Speed 30 in a range of 10 to 50 gives u = 0.5, and a zoom range of 2 to 1 then
                // aims at 1.5. With an interpolator of 0.1 and a last zoom of 2, the new one is
                // 0.15 + 1.8 = 1.95. The blend is per call, not per second, so refit leaves it
                // out.
                if (t.speedRange.x != t.speedRange.y)
                    u = std::clamp((v - t.speedRange.x) / (t.speedRange.y - t.speedRange.x), 0.0f, 1.0f);
                const float target = t.zoomRange.x * (1.0f - u) + t.zoomRange.y * u;
                t.zoom = target * t.zoomInterpolator + (1.0f - t.zoomInterpolator) * t.zoom;
                value = t.zoom;
            }
            sum += t.weight / zoomWeight * value;
        }
        // A sum near zero is replaced, because the half extents divide by the zoom.
        m_targetZoom = sum <= 1e-6f ? m_zoomRange.x : sum;
    } else {
        m_targetZoom = m_zoom;
    }

    // Saved before keepInFrames corrects the target, so refit can start again from the uncorrected
    // aim.
    m_aim = m_targetPosition;
    m_aimed = true;
    keepInFrames();
}

// The first node with a safe frame in the map's order counts, the others are ignored. The
// constraints come last and therefore win where the two disagree.
void Camera2D::keepInFrames()
{
    const TrackedNode* safeFrame = nullptr;
    for (const auto& [key, slot] : m_trackedNodes)
        if (slot->forceSafeFrame > 0.0f) {
            safeFrame = slot.get();
            break;
        }
    if (safeFrame && m_targetZoom != 0.0f) {
        const V2f centre = worldPositionOf(aimOf(*safeFrame));
        // With a width of 240, zoom 2 and a fraction of 0.5 the box reaches 30 to each side of the
        // node. The view reaches 60, so the node may move 30 units from the centre before the
        // camera follows.
        const V2f half = m_size / m_targetZoom * 0.5f * safeFrame->forceSafeFrame;
        forceContainBox({centre - half, centre + half});
    }
    forceInsideBox(m_constraints);
}

// Moves the target by the least amount that brings the box into the view: a view from 0 to 100 and
// a box from 90 to 110 give a move of 10. A box that already fits changes nothing.
void Camera2D::forceContainBox(const AxisAlignedBox2<float>& box)
{
    if (m_targetZoom == 0.0f)
        return;
    const V2f half = m_size * 0.5f / m_targetZoom;
    for (int axis = 0; axis < 2; ++axis) {
        const float low = m_targetPosition[axis] - half[axis], high = m_targetPosition[axis] + half[axis];
        if (box.min[axis] < low)
            m_targetPosition[axis] -= low - box.min[axis];
        else if (box.max[axis] > high)
            m_targetPosition[axis] += box.max[axis] - high;
    }
}

// For a box from 0 to 100 and a view reaching 60 to each side of 50, the maximum moves the target
// to 40, then the minimum to 60, and the view spans 0 to 120.
void Camera2D::forceInsideBox(const AxisAlignedBox2<float>& box)
{
    if (m_targetZoom == 0.0f)
        return;
    const V2f half = m_size * 0.5f / m_targetZoom;
    // The minimum is settled last, so a view larger than the box ends
    // aligned with the box's minimum wherever it started.
    for (int axis = 0; axis < 2; ++axis) {
        const float high = m_targetPosition[axis] + half[axis];
        if (high > box.max[axis])
            m_targetPosition[axis] -= high - box.max[axis];
        const float low = m_targetPosition[axis] - half[axis];
        if (low < box.min[axis])
            m_targetPosition[axis] += box.min[axis] - low;
    }
}

// ---- Shake

void Camera2D::shake(float strength, float duration)
{
    // Without the stop task, which init creates, the shake lasts until stopShake or
    // setShakeMagnitude changes it.
    m_shakeStrength = strength;
    if (m_stopTask)
        the<TaskManager>()->addTask(duration, m_stopTask, false, false);
}

void Camera2D::stopShake()
{
    // Cancels a stop still waiting, so that it can't cut short a shake started later.
    if (m_stopTask && Singleton<TaskManager>::exists())
        the<TaskManager>()->cancel(m_stopTask, false);
    m_shakeStrength = 0.0f;
}

void Camera2D::setShakeMagnitude(float magnitude)
{
    // No duration here: a waiting stop is cancelled, and the magnitude holds until something sets
    // it again.
    if (m_stopTask && Singleton<TaskManager>::exists())
        the<TaskManager>()->cancel(m_stopTask, false);
    m_shakeStrength = magnitude;
}

// ---- Ratios and conversions

V2f Camera2D::screenToWorldRatio() const
{
    // World units per pixel: a half extent of 120 across 960 pixels gives 0.25. Zoom is already
    // part of the half extent.
    return V2f(2.0f * m_halfExtent.x / float(m_viewport.z), 2.0f * m_halfExtent.y / float(m_viewport.w));
}

V2f Camera2D::designToWorldRatio() const { return m_size / m_designResolution; }

V2f Camera2D::screenToDesignRatio() const
{
    return V2f(m_designResolution.x / float(m_viewport.z), m_designResolution.y / float(m_viewport.w));
}

// Includes the camera's rotation and zoom but no parallax; for a point on a parallax layer,
// worldToParallax comes first.
V2f Camera2D::worldToNdc(V2f p) const
{
    const glm::vec4 q = m_projection * m_view * glm::vec4(p, 0.0f, 1.0f);
    return V2f(q.x, q.y) / q.w;
}

V2f Camera2D::ndcToWorld(V2f n) const
{
    const glm::vec4 q = glm::inverse(m_projection * m_view) * glm::vec4(n, -1.0f, 1.0f);
    return V2f(q.x, q.y) / q.w;
}

V2f Camera2D::worldToScreen(V2f p) const
{
    // With a viewport at x = 100 and 800 wide, a device x of 0.5 gives 100 + 800 * 0.75 = 700.
    // screenToWorld runs the same steps backwards.
    const V2f n = worldToNdc(p);
    return V2f(float(m_viewport.x) + float(m_viewport.z) * (n.x * 0.5f + 0.5f),
               float(m_viewport.y) + float(m_viewport.w) * (n.y * 0.5f + 0.5f));
}

V2f Camera2D::screenToWorld(V2f s) const
{
    return ndcToWorld(V2f((s.x - float(m_viewport.x)) / float(m_viewport.z) * 2.0f - 1.0f,
                          (s.y - float(m_viewport.y)) / float(m_viewport.w) * 2.0f - 1.0f));
}

V2f Camera2D::screenToDesign(V2f s) const
{
    const V2f ratio = screenToDesignRatio();
    return V2f((s.x - float(m_viewport.x)) * ratio.x, (s.y - float(m_viewport.y)) * ratio.y);
}

V2f Camera2D::worldToDesign(V2f p) const
{
    const V2f n = worldToNdc(p);
    return V2f(m_designResolution.x * (n.x * 0.5f + 0.5f), m_designResolution.y * (n.y * 0.5f + 0.5f));
}

V2f Camera2D::designToWorld(V2f d) const
{
    return ndcToWorld(V2f(d.x / m_designResolution.x * 2.0f - 1.0f, d.y / m_designResolution.y * 2.0f - 1.0f));
}

// The inverse of the pixel-exact projection applied to the device coordinates. With 1280 pixels, a
// device x of 0.5 and an offset of 10, it gives 960 - 640 - 10 = 310, and the projection returns
// (310 + 10) / 640 = 0.5.
V2f Camera2D::worldToPixelExact(V2f p) const
{
    const V2f n = worldToNdc(p);
    return V2f(m_viewportPixels.x * (n.x * 0.5f + 0.5f) - m_viewportPixels.x / 2.0f - m_pixelExactOffset.x,
               m_viewportPixels.y * (n.y * 0.5f + 0.5f) - m_viewportPixels.y / 2.0f - m_pixelExactOffset.y);
}

V2f Camera2D::pixelExactToWorld(V2f p) const
{
    return ndcToWorld(
        V2f((p.x + m_pixelExactOffset.x + m_viewportPixels.x / 2.0f) / m_viewportPixels.x * 2.0f - 1.0f,
            (p.y + m_pixelExactOffset.y + m_viewportPixels.y / 2.0f) / m_viewportPixels.y * 2.0f - 1.0f));
}

V2f Camera2D::worldToParallax(V2f p, uint32_t layer) const
{
    const float f = parallaxFactor(layer);
    return f == 0.0f ? p : p * (1.0f - f) + m_position * f;
}

// Undoes worldToParallax: with f = 0.25 and the camera at 100, 40 gives -60 / 0.75 + 100 = 20.
V2f Camera2D::parallaxToWorld(V2f p, uint32_t layer) const
{
    const float f = parallaxFactor(layer);
    return f == 0.0f ? p : (p - m_position) / (1.0f - f) + m_position;
}

V2f Camera2D::designToLayer(V2f d, uint32_t layer) const
{
    if (Layer::isPixelExact(layer))
        return worldToPixelExact(designToWorld(d));
    if (Layer::isInDesignResolution(layer))
        return d;
    return worldToParallax(designToWorld(d), layer);
}

// Reverses designToLayer step by step, so a change to one of them needs the matching change in the
// other.
V2f Camera2D::layerToDesign(V2f p, uint32_t layer) const
{
    if (Layer::isPixelExact(layer))
        return worldToDesign(pixelExactToWorld(p));
    if (Layer::isInDesignResolution(layer))
        return p;
    return worldToDesign(parallaxToWorld(p, layer));
}

} // namespace KRN
