#include "components/logic/Prioritizer.h"

namespace KRN {

KRN_REGISTER_COMPONENT(Prioritizer)

} // namespace KRN
