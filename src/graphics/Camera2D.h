#pragma once

#include "base/Symbol.h"
#include "core/Layer.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <map>
#include <memory>
#include <vector>

namespace KRN {

class Node;
class Renderer;

// A named 2D camera: a view rectangle in the world (centre, size, zoom,
// rotation) shown in a viewport, a rectangle of the window. It holds the
// matrices its renderer draws with, converts points between screen, world,
// design-resolution, pixel-exact and parallax-layer coordinates, chooses the
// layers it draws, follows weighted tracked nodes and shakes.
//
// Screen points are window pixels with the origin at the bottom left, the
// same origin as the viewport.
class Camera2D {
public:
    // How updateSpatialData fits the size to the viewport's aspect.
    enum SizingMode {
        KeepWidth = 1,  // height follows the width (1 and 2 do the same)
        KeepWidth2 = 2,
        KeepHeight = 0, // width follows the height
        KeepCloser = 3, // whichever changes the other side less
        KeepBoth = 4,   // no change
    };

    // A node the camera follows. The node and its pivot are held by handle:
    // a tracked node that is destroyed is dropped at the next update.
    struct TrackedNode {
        PoolHandle node;
        PoolHandle pivot; // the child "trackedNodePivot", else the node
        float lookAhead = 0; // seconds of averaged velocity to aim ahead
        bool smoothed = false;
        float targetWeight = 0;
        float changeWeightSpeed = 0; // weight per second
        V2f zoomRange{0.0f, 0.0f};   // at rest (x), at speed (y); x = 0 takes no part in zooming
        float zoomInterpolator = 0;
        V2f speedRange{10.0f, 50.0f}; // world units per second
        float forceSafeFrame = 0;
        bool flag = false; // kept, no effect
        float weight = 0;
        float zoom = 0;
        // Ring buffers of the last positions and velocities, each entry
        // already divided by the length, so a buffer's sum is its average.
        std::vector<V2f> positions;
        std::vector<V2f> velocities;
        uint32_t index = 0;

        V2f averagePosition() const;
        V2f averageVelocity() const;
    };

    // The velocity of a node's physics body in world units per second,
    // installed by physics; without it (or without a body) a tracked node
    // has no velocity, so no look-ahead, and zooms as at rest.
    using BodyVelocity = V2f (*)(Node* node);
    static BodyVelocity& bodyVelocity();

    // The sound listener at a camera, installed by the audio: `set` when the
    // listener id is set (listening unless it is -1), `forget` when the
    // camera goes. Without them a camera's listener id reaches no one.
    struct SoundListeners {
        void (*set)(const Camera2D* camera, bool listening) = nullptr;
        void (*forget)(const Camera2D* camera) = nullptr;
    };
    static SoundListeners& soundListeners();

    static constexpr const char* DirectorsCamName = "KorrinDirectorsCam";

    explicit Camera2D(const char* name);
    ~Camera2D();
    Camera2D(const Camera2D&) = delete;
    Camera2D& operator=(const Camera2D&) = delete;

    // Registers the properties of "Camera2D" and "Camera2D::TrackedNode".
    static void preMain();

    // Binds the camera's configuration group, takes the window size, creates
    // the renderer and the shake's stop task, and (except the director's
    // camera) listens to "levelLoaded".
    void init();
    // Once per frame before drawing: tracking, shake, zoom. Nothing while the
    // game is paused or a near-zero time scale is requested.
    void predraw();
    // After drawing: the tracked-node debug view ("debugDraw" "drawTrackedNodes").
    void postdraw();

    FixedSymbol name() const { return m_name; }
    Renderer* renderer() const { return m_renderer.get(); }

    // ---- View

    void setTargetPosition(V2f position, bool immediate);
    V2f targetPosition() const { return m_targetPosition; }
    // Until the next predraw, which puts the target plus shake back.
    void setPosition(const V2f& position);
    V2f position() const { return m_position; }
    // World units per second; the sound listener at this camera carries it.
    V2f velocity() const { return m_velocity; }
    void setZoom(float zoom, bool immediate);
    float zoom() const { return m_zoom; }
    float targetZoom() const { return m_targetZoom; }
    void setSize(V2f size);
    V2f size() const { return m_size; }
    void setBaseSize(V2f size) { m_baseSize = size; }
    V2f baseSize() const { return m_baseSize; }
    void setWorldFrame(V4f frame) { m_worldFrame = frame; }
    V4f worldFrame() const { return m_worldFrame; }
    void setRotation(float radians);
    float rotation() const { return m_rotation; }
    void setBaseRotation(float radians);
    float baseRotation() const { return m_baseRotation; }
    V2f zoomRange() const { return m_zoomRange; }
    void setZoomRange(V2f range) { m_zoomRange = range; }

