#include "components/logic/NodeFilter.h"

namespace KRN {

KRN_REGISTER_COMPONENT(NodeFilter)

} // namespace KRN
