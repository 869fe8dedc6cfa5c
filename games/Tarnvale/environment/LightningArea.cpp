/*
 * Hands out lightning strikes inside a node's bounding box, one bolt per turn. The bolts are built
 * from the template when the scene has loaded; a one-shot task then calls spawn, which starts a
 * strike on the bolt under the cursor and schedules the next turn. setAmount rebuilds the bolt
 * list and resets the cursor together, so that spawn can rely on the two matching.
 */
#include "Tarnvale/environment/LightningArea.h"

#include "Tarnvale/environment/Lightning.h"
#include "components/geometry/Path.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeTemplate.h"
#include "core/Notices.h"
#include "core/TemplateManager.h"
#include "core/tasks/TaskManager.h"

#include <cstdlib>

namespace KorrinGames {

void LightningArea::declareProperties(KRN::ComponentProperties<LightningArea>& p)
{
    p.accessor("amount", &LightningArea::amount, &LightningArea::setAmount, &Def::amount);
    // A plain field, unlike "amount": a new template name takes effect only at the next setAmount.
    p.field("templateName", &LightningArea::m_templateName, &Def::templateName);
    p.field("minAngle", &LightningArea::m_minAngle, &Def::minAngle);
    p.field("maxAngle", &LightningArea::m_maxAngle, &Def::maxAngle);
    p.field("idleDuration", &LightningArea::m_idleDuration, &Def::idleDuration);
}

void LightningArea::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_amount = 0;
        m_templateName = KRN::Symbol();
        m_bolts.clear();
        m_cursor = 0;
        m_task = m_path = KRN::PoolHandle();
        m_reportedTemplate = false;
    } else if (stage == KRN::InitStage::SceneLoaded) {
        // An amount set while the template name was still empty has only been stored, so this call
        // is what builds the bolts.
        setAmount(m_amount);
        KRN::Path* path = owner()->getComponent<KRN::Path>();
        m_path = path ? path->handle : KRN::PoolHandle();
        KRN::TaskManager* tasks = the<KRN::TaskManager>();
        if (!tasks->isValid(m_task))
            m_task = KRN::createTask<&LightningArea::spawn>(this);
        scheduleTurn();
    }
}

void LightningArea::deInit()
{
    if (Singleton<KRN::TaskManager>::exists())
        the<KRN::TaskManager>()->cancel(m_task, true);
    m_task = KRN::PoolHandle();
    m_bolts.clear();
    Super::deInit();
}

void LightningArea::scheduleTurn()
{
    // With a range of 1 to 3, a draw halfway up waits 1 + 2 * 0.5 = 2 seconds.
    const float delay = m_idleDuration.x + (m_idleDuration.y - m_idleDuration.x) * float(std::rand()) / 2147483647.0f;
    the<KRN::TaskManager>()->addTask(delay, m_task, false, false);
}

void LightningArea::setAmount(uint32_t amount)
{
    m_amount = amount;
    if (amount == 0 || m_templateName.empty())
        return;
    // The old bolts go before the template lookup, so an unknown name leaves the list empty.
    for (KRN::PoolHandle bolt : m_bolts)
        KRN::NodeManager::destroy(KRN::Node::get(bolt), false);
    m_bolts.clear();
    m_cursor = 0;
    KRN::NodeTemplate* boltTemplate = the<KRN::TemplateManager>()->getNodeTemplate(m_templateName.c_str());
    if (!boltTemplate) {
        if (!m_reportedTemplate) {
            m_reportedTemplate = true;
            const std::string text = "no node template \"" + std::string(m_templateName.c_str()) + "\": no bolts";
            KRN::Notices::notify(KRN::WarnLevel::Error, text.c_str(), this);
        }
        return;
    }
    for (uint32_t i = 0; i < amount; ++i) {
        KRN::Node* bolt = boltTemplate->createObject(nullptr, KRN::FixedSymbol());
        if (!bolt)
            break; // the node pool is full, which the manager reports
        m_bolts.push_back(bolt->handle);
    }
}

void LightningArea::spawn()
{
    if (m_amount != 0 && m_cursor < m_bolts.size()) {
        KRN::Node* bolt = KRN::Node::get(m_bolts[m_cursor]);
        Lightning* lightning = bolt ? bolt->getComponent<Lightning>() : nullptr;
        if (lightning && !lightning->busy())
            lightning->initPosition(owner()->boundingBox(), m_minAngle, m_maxAngle);
    }
    scheduleTurn();
    // The cursor moves on even past a busy or vanished bolt, so one long strike can't hold up the
    // others. With 10 bolts, 9 wraps to (9 + 1) % 10 = 0; the check avoids a modulo by zero.
    if (!m_bolts.empty())
        m_cursor = (m_cursor + 1) % m_bolts.size();
}

KRN_REGISTER_COMPONENT(LightningArea)

} // namespace KorrinGames
