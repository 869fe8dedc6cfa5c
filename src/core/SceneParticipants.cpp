#include "core/SceneParticipants.h"

#include <cstring>
#include <iterator>

namespace KRN {

namespace SceneStep {

namespace {
// In the order of the enum.
const char* const Names[] = {
    "BeginLoad",        "AttachResourceSource", "ReadStatistics",   "ClearFaces",         "LoadResources",
    "UnloadCameras",    "ResetPhysics",         "ApplyStatistics",  "RecreatePools",      "Templates",
    "Configuration",    "StopIfQuitting",       "UserOptions",      "LoadCameras",        "SizeNodePool",
    "ActivateLanguage", "ResetProgress",        "Objects",          "LevelProgress",      "OrderRoots",
    "SceneLoaded",
    "MusicLevelLoaded", "LevelLoadedEvent",     "SavePackageInfo",  "BeginUnload",        "UnloadLevelEvent",
    "KillActions",      "KillTasks",            "ClearConfiguration", "ClearTemplates",   "ClearTemporaryReferences",
    "DeleteNodes",      "ClearEvents",          "StopSound",        "StopMusic",          "ClearNames",
};
static_assert(std::size(Names) == Count, "one name per step");
} // namespace

const char* name(Id step) { return step >= 0 && step < Count ? Names[step] : ""; }

// Resources of every scope before physics and pools, templates before
// configuration, cameras after the user options, nodes after the pools are
// sized, the stored objects reset before the level's containers register,
// the saved progress over the level's own nodes, init stage 3, then
// music and "levelLoaded". The load stops at either quit check.
const std::vector<Id>& loadOrder()
{
    static const std::vector<Id> order = {
        BeginLoad,
        AttachResourceSource,
        ReadStatistics,
        ClearFaces,
        LoadResources,
        UnloadCameras,
        ResetPhysics,
        ApplyStatistics,
        RecreatePools,
        Templates,
        Configuration,
        StopIfQuitting,
        UserOptions,
        LoadCameras,
        StopIfQuitting,
        SizeNodePool,
        ActivateLanguage,
        ResetProgress,
        Objects,
        LevelProgress,
        OrderRoots,
        SceneLoaded,
        MusicLevelLoaded,
        LevelLoadedEvent,
        SavePackageInfo,
    };
    return order;
}

// "unloadLevel" while everything still exists; actions and tasks before the
// nodes they refer to; the names last, since everything above may hold some.
const std::vector<Id>& unloadOrder()
{
    static const std::vector<Id> order = {
        BeginUnload,
        UnloadLevelEvent,
        KillActions,
        KillTasks,
        ClearConfiguration,
        ClearTemplates,
        ClearTemporaryReferences,
        DeleteNodes,
        ClearEvents,
        StopSound,
        StopMusic,
        ClearNames,
    };
    return order;
}

} // namespace SceneStep

namespace SceneResource {

namespace {
struct KindInfo {
    const char* name;
    const char* folder;
};
const KindInfo Kinds[] = {
    {"shader", "shaders/"},
    {"material", ""},
    {"texture", "textures/"},
    {"atlas", "atlases/"},
    {"animation", "animations/"},
    {"font", "fonts/"},
    {"sound", "sounds/"},
    {"forcegrid", ""},
    {"language", ""},
};
static_assert(std::size(Kinds) == Count, "one entry per kind");
} // namespace

const char* name(Kind kind) { return kind >= 0 && kind < Count ? Kinds[kind].name : ""; }

const char* folder(Kind kind) { return kind >= 0 && kind < Count ? Kinds[kind].folder : ""; }

Kind find(const char* name)
{
    for (int k = 0; name && k < Count; ++k)
        if (std::strcmp(Kinds[k].name, name) == 0)
            return Kind(k);
    return Count;
}

const std::vector<Kind>& saveOrder()
{
    static const std::vector<Kind> order = {Font, Material, Shader, Sound, Texture, Atlas, Animation, ForceGrid, Language};
    return order;
}

} // namespace SceneResource

SceneParticipants& sceneParticipants()
{
    // Never destroyed, so a scene manager that goes late still finds its slots.
    static SceneParticipants* participants = new SceneParticipants;
    return *participants;
}

} // namespace KRN
