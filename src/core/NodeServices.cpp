/*
 * Hands out one table of function pointers per service and keeps a snapshot of the active cameras'
 * views. Each table is a function-local static built on first call, so an installer may fill it
 * from a static initialiser whatever the order of translation units. Entries start null, and the
 * code here tests each one before calling it. camerasChanged drops the snapshot by nulling
 * g_currentViews; the next readCameraViews refills the cache and sets the pointer again.
 */
#include "core/NodeServices.h"

#include "componentsystem/ComponentManager.h"

namespace KRN::NodeServices {

Spatial& spatial()
{
    static Spatial instance;
    return instance;
}

Renderer& renderer()
{
    static Renderer instance;
    return instance;
}

PhysicsBody& physicsBody()
{
    static PhysicsBody instance;
    return instance;
}

PhysicsWorld& physicsWorld()
{
    static PhysicsWorld instance;
    return instance;
}

InputMappings& inputMappings()
{
    static InputMappings instance;
    return instance;
}

TransformEdits& transformEdits()
{
    static TransformEdits instance;
    return instance;
}

NodeEdits& nodeEdits()
{
    static NodeEdits instance;
    return instance;
}

SavedProgress& savedProgress()
{
    static SavedProgress instance;
    return instance;
}

void stepPhysics(float dt)
{
    if (physicsWorld().step)
        physicsWorld().step(dt);
}

PhysicsJoint& physicsJoint()
{
    static PhysicsJoint instance;
    return instance;
}

PathBaking& pathBaking()
{
    static PathBaking instance;
    return instance;
}

AnimationControl& animationControl()
{
    static AnimationControl instance;
    return instance;
}

SpriteAccess& spriteAccess()
{
    static SpriteAccess instance;
    return instance;
}

TriggerAccess& trigger()
{
    static TriggerAccess instance;
    return instance;
}

UniqueObjects& uniqueObjects()
{
    static UniqueObjects instance;
    return instance;
}

Cameras& cameras()
{
    static Cameras instance;
    return instance;
}

namespace {

struct ViewCache {
    std::vector<CameraView> views;
    std::vector<const Camera2D*> active;
};

ViewCache& viewCache()
{
    static ViewCache instance;
    return instance;
}

} // namespace

// Outside the cache: cameras destroyed at exit may still clear it after the
// cache itself is gone.
const std::vector<CameraView>* g_currentViews = nullptr;

void camerasChanged() { g_currentViews = nullptr; }

const std::vector<CameraView>& readCameraViews()
{
    ViewCache& cache = viewCache();
    // The pointer marks the cache as current, not its size: with no active camera the views are
    // empty yet still valid.
    if (g_currentViews)
        return cache.views;
    const Cameras& cams = cameras();
    cache.active.clear();
    if (cams.activeCameras)
        cams.activeCameras(cache.active);
    cache.views.clear();
    unsigned int position = 0;
    for (const Camera2D* camera : cache.active) {
        CameraView view;
        view.camera = camera;
        // Without an index entry the place in the active list stands in, so the third camera gets
        // 2.
        view.index = cams.index ? cams.index(camera) : position;
        if (cams.worldViewBox)
            view.worldBox = cams.worldViewBox(camera);
        view.screenBox = view.worldBox;
        if (cams.viewportSize) {
            // Half the size to each side of 0: an 800 by 600 viewport spans -400, -300 to 400,
            // 300.
            const V2f h = cams.viewportSize(camera) * 0.5f;
            view.screenBox = AxisAlignedBox2<float>{-h, h};
        }
        view.hasCenter = cams.center != nullptr;
        if (view.hasCenter)
            view.center = cams.center(camera);
        cache.views.push_back(view);
        ++position;
    }
    // Every refill reuses this one vector, so references returned earlier show the new views, but
    // iterators into it do not survive.
    g_currentViews = &cache.views;
    return cache.views;
}

u32 typeOf(const char* className)
{
    return className ? ComponentManager::typeSafe(className) : ComponentInfo::Unregistered;
}

} // namespace KRN::NodeServices
