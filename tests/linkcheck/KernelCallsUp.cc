// A program linked like the kernel: the kernel's library and those below it.
// Built with KRN_CALL_ACTION it calls into the actions layer, which must fail
// to link; without it, it calls the kernel only and must link, so the check
// does not pass for a reason of its own.
#include "core/NodeServices.h"
#ifdef KRN_CALL_ACTION
#include "actions/RendererActions.h"
#endif

int main()
{
#ifdef KRN_CALL_ACTION
    return KRN::Actions::resolveRenderer(KRN::PoolHandle()) != nullptr;
#else
    return int(KRN::NodeServices::typeOf("RenderBase2D") == 0);
#endif
}
