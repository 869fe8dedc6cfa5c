#include "core/gameManagement/GameStateManager.h"

#include "input/InputEvents.h"

namespace KRN {

// A static signal must not keep a binding to a destroyed receiver.
GameStateManager::~GameStateManager() { InputEvents::OnQuit.disconnect(this); }

void GameStateManager::init() { InputEvents::OnQuit.connectMethod<GameStateManager, &GameStateManager::onQuit>(this); }

void GameStateManager::loadGameStates() {}

void GameStateManager::changeState(State*) {}

void GameStateManager::update() {}

void GameStateManager::onQuit() {}

void GameStateManager::shutdown() {}

} // namespace KRN