    // The viewport as fractions of the screen; the pixel viewport, the aspect
    // and the size follow. A frame without width or height is refused (kept
    // as it was, logged): every conversion divides by the viewport's size.
    void setViewportFrame(const V4f& frame);
    V4f viewportFrame() const { return m_viewportFrame; }
    // The window size the camera renders to.
    void setViewportSize(V2i size);
    V2i screenSize() const { return m_screenSize; }
    // x, y, width, height in pixels.
    const glm::ivec4& viewport() const { return m_viewport; }
    float aspect() const { return m_aspect; }
    V2f viewportPixels() const { return m_viewportPixels; }
    V2f designResolution() const { return m_designResolution; }
    void setDesignResolution(V2f resolution);

    void updateSpatialData(int mode);
    void updateBoundingBox();

    V2f halfExtent() const { return m_halfExtent; }
    float radius() const { return m_radius; }
    const AxisAlignedBox2<float>& bounds() const { return m_bounds; }
    const AxisAlignedBox2<float>& constraints() const { return m_constraints; }
    void setConstraints(const AxisAlignedBox2<float>& box) { m_constraints = box; }
    const M44f& projection() const { return m_projection; }
    const M44f& pixelExactProjection() const { return m_pixelExactProjection; }
    const M44f& designProjection() const { return m_designProjection; }
    const M44f& view() const { return m_view; }
    // The layer's parallax: scales by 1 - f about the camera position.
    M44f parallaxMatrix(uint32_t layer) const;
    // What a face on the layer is drawn with (pixel-exact, design resolution
    // or projection x view x parallax).
    M44f layerProjection(uint32_t layer) const;

    // ---- Layers

    bool shouldDrawLayer(uint32_t layer) const { return layer >= 64 || !(m_layerMask & (1ull << layer)); }
    // A label that is not a layer label names layer 0 ("back").
    void setDontDraw(const std::vector<FixedSymbol>& labels);
    void setOnlyDraw(const std::vector<FixedSymbol>& labels);
    uint64_t layerMask() const { return m_layerMask; }

    bool isInViewport(V2f screenPoint) const;
    bool canSee(V2f point, uint32_t layer) const;

    bool secondary() const { return m_secondary; }
    void setSecondary(bool secondary) { m_secondary = secondary; }
    // -1: no 3D sound listener.
    signed char listenerID() const { return m_listenerID; }
    void setListenerID(signed char id);
    V2f pixelExactOffset() const { return m_pixelExactOffset; }
    void setPixelExactOffset(V2f offset);

    // The camera's bit in camera masks (its place in the active list at load).
    uint32_t index() const { return m_index; }
    void setIndex(uint32_t index);
    // The configuration's "used".
    bool used() const { return m_used; }
    void setUsed(bool used) { m_used = used; }

    // ---- Tracking

    TrackedNode* trackNode(Node* node, float lookAhead, float weight, float fadeTime, V2f zoomRange,
                           float forceSafeFrame, bool flag, V2f speedRange, bool smoothed);
    TrackedNode* findTrackedNode(Node* node);
    void setWeight(TrackedNode* tracked, float weight, float fadeTime);
    void setWeight(Node* node, float weight, float fadeTime);
    void setWeightWithSpeed(Node* node, float weight, float speed);
    void setAllWeights(float weight, float fadeTime);
    void setLookAhead(Node* node, float lookAhead);
    void setForceSafeFrame(Node* node, float fraction);
    const std::map<Node*, std::unique_ptr<TrackedNode>>& trackedNodes() const { return m_trackedNodes; }
    // The camera's own "%sTrackNode", made at each "levelLoaded".
    TrackedNode* ownTrackedNode() const { return m_ownTrackedNode; }

    // Samples every active tracked node and fades its weight by dt seconds.
    void updateTrackedNodes(float dt);
    // Aims the target position and zoom from the tracked nodes, then keeps
    // the view inside the safe frame and the constraints.
    void finalTracking();
    void forceContainBox(const AxisAlignedBox2<float>& box);
    void forceInsideBox(const AxisAlignedBox2<float>& box);

