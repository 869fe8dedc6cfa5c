/*
 * Reads two unsigned properties from the root of the node's tree and shows them as one text.
 * init() resolves both references at SceneLoaded and keeps either both or neither. update() then
 * passes the text of countText() to show() as long as both references hold.
 */
#include "Tarnvale/hud/ShowSliverCount.h"

#include "core/Node.h"
#include "core/Notices.h"

#include <cstdio>

namespace KRN {

KRN_REGISTER_COMPONENT(ShowSliverCount)

void ShowSliverCount::init(void* data, InitStage::Enum stage)
{
    ShowValue::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_stored.clear();
        m_capacity.clear();
    } else if (stage == InitStage::SceneLoaded) {
        // "root" names the root of the display's own tree.
        Node* node = owner();
        // The second path is tried only if the first resolves.
        const bool found =
            m_stored.resolve(node, Symbolize("root:SliverContainer/numStoredObjects"), PropertyType::U32, true) ==
                HeldReference::Outcome::Resolved &&
            m_capacity.resolve(node, Symbolize("root:SliverContainer/capacity"), PropertyType::U32, true) ==
                HeldReference::Outcome::Resolved;
        if (!found) {
            // Drops a stored count that resolved without its capacity.
            m_stored.clear();
            m_capacity.clear();
            Notices::notify(WarnLevel::Warning, "no SliverContainer on the root node of its tree; it shows nothing",
                            this);
        }
    }
}

void ShowSliverCount::deInit()
{
    m_stored.clear();
    m_capacity.clear();
    ShowValue::deInit();
}

std::string ShowSliverCount::countText() const
{
    const PropertyReference* stored = m_stored.get();
    const PropertyReference* capacity = m_capacity.get();
    if (!stored || !capacity)
        return std::string();
    uint32_t count = 0;
    uint32_t most = 0;
    stored->property->getValue(stored->object, &count);
    capacity->property->getValue(capacity->object, &most);
    char text[256];
    // Two 32-bit numbers and a slash fit the buffer easily; 3 stored of 8 gives "3/8".
    std::snprintf(text, sizeof text, "%d/%d", int32_t(count), int32_t(most));
    return text;
}

void ShowSliverCount::update(UpdateStage::Enum)
{
    // Tested here as well, so that a missing reference skips show() instead of passing it an empty
    // text.
    if (m_stored.get() && m_capacity.get())
        show(countText());
}

} // namespace KRN
