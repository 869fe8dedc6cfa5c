#include "components/ai/HealthBase.h"

namespace KRN {

KRN_REGISTER_COMPONENT(HealthBase)

} // namespace KRN
