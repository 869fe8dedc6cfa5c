#include "input/InputManager.h"

#include "platform/EventSource.h"

namespace KRN {

InputManager::~InputManager() { delete m_eventSource; }

void InputManager::init()
{
    if (!m_eventSource)
        m_eventSource = new Internal::EventSource;
    m_eventSource->init();
}

void InputManager::update(double)
{
    if (m_eventSource)
        m_eventSource->update();
}

void InputManager::shutdown()
{
    if (!m_eventSource)
        return;
    m_eventSource->shutdown();
    delete m_eventSource;
    m_eventSource = nullptr;
}

void InputManager::checkGamepads() {}

} // namespace KRN