    // ---- Shake

    // Replaces an earlier shake; it stops after `duration` seconds of game time.
    void shake(float strength, float duration);
    void stopShake();
    float shakeStrength() const { return m_shakeStrength; }
    // A plain magnitude, as shake actions and shake components write it each
    // step; it ends a pending stop of shake(), which would zero it later.
    void setShakeMagnitude(float magnitude);

    // ---- Ratios and conversions

    V2f screenToWorldRatio() const;
    V2f designToWorldRatio() const;
    V2f screenToDesignRatio() const;

    V2f screenToWorld(V2f s) const;
    V2f worldToScreen(V2f p) const;
    // A window pixel in design coordinates: the design resolution spans the
    // viewport whatever the window's size.
    V2f screenToDesign(V2f s) const;
    V2f designToWorld(V2f d) const;
    V2f worldToDesign(V2f p) const;
    V2f pixelExactToWorld(V2f p) const;
    V2f worldToPixelExact(V2f p) const;
    V2f worldToParallax(V2f p, uint32_t layer) const;
    V2f parallaxToWorld(V2f p, uint32_t layer) const;
    V2f designToLayer(V2f d, uint32_t layer) const;
    V2f layerToDesign(V2f p, uint32_t layer) const;

private:
    void levelLoaded(void*);
    // Normalised device coordinates of a world point.
    V2f worldToNdc(V2f p) const;
    // The world point of normalised device coordinates.
    V2f ndcToWorld(V2f n) const;
    // Drops tracked nodes whose node is gone.
    void dropStaleTrackedNodes();
    // Moves the target position the least to hold the safe-frame node in
    // the view and the view inside the constraints, at the target zoom.
    void keepInFrames();
    // The weighted aim of the tracked nodes (their weights' sum given).
    V2f aimedAt(float totalWeight) const;
    // After the tracking, a view of another zoom or size (a camera action's)
    // is placed from the tracked nodes' aim, not from where the tracking
    // kept its own view.
    void refit();

    V2f m_pixelExactOffset{0.0f, 0.0f};
    V2f m_position{0.0f, 0.0f};
    V2f m_velocity{0.0f, 0.0f};
    V2f m_targetPosition{0.0f, 0.0f};
    // Where the last tracking aimed, before the frames kept the view; valid
    // until the target or the position is set from outside.
    V2f m_aim{0.0f, 0.0f};
    bool m_aimed = false;
    V2f m_shakeOffset{0.0f, 0.0f};
    V2f m_size{240.0f, 135.0f};
    V2f m_baseSize{0.0f, 0.0f};
    V2f m_halfExtent{120.0f, 67.5f};
    V2f m_viewportPixels{0.0f, 0.0f};
    V2f m_halfViewportPixels{0.0f, 0.0f};
    std::map<Node*, std::unique_ptr<TrackedNode>> m_trackedNodes;
    float m_rotation = 0;
    float m_baseRotation = 0;
    float m_zoom = 1;
    float m_targetZoom = 1;
    V2f m_zoomRange{0.0f, 0.0f};
    float m_aspect = 16.0f / 9.0f;
    V2i m_screenSize{1920, 1080};
    V4f m_viewportFrame{0.0f, 0.0f, 1.0f, 1.0f};
    glm::ivec4 m_viewport{0, 0, 1920, 1080};
    V2f m_designResolution{0.0f, 0.0f};
    FixedSymbol m_name;
    V4f m_worldFrame{-2000.0f, -2000.0f, 4000.0f, 4000.0f};
    AxisAlignedBox2<float> m_constraints{{-3.4028235e38f, -3.4028235e38f}, {3.4028235e38f, 3.4028235e38f}};
    AxisAlignedBox2<float> m_bounds{};
    float m_radius = 0;
    float m_shakeStrength = 0;
    M44f m_projection{1.0f};
    M44f m_pixelExactProjection{1.0f};
    M44f m_designProjection{1.0f};
    M44f m_view{1.0f};
    std::unique_ptr<Renderer> m_renderer;
    uint64_t m_layerMask = 0;
    bool m_secondary = false;
    bool m_used = false;
    signed char m_listenerID = -1;
    uint32_t m_index = 0;
    PoolHandle m_stopTask;
    TrackedNode* m_ownTrackedNode = nullptr;
    bool m_listening = false;
};

} // namespace KRN
