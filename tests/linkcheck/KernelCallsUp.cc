// A kernel source, built apart into a library linked as the kernel's library
// is (cmake/KorrinTests.cmake). Built with KRN_CALL_ACTION it calls a
// function the actions layer declares and defines; the include runs upwards
// on purpose (this folder is exempt from the include check), so only the
// link can refuse the call, and it must. Without it, it calls the kernel only
// and must link, so that the refusal is the call's and not the build's.
#include "core/NodeUtils.h"
#ifdef KRN_CALL_ACTION
#include "actions/RendererActions.h"
#endif

namespace KRN {

void linkCheckKernelCall([[maybe_unused]] Node* node)
{
#ifdef KRN_CALL_ACTION
    (void)Actions::resolveRenderer(PoolHandle());
#else
    NodeUtils::setNodePivot(node, V2f(0.0f, 0.0f), false);
#endif
}

} // namespace KRN
