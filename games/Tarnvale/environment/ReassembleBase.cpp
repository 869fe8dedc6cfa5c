/*
 * Watches a list of named parts and reports once when all of them are assembled. setParts() turns
 * the names into component handles from SceneLoaded on, and update() counts the assembled flags
 * that the parts set themselves. The reassembled flag ends the counting for good.
 */
#include "Tarnvale/environment/ReassembleBase.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/environment/ReassemblePart.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "core/PropertyTypes.h"
#include "gameflow/UniqueObjectManager.h"

#include <string>

using namespace KRN;

namespace KorrinGames {

void ReassembleBase::declareProperties(ComponentProperties<ReassembleBase>& p)
{
    p.accessor<PropertyType::FixedSymbolArray>("parts", &ReassembleBase::parts, &ReassembleBase::setParts,
                                               &Def::parts);
    p.field("reassembled", &ReassembleBase::reassembled, &Def::reassembled);
    p.callback("store", &ReassembleBase::storeRelativePositions).unsaved();
    // About every 0.03 s of ticks, the updates spread over the ticks.
    p.setUpdateDelay(UpdateStage::TickLogic, 0.03f);
}

void ReassembleBase::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_partsResolved = false;
        m_assembledCount = 0;
        m_partComponents.clear();
        if (Node* node = owner())
            node->addTags(GameTags::statue, false);
    } else if (stage == InitStage::SceneLoaded) {
        // Names set before this stage were only stored, so the lookup is made up for here.
        setParts(m_parts);
    }
}

void ReassembleBase::setParts(const std::vector<FixedSymbol>& names)
{
    // init() and storeRelativePositions() pass m_parts itself to force a new lookup; there is
    // nothing to copy then.
    if (&names != &m_parts)
        m_parts = names;
    if (initStage() < InitStage::SceneLoaded)
        return;
    m_partComponents.clear();
    m_partsResolved = true;
    for (FixedSymbol name : m_parts) {
        Node* node = the<UniqueObjectManager>()->find(Symbol(), name);
        if (!node) {
            // One name without a node keeps update() from counting at all until setParts() runs
            // again with every node present.
            m_partsResolved = false;
            continue;
        }
        if (ReassemblePart* part = node->getComponent<ReassemblePart>())
            m_partComponents.push_back(part->handle);
        else
            Notices::notify(WarnLevel::Warning,
                            ("part " + std::string(name.c_str()) + " has no ReassemblePart; it never counts").c_str(),
                            this);
    }
}

std::vector<ReassemblePart*> ReassembleBase::partComponents() const
{
    std::vector<ReassemblePart*> out;
    for (PoolHandle handle : m_partComponents)
        if (ReassemblePart* part = resolveComponent<ReassemblePart>(handle))
            out.push_back(part);
    return out;
}

void ReassembleBase::storeRelativePositions()
{
    setParts(m_parts);
    for (ReassemblePart* part : partComponents())
        part->storeRelativePosition();
}

void ReassembleBase::update(UpdateStage::Enum)
{
    if (!m_partsResolved || reassembled)
        return;
    m_assembledCount = 0;
    for (const ReassemblePart* part : partComponents())
        m_assembledCount += part->assembled ? 1u : 0u;
    // Compared with the names, not with the handles found: of three names with one part gone, 2 >=
    // 3 stays false. An empty list gives 0 >= 0 and completes at the first update. The flag is set
    // before the event, so listeners already see it.
    reassembled = m_assembledCount >= m_parts.size();
    if (reassembled)
        the<EventManager>()->emitNodeEvent(owner(), "assembled", this);
}

KRN_REGISTER_COMPONENT(ReassembleBase)

} // namespace KorrinGames
