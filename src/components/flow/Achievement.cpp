/*
 * Forwards unlock, query and clear requests for one id to the store client. No unlocked state is
 * kept here: each query asks the client again, so derived components need no bookkeeping of their
 * own.
 */
#include "components/flow/Achievement.h"

#include "networking/SteamClient.h"

namespace KRN {

void Achievement::declareProperties(ComponentProperties<Achievement>& p)
{
    p.field("id", &Achievement::m_id, &Def::id);
    p.callback("clear", &Achievement::clear).unsaved();
    p.callback("achieve", &Achievement::setAchieved).unsaved();
}

void Achievement::onEvent(void*) {}

void Achievement::update(UpdateStage::Enum) {}

void Achievement::setAchieved()
{
    if (!m_id.empty())
        the<SteamClient>()->setAchieved(m_id);
}

bool Achievement::achieved() const { return !m_id.empty() && the<SteamClient>()->achieved(m_id); }

void Achievement::clear() { the<SteamClient>()->clearAchievement(m_id); }

KRN_REGISTER_COMPONENT(Achievement)

} // namespace KRN
