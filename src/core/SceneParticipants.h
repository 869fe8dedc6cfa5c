#pragma once

#include "base/Symbol.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class TiXmlElement;

namespace KRN {

class SceneManager;
struct SceneDescription;

// The steps of a scene load and of a scene unload. The scene manager runs
// its own steps; the others belong to layers above the kernel (renderer,
// resources, physics, sound, music, actions, game flow), which fill their
// slots in SceneParticipants at start-up. The order in which all of them run
// is loadOrder and unloadOrder and nothing else.
namespace SceneStep {
enum Id {
    // Loading
    BeginLoad,            // scene state, current scene, pool policy
    AttachResourceSource, // renderer: the animation manager reloads through the scene
    ReadStatistics,       // "project.stats.xml"
    ClearFaces,           // renderer
    LoadResources,        // every resource kind, through its slots
    UnloadCameras,        // renderer
    ResetPhysics,         // physics
    ApplyStatistics,      // render masks and saved pool sizes
    RecreatePools,
    Templates,
    Configuration,
    StopIfQuitting,
    UserOptions,
    LoadCameras, // renderer
    SizeNodePool,
    ActivateLanguage, // resources
    ResetProgress,    // game flow: without a save user, what the last level stored goes
    Objects,
    LevelProgress, // game flow: the saved progress
    OrderRoots,
    SceneLoaded,       // init stage 3
    MusicLevelLoaded,  // music
    LevelLoadedEvent,
    SavePackageInfo, // game flow: the package bookkeeping in edit mode

    // Unloading
    BeginUnload,
    UnloadLevelEvent,
    KillActions, // actions
    KillTasks,
    ClearConfiguration,
    ClearTemplates,
    ClearTemporaryReferences,
    DeleteNodes,
    ClearEvents,
    StopSound, // sound
    StopMusic, // music
    ClearNames,

    Count
};

// The name a step is recorded under.
const char* name(Id step);
// The order of a load and of an unload.
const std::vector<Id>& loadOrder();
const std::vector<Id>& unloadOrder();
} // namespace SceneStep

// The kinds of resource element of a resources scene file. Their order is
// the order in which the managers process their requests.
namespace SceneResource {
enum Kind { Shader, Material, Texture, Atlas, Animation, Font, Sound, ForceGrid, Language, Count };

const char* name(Kind kind);
// The kind's folder below a scope's base folder ("" for the base itself).
const char* folder(Kind kind);
// Count for an element name that is no kind.
Kind find(const char* name);
// The order in which a scene save writes the kinds.
const std::vector<Kind>& saveOrder();
} // namespace SceneResource

// What a participant's step sees of the scene being loaded or unloaded.
struct SceneStepContext {
    SceneManager* scene = nullptr;
    // The scene being loaded, or the current one while it unloads (null
    // when there is none).
    const SceneDescription* description = nullptr;
    // The level comes from a user package (outside input).
    bool userData = false;
};

struct SceneParticipants {
    using Step = std::function<void(const SceneStepContext&)>;

    // How one kind of resource element reaches its manager. A kind whose
    // request slot is empty has no manager in this build.
    struct Resource {
        // Makes the element's definition, requests it and records its scope.
        std::function<void(const TiXmlElement*, const char* packageFolder, const char* resourceFolder,
                           const SceneDescription&, FixedSymbol name, FixedSymbol scope)>
            request;
        std::function<void()> process;
        // Before any scope's resources are written.
        std::function<void()> startSave;
        // False when something of the scope could not be written.
        std::function<bool(TiXmlElement* root, FixedSymbol scope)> save;
    };

    // One slot per participant step; the scene manager's own steps have none.
    std::array<Step, SceneStep::Count> steps;
    std::array<Resource, SceneResource::Count> resources;
    // A render mask of the project statistics, with the doubled counts.
    std::function<void(uint64_t mask, uint32_t vertexMax, uint32_t indexMax)> registerRenderMask;
    // The application was told to quit: the load stops.
    std::function<bool()> quitRequested;
    // The scene manager goes away: nothing may reload through it.
    std::function<void(SceneManager*)> detachResourceSource;
    // The editor's side of a scene save: the dialog in which the user names
    // a new package (its errors are notices).
    std::function<void()> askForNewPackageName;
    // Game flow's side of a scene save: the save user's state is reset
    // before anything is written.
    std::function<void()> resetSaveUser;
    // Told the name of every step as it starts (tests and diagnostics).
    std::function<void(const char* step)> observer;
};

// The one set of slots; filled at start-up by the application.
SceneParticipants& sceneParticipants();

} // namespace KRN
