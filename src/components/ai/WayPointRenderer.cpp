/*
 * Writes a colour for chosen groups into the way points' groupColors, or takes it out again.
 * setVisible does the whole job in one pass over the way points and remembers how many active ones
 * it met. The SceneLoaded stage, the colour setter and the update lead back to it, the update only
 * when there are more way points than that number.
 */
#include "components/ai/WayPointRenderer.h"

#include "components/ai/WayPoint.h"
#include "componentsystem/ComponentManager.h"

namespace KRN {

KRN_REGISTER_COMPONENT(WayPointRenderer)

void WayPointRenderer::declareProperties(ComponentProperties<WayPointRenderer>& p)
{
    // fromDef: visible, the groups and the colour, then visible once more with them.
    p.accessor("visible", &WayPointRenderer::visible, &WayPointRenderer::setVisible, &Def::visible);
    p.field("groups", &WayPointRenderer::groups, &Def::groups);
    p.accessor<PropertyType::Color4f>("color", &WayPointRenderer::color, &WayPointRenderer::setColor, &Def::color);
    p.field("exclusiveGroup", &WayPointRenderer::exclusiveGroup, &Def::exclusiveGroup);
}

void WayPointRenderer::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated)
        registeredCount = 0;
    else if (stage == InitStage::SceneLoaded) {
        ComponentManager::setUpdateDelay(_info.type, UpdateStage::TickLogic, 1.0f);
        setVisible(m_visible);
    }
}

void WayPointRenderer::setVisible(bool on)
{
    m_visible = on;
    // Before SceneLoaded only the flag is stored; init applies it at that stage, when groups and
    // colour have been read.
    if (initStage() < InitStage::SceneLoaded)
        return;
    std::vector<Component*> all;
    ComponentManager::getComponents(all, WayPoint::_info.type);
    registeredCount = 0;
    for (Component* c : all) {
        WayPoint* w = static_cast<WayPoint*>(c);
        if (!w->active())
            continue;
        // Counted before the group tests, so way points of other groups do not look new to update.
        ++registeredCount;
        if (exclusiveGroup && w->groups.size() > 1)
            continue;
        for (Symbol g : groups) {
            if (!w->hasGroup(g))
                continue;
            if (on)
                w->groupColors.emplace(g, m_color);
            else
                w->groupColors.erase(g);
        }
    }
}

void WayPointRenderer::setColor(Color4f c)
{
    m_color = c;
    setVisible(m_visible);
}

void WayPointRenderer::update(UpdateStage::Enum)
{
    if (m_visible && ComponentManager::numComponents(WayPoint::_info.type) > registeredCount)
        setVisible(true);
}

} // namespace KRN
