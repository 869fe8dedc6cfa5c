/*
 * Walks a node's subtree into a list of renderer handles and applies visibility and saved alpha
 * through it. Each operation resolves the handles again through renderers(), so the pointers are
 * meant for immediate use and not for keeping. The list is a snapshot: renderers added later are
 * missed until collectRenderers runs again, which the soup event triggers.
 */
#include "components/rendering/Show.h"

#include "components/rendering/RenderBase2D.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"

#include <string>

namespace KRN {

KRN_REGISTER_COMPONENT(Show)

void Show::declareProperties(ComponentProperties<Show>& p)
{
    p.accessor<PropertyType::SymbolArray>("excludePaths", &Show::excludePaths, &Show::setExcludePaths,
                                          &Def::excludePaths);
    p.callback("show", &Show::show);
    p.callback("hide", &Show::hide);
}

void Show::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_excludePaths.clear();
        m_exclusions.clear();
        m_renderers.clear();
        m_visible = true;
        m_listening = false;
        // Static geometry below bakes into a soup on this node, not a shared one.
        if (Node* node = owner())
            node->setDynamic(true);
    } else if (stage == InitStage::Created) {
        collectRenderers();
        Node* node = owner();
        // The flag keeps a repeated Created stage from connecting the handler twice; Allocated
        // clears it for a reused slot.
        if (node && !m_listening) {
            EventManager* events = Singleton<EventManager>::instance();
            if (Event* e = events->getEvent(node, "soupConfigured")) {
                e->connectMethod<Show, &Show::onSoupConfigured>(this);
                events->addSubscriber(this, e);
                m_listening = true;
            }
        }
    }
}

void Show::collectRenderers()
{
    m_exclusions.clear();
    m_renderers.clear();
    Node* node = owner();
    if (!node)
        return;
    // Paths become full names because visit compares full names exactly: on a node "level.door"
    // the path "glow" excludes "level.door.glow". Changed paths take effect at the next
    // collection.
    for (Symbol path : m_excludePaths) {
        // At most 264 characters, as the node names it compares with.
        std::string full = std::string(node->fullName().c_str()) + "." + path.c_str();
        if (full.size() > 264)
            full.resize(264);
        m_exclusions.insert(Symbolize(full.c_str()));
    }
    visit(node);
}

void Show::visit(Node* node)
{
    // Returning here leaves out the node's own renderers and everything below it, so one entry
    // excludes a whole branch.
    if (m_exclusions.count(node->fullName())) {
        node->setDynamic(true);
        return;
    }
    std::vector<Component*> own;
    node->getComponents(&own, RenderBase2D::_info.type, true, false, true);
    for (Component* c : own)
        m_renderers.push_back(c->handle);
    const std::vector<Node*> children = node->children();
    for (Node* child : children)
        visit(child);
}

std::vector<RenderBase2D*> Show::renderers() const
{
    std::vector<RenderBase2D*> out;
    out.reserve(m_renderers.size());
    for (PoolHandle handle : m_renderers)
        if (RenderBase2D* renderer = resolveComponent<RenderBase2D>(handle))
            out.push_back(renderer);
    return out;
}

// The state is stored even when the list is empty, so a later onSoupConfigured can apply it.
// Hiding leaves the live alpha alone; showing resets it, so a renderer saved at 0.5 and faded to
// 0.1 comes back at 0.5.
void Show::setVisible(bool visible)
{
    m_visible = visible;
    for (RenderBase2D* renderer : renderers()) {
        renderer->setActive(visible);
        renderer->setVisible(visible);
        if (visible)
            renderer->setAlpha(renderer->savedBlendColor().a);
    }
}

void Show::resetAlpha()
{
    for (RenderBase2D* renderer : renderers())
        renderer->setAlpha(renderer->savedBlendColor().a);
}

// The two clocks can drift apart, so a start time must be compared with a later time read with the
// same flag.
float Show::now(bool realtime)
{
    const GameClock* app = the<GameClock>();
    return float(realtime ? app->realTime() : app->currentTime());
}

void Show::onSoupConfigured(void*)
{
    // Collecting only rebuilds the list. The stored state must be applied afterwards, or renderers
    // new to the list would stay visible under a hidden Show.
    collectRenderers();
    setVisible(m_visible);
}

} // namespace KRN
