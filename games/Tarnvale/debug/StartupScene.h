#pragma once

namespace KorrinGames {

// What the game shows until levels load: the configuration, resources and
// objects of the global and project scopes, read the way a level load reads
// them, with the cameras of that configuration. The level loader takes this
// over once there is a level catalogue to start from.
class StartupScene {
public:
    static void load();
};

} // namespace KorrinGames
