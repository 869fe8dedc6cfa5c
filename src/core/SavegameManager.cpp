#include "core/SavegameManager.h"

#include "platform/System.h"

namespace KRN {

void SavegameManager::init() { m_user = System::username(); }

} // namespace KRN
