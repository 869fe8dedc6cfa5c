#include "Tarnvale/gameplay/Shard.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(Shard)

} // namespace KorrinGames
