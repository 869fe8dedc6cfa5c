/*
 * Connects scene loading, saving and unloading to the engine's managers by filling one shared
 * table of callbacks. For a resource kind, the request callback turns an XML element into a
 * definition and queues it with its manager, the process callback works through the queue, and the
 * save callback writes a scope back to XML. Templates build these for managers of the same shape,
 * while force grids, which depend on the level, get their own. The callbacks look up their
 * managers when they run, so filling the table touches no manager.
 */
#include "Korrin/SceneRegistration.h"

#include "Korrin/EditorHooks.h"
#include "Korrin/Korrin.h"
#include "actions/ActionManager.h"
#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "components/box2d/Box2dManager.h"
#include "core/SceneManager.h"
#include "core/SceneParticipants.h"
#include "gameflow/PackageManager.h"
#include "gameflow/SavegameManager.h"
#include "graphics/AnimationManager.h"
#include "graphics/FontManager.h"
#include "graphics/MaterialManager.h"
#include "graphics/RenderManager.h"
#include "graphics/ShaderManager.h"
#include "graphics/TextureAtlasManager.h"
#include "graphics/TextureManager.h"
#include "resources/ForceGridResourceManager.h"
#include "resources/LanguageManager.h"

namespace KRN {

namespace {

using Resource = SceneParticipants::Resource;

// Both types are deduced from the call, so a definition type needs only a scope member, and a
// manager only a requestResource that accepts it.
template <typename Manager, typename Def>
void requestDef(Manager* manager, Def* def, FixedSymbol name, FixedSymbol scope)
{
    // An element that makes no definition is skipped.
    if (!def)
        return;
    // The request goes in before the scope is set, so requestResource cannot yet find this scope
    // in the definition.
    manager->requestResource(name, def);
    // The manager keeps every definition until its pass ends.
    def->scope = scope;
}

// A kind whose manager makes its definitions with makeDef(manager, element,
// package folder, resource folder) and saves every scope.
template <typename Manager, typename MakeDef>
Resource managedKind(MakeDef makeDef)
{
    Resource kind;
    // makeDef is captured by copy because the stored callback outlives this function. The scene
    // description is ignored: these kinds depend on nothing beyond the element and the folders.
    kind.request = [makeDef](const TiXmlElement* e, const char* package, const char* resource, const SceneDescription&,
                             FixedSymbol name, FixedSymbol scope) {
        Manager* m = the<Manager>();
        requestDef(m, makeDef(m, e, package, resource), name, scope);
    };
    kind.process = [] { the<Manager>()->processRequests(); };
    // Reports true for every scope, unlike the force grids, which pass on their manager's own
    // answer.
    kind.save = [](TiXmlElement* root, FixedSymbol scope) {
        the<Manager>()->saveToXml(root, scope);
        return true;
    };
    return kind;
}

// Definitions that read files from the package and the resource folder.
template <typename Manager>
Resource withFolders()
{
    return managedKind<Manager>([](Manager* m, const TiXmlElement* e, const char* package, const char* resource) {
        return m->createDefFromXml(e, package, resource);
    });
}

// Definitions made from the element alone.
template <typename Manager>
Resource fromElement()
{
    // The folder names are accepted and dropped so that the lambda fits the call managedKind
    // makes.
    return managedKind<Manager>(
        [](Manager* m, const TiXmlElement* e, const char*, const char*) { return m->createDefFromXml(e); });
}

// What a level's force files are named after; null without a level.
const char* forceGridLevelName(const SceneDescription* scene)
{
    // A null scene gives null just as a scene without a level does, so the save callback can pass
    // currentScene() untested.
    return scene && scene->hasLevel ? scene->forceGridLevel.c_str() : nullptr;
}

// Does not go through managedKind because a request needs the scene's suffix and level name, and
// saving has an extra startSave step.
Resource forceGrids()
{
    Resource kind;
    kind.request = [](const TiXmlElement* e, const char*, const char*, const SceneDescription& scene, FixedSymbol name,
                      FixedSymbol scope) {
        ForceGridResourceManager* m = the<ForceGridResourceManager>();
        // The suffix and the level name depend on the same hasLevel flag, so a definition gets
        // both from the level or neither.
        const FixedSymbol suffix = scene.hasLevel ? scene.forceGridSuffix : FixedSymbol();
        requestDef(m, m->createDefFromXml(e, suffix, forceGridLevelName(&scene)), name, scope);
    };
    kind.process = [] { the<ForceGridResourceManager>()->processRequests(); };
    kind.startSave = [] { the<ForceGridResourceManager>()->startSaving(); };
    kind.save = [](TiXmlElement* root, FixedSymbol scope) {
        // The files of the level loaded, whatever scene is being saved.
        const char* level = forceGridLevelName(the<SceneManager>()->currentScene());
        return the<ForceGridResourceManager>()->saveToXml(root, scope, level);
    };
    return kind;
}

} // namespace

void registerSceneParticipants()
{
    // Slots are assigned, not appended to, so a second call only replaces the callbacks with equal
    // ones.
    SceneParticipants& p = sceneParticipants();
    using namespace SceneStep;

    // A new kind picks its helper by what its manager's createDefFromXml takes: withFolders for
    // element, package and resource folder, fromElement for the element alone.
    p.resources[SceneResource::Shader] = withFolders<ShaderManager>();
    p.resources[SceneResource::Material] = fromElement<MaterialManager>();
    p.resources[SceneResource::Texture] = withFolders<TextureManager>();
    p.resources[SceneResource::Atlas] = withFolders<TextureAtlasManager>();
    p.resources[SceneResource::Animation] = fromElement<AnimationManager>();
    p.resources[SceneResource::Font] = withFolders<FontManager>();
    p.resources[SceneResource::Sound] = withFolders<SoundManager>();
    p.resources[SceneResource::ForceGrid] = forceGrids();
    p.resources[SceneResource::Language] = fromElement<LanguageManager>();

    // The renderer.
    p.steps[AttachResourceSource] = [](const SceneStepContext& c) { the<AnimationManager>()->setSceneSource(c.scene); };
    // Clears the source only while it is still this scene's. If scene A was attached and then
    // scene B, detaching A leaves B in place. The exists() test comes first so that a detach
    // without an animation manager does nothing.
    p.detachResourceSource = [](SceneManager* scene) {
        if (Singleton<AnimationManager>::exists() && the<AnimationManager>()->sceneSource() == scene)
            the<AnimationManager>()->setSceneSource(nullptr);
    };
    p.steps[ClearFaces] = [](const SceneStepContext&) { the<RenderManager>()->clearFaces(); };
    p.steps[UnloadCameras] = [](const SceneStepContext&) { the<RenderManager>()->unloadCameras(); };
    p.steps[LoadCameras] = [](const SceneStepContext& c) { the<RenderManager>()->loadCameras(c.userData); };
    p.registerRenderMask = [](uint64_t mask, uint32_t vertexMax, uint32_t indexMax) {
        the<RenderManager>()->registerMask(mask, vertexMax, indexMax);
    };

    p.steps[ResetPhysics] = [](const SceneStepContext&) { Box2dManager::reset(); };
    // The language is fixed: activation selects English whichever languages the scene's resources
    // define.
    p.steps[ActivateLanguage] = [](const SceneStepContext&) {
        the<LanguageManager>()->activate(FixedSymbolize("English"));
    };
    p.steps[MusicLevelLoaded] = [](const SceneStepContext&) { the<MusicManager>()->levelLoaded(); };
    p.steps[StopSound] = [](const SceneStepContext&) { the<SoundManager>()->stop(); };
    p.steps[StopMusic] = [](const SceneStepContext&) { the<MusicManager>()->stop(); };
    // Run from inside an action's update, killAll() only retires the actions and they are deleted
    // when that pass ends; otherwise they are gone when this step returns.
    p.steps[KillActions] = [](const SceneStepContext&) { the<ActionManager>()->killAll(); };

    // Game flow and the application.
    p.steps[ResetProgress] = [](const SceneStepContext&) { the<SavegameManager>()->resetLevelProgress(); };
    // Needs a context with a non-null description, since it is dereferenced here.
    p.steps[LevelProgress] = [](const SceneStepContext& c) {
        the<SavegameManager>()->loadLevelProgress(*c.description);
    };
    // Package information is written only in edit mode with an editable package active, so
    // ordinary play leaves it alone.
    p.steps[SavePackageInfo] = [](const SceneStepContext&) {
        if (Singleton<Korrin>::instance()->editMode() && the<PackageManager>()->isEditablePackageActive())
            the<PackageManager>()->saveMetaInfo();
    };
    // Reads the running flag afresh on each call, so a quit made during a load shows at the next
    // query.
    p.quitRequested = [] { return !Korrin::running(); };
    p.resetSaveUser = [] { the<SavegameManager>()->resetUser(); };

    // The editor.
    p.askForNewPackageName = [] {
        // The hook is optional; while none is set, the request does nothing.
        if (editorHooks().askForNewPackageName)
            editorHooks().askForNewPackageName();
    };
}

} // namespace KRN
