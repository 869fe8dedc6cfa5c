#pragma once

#include "core/NodeManager.h"
#include "memory/ObjectPool.h"

#include <algorithm>
#include <vector>

namespace KRN {

// The nodes selected in the editor, by handle. So far it keeps the set and
// what the editor's manager asks of it; the editor's select tool fills it
// once it exists.
class ObjectSelection {
public:
    bool isSelected(PoolHandle node) const
    {
        return std::find(m_nodes.begin(), m_nodes.end(), node) != m_nodes.end();
    }
    void select(PoolHandle node)
    {
        if (!isSelected(node))
            m_nodes.push_back(node);
    }
    void deselect(PoolHandle node) { m_nodes.erase(std::remove(m_nodes.begin(), m_nodes.end(), node), m_nodes.end()); }
    void clear() { m_nodes.clear(); }
    void reset() { clear(); }
    // False once a selected node is gone (a level unloaded under it).
    bool isValid() const
    {
        return std::all_of(m_nodes.begin(), m_nodes.end(), [](PoolHandle node) { return NodeManager::isValid(node); });
    }
    // Drops the nodes that are gone.
    void check()
    {
        m_nodes.erase(std::remove_if(m_nodes.begin(), m_nodes.end(),
                                     [](PoolHandle node) { return !NodeManager::isValid(node); }),
                      m_nodes.end());
    }
    const std::vector<PoolHandle>& nodes() const { return m_nodes; }

private:
    std::vector<PoolHandle> m_nodes;
};

} // namespace KRN
