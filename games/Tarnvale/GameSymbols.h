#pragma once

#include "base/Symbol.h"

// The game's fixed names: names of bird and creature states, animations and
// events, of component classes and of level kinds. Each global bears the
// name of its text; all are empty until createGameSymbolDatabase runs.
namespace Symbols {

extern KRN::FixedSymbol activeFlight;
extern KRN::FixedSymbol bath;
extern KRN::FixedSymbol bigFishGrabbing;
extern KRN::FixedSymbol biting;
extern KRN::FixedSymbol buildupDash;
extern KRN::FixedSymbol buildupFlap;
extern KRN::FixedSymbol buildupJump;
extern KRN::FixedSymbol burn;
extern KRN::FixedSymbol burning;
extern KRN::FixedSymbol Campaign;
extern KRN::FixedSymbol Challenge;
extern KRN::FixedSymbol Chase;
extern KRN::FixedSymbol Credits;
extern KRN::FixedSymbol dash;
extern KRN::FixedSymbol dashFinished;
extern KRN::FixedSymbol doTheFlap;
extern KRN::FixedSymbol duck;
extern KRN::FixedSymbol eating;
extern KRN::FixedSymbol fall;
extern KRN::FixedSymbol finishFlap;
extern KRN::FixedSymbol flee;
extern KRN::FixedSymbol flutter;
extern KRN::FixedSymbol fly;
extern KRN::FixedSymbol grab;
extern KRN::FixedSymbol grabAnchor;
extern KRN::FixedSymbol grabbed;
extern KRN::FixedSymbol grabbedAnchor;
extern KRN::FixedSymbol Grabber;
extern KRN::FixedSymbol headButt;
extern KRN::FixedSymbol hunting;
extern KRN::FixedSymbol Hunt;
extern KRN::FixedSymbol idleAir;
extern KRN::FixedSymbol idleGround;
extern KRN::FixedSymbol inAir;
extern KRN::FixedSymbol intensity;
extern KRN::FixedSymbol jump;
extern KRN::FixedSymbol King;
extern KRN::FixedSymbol land;
extern KRN::FixedSymbol lie;
extern KRN::FixedSymbol liedown;
extern KRN::FixedSymbol magnet;
extern KRN::FixedSymbol Micro;
extern KRN::FixedSymbol nosedive;
extern KRN::FixedSymbol Petrify;
extern KRN::FixedSymbol TrailChallenge;
extern KRN::FixedSymbol Race;
extern KRN::FixedSymbol run;
extern KRN::FixedSymbol runjump;
extern KRN::FixedSymbol player;
extern KRN::FixedSymbol Singleplayer;
extern KRN::FixedSymbol singlescreen;
extern KRN::FixedSymbol sit;
extern KRN::FixedSymbol skydive;
extern KRN::FixedSymbol skygrab;
extern KRN::FixedSymbol springLocked;
extern KRN::FixedSymbol standup;
extern KRN::FixedSymbol swim;
extern KRN::FixedSymbol swimDragging;
extern KRN::FixedSymbol tease;
extern KRN::FixedSymbol Tutorial;
extern KRN::FixedSymbol underWater;
extern KRN::FixedSymbol walk;
extern KRN::FixedSymbol watergrab;
extern KRN::FixedSymbol waterDamage;
extern KRN::FixedSymbol windFlight;
extern KRN::FixedSymbol alive;

// Interns the names above as fixed names (they live until shut-down).
void createGameSymbolDatabase();

} // namespace Symbols
