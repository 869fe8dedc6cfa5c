// Placeholder for the session's own source; see SingleplayerSession.h.
#include "Tarnvale/SingleplayerSession.h"

namespace KorrinGames {

SingleplayerSession::ProgressData SingleplayerSession::progressData;

// No characters are registered before the session lands.
KRN::Node* SingleplayerSession::getPlayerNode() { return nullptr; }

} // namespace KorrinGames
