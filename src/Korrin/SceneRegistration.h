#pragma once

namespace KRN {

// Fills the scene load's and unload's participant slots (SceneParticipants)
// with the renderer, the resource managers, physics, sound, music, actions,
// game flow and the editor. The application's start-up calls it, and so
// does whatever starts the engine without the application.
void registerSceneParticipants();

} // namespace KRN
