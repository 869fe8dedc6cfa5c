#include "components/spatial/Sizer.h"

namespace KRN {

KRN_REGISTER_COMPONENT(Sizer)

} // namespace KRN
