/*
 * Turns a full name, a given node or the player into a stored handle, and resolves that handle
 * anew at each node() call, so a caller must allow for null.
 */
#include "Tarnvale/behaviours/GivenNode.h"

#include "Tarnvale/SingleplayerSession.h"
#include "core/Node.h"
#include "core/NodeManager.h"

namespace KorrinGames {

KRN::Node* GivenNode::node() const { return KRN::NodeManager::getNode(m_node); }

void GivenNode::setName(KRN::Symbol name, bool lookUp)
{
    m_name = name;
    if (!lookUp)
        return;
    KRN::Node* found = name.empty() ? nullptr : KRN::Node::find(name);
    m_node = found ? found->handle : KRN::PoolHandle();
}

void GivenNode::take(KRN::Node* node)
{
    // A null node clears the handle but leaves the last name in place.
    m_node = node ? node->handle : KRN::PoolHandle();
    if (node) // the own name, not the full one

        m_name = node->name();
}

void GivenNode::takePlayer() { take(SingleplayerSession::getPlayerNode()); }

} // namespace KorrinGames
