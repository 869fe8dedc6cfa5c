/*
 * Forwards the pools' request for statistics to the scene manager singleton.
 */
#include "componentsystem/ComponentPool.h"

#include "core/SceneManager.h"

namespace KRN {

void ComponentPoolBase::dumpStats() { Singleton<SceneManager>::instance()->dumpStats(); }

} // namespace KRN
