#include "components/spatial/Terrain.h"

namespace KRN {

KRN_REGISTER_COMPONENT(Terrain)

} // namespace KRN
