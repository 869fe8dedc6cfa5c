/*
 * Turns a trigger's repeated stay reports into one reunion per node. init and setTrigger both lead
 * to listenToTrigger, which subscribes onStay; onStay checks the node, records it, adjusts the
 * filters and sends the events. Two records stand side by side: m_foundObjects holds symbols that
 * can be saved, m_found holds the handles that answer isFound. rebuildFound turns the first into
 * the second, so it has to wait until the level's nodes exist.
 */
#include "Tarnvale/gameplay/Seeker.h"

#include "Tarnvale/gameplay/LostObject.h"
#include "components/flow/UniqueObject.h"
#include "components/logic/NodeFilter.h"
#include "components/logic/Trigger.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Notices.h"
#include "gameflow/SavegameManager.h"
#include "gameflow/UniqueObjectInfo.h"
#include "gameflow/UniqueObjectManager.h"
#include "platform/os/Logger.h"

#include <string>

namespace KorrinGames {

void Seeker::declareProperties(KRN::ComponentProperties<Seeker>& p)
{
    p.accessor("trigger", &Seeker::trigger, &Seeker::setTrigger, &Def::trigger);
    p.field("foundObjects", &Seeker::m_foundObjects, &Def::foundObjects);
    p.field("excludeFromNodefilter", &Seeker::m_excludeFromNodefilter, &Def::excludeFromNodefilter);
}

void Seeker::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_found.clear();
        m_loaded = m_noticed = false;
        return;
    }
    if (stage != KRN::InitStage::SceneLoaded || !owner())
        return;
    m_loaded = true;
    listenToTrigger();
    // In edit mode (no save user) what the list names is taken again.
    if (Singleton<KRN::SavegameManager>::exists() && !the<KRN::SavegameManager>()->user().empty())
        rebuildFound();
}

void Seeker::setTrigger(KRN::Symbol name)
{
    m_trigger = name;
    // Before SceneLoaded the name is just stored; init does the listening then, with whatever name
    // was set last.
    if (m_loaded)
        listenToTrigger();
}

// Looks the trigger up by name on the owner's own node. m_noticed keeps the warning to one until
// the next Allocated, however often the name changes.
void Seeker::listenToTrigger()
{
    KRN::Node* node = owner();
    auto* trigger = node ? node->getComponent<KRN::Trigger>(m_trigger) : nullptr;
    if (!trigger) {
        if (m_noticed)
            return;
        m_noticed = true;
        const std::string text = std::string("has no Trigger named '") + m_trigger.c_str() + "': it takes nothing back";
        KRN::Notices::notify(KRN::WarnLevel::Warning, text.c_str(), this);
        return;
    }
    trigger->setSendStayEvent(true);
    KRN::EventManager* events = the<KRN::EventManager>();
    KRN::Event* stay = events->getEvent(node, trigger->stayEventName().c_str());
    stay->connectMethod<Seeker, &Seeker::onStay>(this);
    // Taken out before it is put in, so that listening again to the same trigger does not leave a
    // second subscription.
    events->removeSubscriber(this, stay);
    events->addSubscriber(this, stay);
}

void Seeker::rebuildFound()
{
    for (KRN::Symbol entry : m_foundObjects) {
        const std::string text = entry.c_str();
        const size_t first = text.find('*');
        const size_t second = first == std::string::npos ? std::string::npos : text.find('*', first + 1);
        const size_t levelLength = first == std::string::npos ? text.size() : first;
        // For "cave*rocks/egg*egg" the stars are at 4 and 14, so the level has 4 characters and
        // the path 14 - 4 - 1 = 9. Without a second star the path runs to the end of the text;
        // without any star the whole entry is the level and the path length is 0.
        const size_t pathLength =
            first == std::string::npos ? 0 : (second == std::string::npos ? text.size() : second) - first - 1;
        if (levelLength > MaxPartLength || pathLength > MaxPartLength) {
            KRN_LOG("Seeker '%s': a found object's level or path is longer than %d characters; refused",
                    owner()->fullName().c_str(), int(MaxPartLength));
            continue;
        }
        const KRN::FixedSymbol level = KRN::UniqueObjectInfo::getLevel(entry);
        const KRN::FixedSymbol path = KRN::UniqueObjectInfo::getPath(entry);
        // An entry whose node is not found here adds no handle but stays in the list.
        if (KRN::Node* found = the<KRN::UniqueObjectManager>()->find(level, path))
            m_found.insert(found->handle);
    }
}

bool Seeker::isFound(const KRN::Node* node) const
{
    return node && m_found.count(node->handle) && KRN::NodeManager::getNode(node->handle) == node;
}

// Stay reports go on while the node is inside, so the isFound test is what makes the rest run
// once. The handle enters the set before the events go out, so a report that comes in during them
// is turned away.
void Seeker::onStay(void* payload)
{
    auto* node = static_cast<KRN::Node*>(payload);
    const auto* lost = node ? node->getComponent<LostObject>() : nullptr;
    if (!lost || !lost->readyToReturn() || isFound(node))
        return;
    // Handles of gone nodes go with the next find.
    for (auto it = m_found.begin(); it != m_found.end();)
        it = KRN::NodeManager::getNode(*it) ? std::next(it) : m_found.erase(it);
    m_found.insert(node->handle);
    // A node without a UniqueObject has no symbol to list: it counts as found through its handle
    // alone.
    if (const auto* unique = node->getComponent<KRN::UniqueObject>())
        m_foundObjects.push_back(unique->info().getSymbol());
    KRN::Node* self = owner();
    if (!m_excludeFromNodefilter.empty()) {
        if (auto* own = self->getComponent<KRN::NodeFilter>(m_excludeFromNodefilter)) {
            // An excluding filter leaves out the nodes it lists, so the name joins that list; any
            // other filter takes it in its separate exclude list. The found node's name goes in
            // here, this node's name into the other filter below.
            if (own->exclude())
                own->addToNodes(node->fullName());
            else
                own->addToExcludeNodes(node->fullName());
        }
        if (auto* theirs = node->getComponent<KRN::NodeFilter>(m_excludeFromNodefilter)) {
            if (theirs->exclude())
                theirs->addToNodes(self->fullName());
            else
                theirs->addToExcludeNodes(self->fullName());
        }
    }
    KRN::EventManager* events = the<KRN::EventManager>();
    events->emitNodeEvent(self, "reunited", this);
    events->emitNodeEvent(node, "reunited", this);
}

KRN_REGISTER_COMPONENT(Seeker)

} // namespace KorrinGames
