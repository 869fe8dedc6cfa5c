#include "networking/SteamClient.h"

#include "platform/Logger.h"

namespace KRN {

void SteamClient::init()
{
    KRN_LOGN("initing steam... ");
    m_initialised = false; // no store client on this platform
    KRN_LOG("done: %s", m_initialised ? "success" : "failed");
}

void SteamClient::update()
{
    if (!m_initialised)
        return;
}

void SteamClient::shutdown() { m_initialised = false; }

std::string SteamClient::userName() const { return {}; }

} // namespace KRN
