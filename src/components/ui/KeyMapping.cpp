/*
 * Keeps the mapping manager's entries in line with this component's properties. Each property
 * setter goes through change(), which removes the mapping under the old values, stores the new one
 * and registers again. Event registrations are kept apart from that cycle: they pile up in
 * m_eventsMapped and are dropped in deInit.
 */
#include "components/ui/KeyMapping.h"

#include "core/Node.h"
#include "input/MappingManager.h"

#include <algorithm>

namespace KRN {

KRN_REGISTER_COMPONENT(KeyMapping)

namespace {
constexpr int32_t JoyButtonEnum = 73;
constexpr int32_t JoyAxisEnum = 74;
constexpr int32_t MouseButtonEnum = 75;
constexpr int32_t KeysEnum = 76;
} // namespace

void KeyMapping::declareProperties(ComponentProperties<KeyMapping>& p)
{
    p.accessor<MouseButtonEnum>("mouseButton", &KeyMapping::mouseButton, &KeyMapping::setMouseButton,
                                &Def::mouseButton);
    p.accessor<JoyButtonEnum>("joyButton", &KeyMapping::joyButton, &KeyMapping::setJoyButton, &Def::joyButton);
    p.accessor<JoyAxisEnum>("joyAxis", &KeyMapping::joyAxis, &KeyMapping::setJoyAxis, &Def::joyAxis);
    p.accessor<KeysEnum>("key", &KeyMapping::key, &KeyMapping::setKey, &Def::key);
    p.accessor<PropertyType::Symbol>("event", &KeyMapping::event, &KeyMapping::setEvent, &Def::event);
    p.accessor<PropertyType::Symbol>("path", &KeyMapping::path, &KeyMapping::setPath, &Def::path);
    p.accessor<PropertyType::Symbol>("mapping", &KeyMapping::mapping, &KeyMapping::setMapping, &Def::mapping);
    p.field("inputID", &KeyMapping::inputID, &Def::inputID);
}

void KeyMapping::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Created)
        updateMapping();
}

void KeyMapping::deInit()
{
    removeMapping();
    // Unmaps the recorded pairs and not the current event, since the name may have changed: after
    // setEvent from "jump" to "fire", both are still registered.
    if (Singleton<MappingManager>::exists() && owner())
        for (const auto& [event, player] : m_eventsMapped)
            Singleton<MappingManager>::instance()->unmapEvent(event.c_str(), player, owner());
    m_eventsMapped.clear();
    Component::deInit();
}

void KeyMapping::setActive(bool active)
{
    Component::setActive(active);
    if (active)
        updateMapping();
    else
        removeMapping();
}

void KeyMapping::updateMapping()
{
    // Setters called before stage Created only store their value; init then registers the complete
    // declaration once that stage is reached.
    if (initStage() < InitStage::Created)
        return;
    MappingManager* mappings = Singleton<MappingManager>::instance();
    mappings->addMapping(m_mapping.c_str(), inputID, m_joyButton, m_joyAxis, m_key, m_mouseButton);
    if (!m_event.empty()) {
        mappings->mapEvent(m_event.c_str(), inputID, owner());
        const std::pair<Symbol, int32_t> made(m_event, inputID);
        // updateMapping runs again on each change and activation, so a pair is recorded once and
        // unmapped once.
        if (std::find(m_eventsMapped.begin(), m_eventsMapped.end(), made) == m_eventsMapped.end())
            m_eventsMapped.push_back(made);
    }
    if (!m_path.empty())
        mappings->mapProperty(m_mapping.c_str(), inputID, owner(), m_path.c_str());
}

void KeyMapping::removeMapping()
{
    // During teardown the manager may no longer exist, and then there is nothing to remove.
    if (initStage() < InitStage::Created || !Singleton<MappingManager>::exists())
        return;
    Singleton<MappingManager>::instance()->removeMapping(m_mapping.c_str(), inputID);
}

} // namespace KRN
