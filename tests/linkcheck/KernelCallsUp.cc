// A kernel source, built apart into a library linked as the kernel's library
// is (cmake/KorrinTests.cmake). Built with KRN_CALL_ACTION it calls an
// operation that the kernel's own header declares and the actions layer
// defines: no include runs upwards, so only the link can refuse it, and it
// must. Without it, it calls the kernel only and must link, so that the
// refusal is the call's and not the build's.
#include "core/NodeUtils.h"

namespace KRN {

void linkCheckKernelCall(Node* node)
{
#ifdef KRN_CALL_ACTION
    NodeUtils::setPropertyDef(nullptr, node, nullptr, nullptr, "");
#else
    NodeUtils::setNodePivot(node, V2f(0.0f, 0.0f), false);
#endif
}

} // namespace KRN
