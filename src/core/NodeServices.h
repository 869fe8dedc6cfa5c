#pragma once

#include "base/Symbol.h"
#include "core/Layer.h"
#include "math/Types.h"

#include <string>
#include <vector>

namespace KRN {

class Camera2D;
class Component;
class Node;
class PropertyBase;
class RenderBase2D;

// What nodes and the node manager call on classes of other families:
// spatial components (their size), renderers (their depth), physics bodies,
// animation controllers and cameras. Each family installs its entry when it
// starts (a component class in its preMain, the render manager in its init).
//
// Component families are named by class: their components are found through
// the component manager as components of that class or of a derived one, so
// the look-ups work as soon as the class is registered; the operations are
// called only once the family has installed them. Tests install entries for
// classes of their own.
namespace NodeServices {

// "Spatial2d": a component with a size; the node's local box is built from them.
struct Spatial {
    const char* className = "Spatial2d";
    // Full width and height, and the centre in node space.
    V2f (*size)(const Component* c) = nullptr;
    V2f (*center)(const Component* c) = nullptr;
};

// "RenderBase2D": the renderers, which the depth partition gives their depth.
struct Renderer {
    const char* className = "RenderBase2D";
    // RenderBase2D::setLayerZ: stores the depth and sends "depthChanged".
    void (*setLayerZ)(Component* renderer, float z) = nullptr;
};

// "Box2dBody": a node's rigid body; its presence makes the node physical.
struct PhysicsBody {
    const char* className = "Box2dBody";
    V2f (*position)(const Component* body) = nullptr; // world units
    float (*angle)(const Component* body) = nullptr;  // radians
    void (*adaptToNodeTransformation)(Component* body, bool children, bool ancestors) = nullptr;
    // The node's position, rotation and scale into its saved Def (and the
    // child bodies', the ancestors' as asked).
    void (*adaptDefTransformation)(Component* body, bool children, bool ancestors) = nullptr;
    void (*updateNodeTransformation)(Component* body) = nullptr;
    void (*buildHierarchy)(Component* body) = nullptr;
    void (*flattenHierarchy)(Component* body) = nullptr;
    // The scale nearest `scale` at which the node keeps the shapes of the
    // bodies it holds (its own and its descendants').
    V2f (*soundScale)(Node* node, V2f scale) = nullptr;
};

// "Box2dJoint": a joint component, which ties its node to another node. The
// save games keep the children a joint still holds with a travelling node.
struct PhysicsJoint {
    const char* className = "Box2dJoint";
    // The node the joint connects its own node to, or null.
    Node* (*connectedNode)(const Component* joint) = nullptr;
    // Whether the physics joint is (still) created.
    bool (*jointExists)(const Component* joint) = nullptr;
};

// "Path": an editable polyline. A bake writes the node's transformation into
// its points (relative to the reference node, the world without one),
// centred on their box, saved as an override; returns that centre.
struct PathBaking {
    const char* className = "Path";
    V2f (*bake)(Component* path, Node* reference) = nullptr;
};

// "AnimationController": mirrored rigs are unflipped while physics is edited or saved.
struct AnimationControl {
    const char* className = "AnimationController";
    bool (*isFlipped)(const Component* controller) = nullptr;
    void (*finishSmoothFlip)(Component* controller) = nullptr;
    void (*setFlip)(Component* controller, bool flipped) = nullptr;
};

// "SpriteRenderer": what the sprite animator changes on a node's sprite. The
// rendering components install it; without it sprite animators stay inert.
struct SpriteAccess {
    const char* className = "SpriteRenderer";
    bool (*visible)(const Component* sprite) = nullptr;
    void (*setVisible)(Component* sprite, bool visible) = nullptr;
    // The live colour, RGBA 0..1.
    void (*setBlendColor)(Component* sprite, V4f colour) = nullptr;
    Symbol (*texture)(const Component* sprite) = nullptr;
    void (*setTexture)(Component* sprite, Symbol name) = nullptr;
    u32 (*frame)(const Component* sprite) = nullptr;
    void (*setFrame)(Component* sprite, u32 frame) = nullptr;
};

// "Trigger": a sensor area on a node and the fixture components it uses.
// The trigger components install it; until then nothing finds a trigger's
// fixtures (points of interest stay inert).
struct TriggerAccess {
    const char* className = "Trigger";
    // The fixture components the trigger uses, in its order.
    void (*fixtures)(const Component* trigger, std::vector<Component*>& out) = nullptr;
    void (*setActive)(Component* trigger, bool active) = nullptr;
};

// "UniqueObject": a node's identity as a collectible. Whether the node
// stands for a unique object that is no longer in the level (taken), which
// an Activator never switches on. The flow components install it when the
// class registers; until then no node is gone.
struct UniqueObjects {
    const char* className = "UniqueObject";
    bool (*gone)(Node* node) = nullptr;
};

// The physics world: nodes settle their bodies with one fixed step after an
// animated rig is unflipped. The world installs it when it starts; until
// then there is nothing to step.
struct PhysicsWorld {
    void (*step)(float dt) = nullptr;
};

// The input mappings, which reach nodes and their properties through the
// scene graph. The input layer installs it from a static initialiser.
struct InputMappings {
    // A scene starts: the mappings get the scene graph as their targets.
    void (*sceneStarted)() = nullptr;
};

// NodeUtils' transform setters (setNodePosition, setNodeRotation,
// setNodeScale, setNodeShear), which the actions layer implements because
// they can push undo commands. NodeUtils forwards to them, and its kernel
// part (resetting, baking) moves nodes through them; the actions layer
// installs them from a static initialiser. Without them those stop with a
// fatal report that names them.
struct TransformEdits {
    void (*setPosition)(Node* node, V2f position, bool updateDefinition, bool undo) = nullptr;
    void (*setRotation)(Node* node, float radians, bool updateDefinition, bool undo) = nullptr;
    void (*setScale)(Node* node, V2f scale, bool updateDefinition, bool undo) = nullptr;
    void (*setShear)(Node* node, V2f shear, bool updateDefinition, bool undo) = nullptr;
};

// The rest of NodeUtils' operations that the actions layer implements,
// because they push undo commands or work on renderers and cameras: the
// property edits, the renderers' colour, alpha and depth and the cameras.
// NodeUtils forwards to them; the actions layer installs them from a static
// initialiser. Without them each forward stops with a fatal report that
// names it.
struct NodeEdits {
    std::string (*setPropertyDef)(PropertyBase* property, void* object, PropertyBase* defProperty, void* defObject,
                           const char* text) = nullptr;
    std::string (*setProperty)(PropertyBase* property, void* object, const char* text) = nullptr;
    std::string (*refusal)(const PropertyBase* property, void* object, const char* text) = nullptr;
    void (*setColor)(Node* node, V4f colour) = nullptr;
    void (*setAlpha)(Node* node, float alpha) = nullptr;
    void (*setLayerZ)(Node* node, float z) = nullptr;
    void (*bodyRenderers)(Node* node, std::vector<RenderBase2D*>& out) = nullptr;
    float (*sortByLayerZ)(std::vector<Node*>& nodes) = nullptr;
    Camera2D* (*camera)(Node* node) = nullptr;
};

// The save games: whether the current level's progress came from the save
// user's file, so that a persistent level node knows it came from a save.
// Game flow installs it from a static initialiser; until then no node came
// from one.
struct SavedProgress {
    bool (*userProgressLoaded)() = nullptr;
};

// The render manager's cameras.
struct Cameras {
    // The active cameras in the render manager's order.
    void (*activeCameras)(std::vector<const Camera2D*>& out) = nullptr;
    V2f (*center)(const Camera2D* camera) = nullptr;
    AxisAlignedBox2<float> (*worldViewBox)(const Camera2D* camera) = nullptr;
    // The viewport in screen units.
    V2f (*viewportSize)(const Camera2D* camera) = nullptr;
    Symbol (*name)(const Camera2D* camera) = nullptr;
    bool (*shouldDrawLayer)(const Camera2D* camera, Layer::Value layer) = nullptr;
    // The camera's index (its bit in camera masks, mod 32).
    unsigned int (*index)(const Camera2D* camera) = nullptr;
};

// What the camera mask test reads of one active camera, as the entries above
// give it.
struct CameraView {
    const Camera2D* camera = nullptr;
    unsigned int index = 0;
    AxisAlignedBox2<float> worldBox{};  // worldViewBox, or empty without it
    AxisAlignedBox2<float> screenBox{}; // the viewport centred on 0 (UI layers), else worldBox
    bool hasCenter = false;
    V2f center{0.0f, 0.0f};
};

Spatial& spatial();
Renderer& renderer();
PhysicsBody& physicsBody();
PhysicsJoint& physicsJoint();
PathBaking& pathBaking();
AnimationControl& animationControl();
SpriteAccess& spriteAccess();
TriggerAccess& trigger();
UniqueObjects& uniqueObjects();
PhysicsWorld& physicsWorld();
InputMappings& inputMappings();
TransformEdits& transformEdits();
NodeEdits& nodeEdits();
SavedProgress& savedProgress();
Cameras& cameras();

// Whoever installs the camera entries calls this when what they answer
// changes: the entries themselves, the active list, a camera's index,
// centre, view or viewport.
void camerasChanged();
// The active cameras' views, read again only after camerasChanged: every
// renderer asks each frame, the cameras change at most a few times a frame.
// The views while they are current (null once the cameras changed): every
// renderer's cull asks, so the answer is read inline.
extern const std::vector<CameraView>* g_currentViews;
const std::vector<CameraView>& readCameraViews();
inline const std::vector<CameraView>& cameraViews()
{
    return g_currentViews ? *g_currentViews : readCameraViews();
}

// One step of the physics world, when one is installed.
void stepPhysics(float dt);

// The registered type of a family's class; ComponentInfo::Unregistered while
// it is not registered.
u32 typeOf(const char* className);

} // namespace NodeServices

} // namespace KRN
