#include "graphics/Resource.h"

namespace KRN {

Resource::~Resource() = default;

} // namespace KRN
