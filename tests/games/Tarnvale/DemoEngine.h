#pragma once

#include "Tarnvale/DefaultGame.h"
#include "Korrin/SceneRegistration.h"
#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "components/box2d/Box2dManager.h"
#include "componentsystem/ComponentManager.h"
#include "base/Initializer.h"
#include "core/PropertyManager.h"
#include "core/PropertyReference.h"
#include "base/Symbols.h"
#include "gameflow/PackageManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/RenderManager.h"
#include "platform/window/RenderContext.h"

#include <cstdlib>

namespace KRN::Test {

// The engine parts a level load of the game needs, drawing to the headless
// 64 x 64 test window. The task pool has room for a level of many yards.
inline RenderManager* startDemoEngine(KorrinGames::DefaultGame& game)
{
    game.preInit();
    // The engine's and the game's names, as start-up makes them: the level
    // kinds choose the level states by them.
    Symbols::createSymbolDatabase();
    game.init();
    PropertyManager::initTypes();
    Initializer::Initialize();
    registerSceneParticipants();
    ComponentManager::init();
    game.initStructs();
    Box2dManager::init();
    Singleton<PropertyReferenceManager>::instance()->init();
    Singleton<TaskManager>::instance()->init(1024);
    RenderContext* window = Singleton<RenderContext>::instance();
    window->setHeadless(true);
    window->setWindowSize(V2u(64, 64));
    RenderManager* manager = Singleton<RenderManager>::instance();
    manager->init();
    SoundManager::setOutput(Mixer::OutputKind::Offline);
    Singleton<SoundManager>::instance()->init();
    Singleton<MusicManager>::instance()->init();
    return manager;
}

// The game starts into its title screen; the workshop's cases start in the
// workshop level itself. Call it once the master package is active.
inline void startAtTheWorkshop()
{
    // The level's pieces draw random numbers from the level's start on:
    // each case starts from the same draws, whatever ran before it.
    std::srand(1);
    if (Package* master = Singleton<PackageManager>::instance()->activePackage()) {
        master->startKind = FixedSymbolize("Singleplayer");
        master->startLevel = FixedSymbolize("workshop");
    }
}

} // namespace KRN::Test
