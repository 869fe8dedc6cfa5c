#pragma once

#include "core/gameManagement/LevelState.h"

namespace KorrinGames {

// A plain level state whose game cameras keep their views inside the level:
// once the scene has loaded, each camera but the editor's free one takes its
// "worldFrame" (the area the level is made for, which its force and
// collision grids span too) as the box its tracking stays in.
class FramedLevel : public KRN::LevelState {
public:
    using KRN::LevelState::LevelState;

    // The menus of the level come with it (a stopgap until the game's level states).
    void onEnter() override;
    void onExit() override;

    // Sets the constraint box of every game camera to its world frame. A
    // frame without a positive, finite width and height (level data) is
    // refused with a log line and leaves that camera unbounded.
    static void keepCamerasInTheirWorldFrames();
};

} // namespace KorrinGames
