#pragma once

// What the damage and revival directors' sequences share: the level nodes
// they reach by name and their deferred steps, tasks the director keeps.
#include "actions/ComponentActions.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

#include <vector>

namespace KorrinGames {

// The node of that name anywhere in the scene: a root by its name, else the
// first node so named at any depth; null when there is none.
inline KRN::Node* findSceneNode(const char* name)
{
    const KRN::Symbol symbol = KRN::Symbolize(name);
    if (KRN::Node* node = KRN::NodeManager::getNode(symbol))
        return node;
    std::vector<KRN::Node*> candidates;
    KRN::NodeManager::getNodesWithSubstring(name, candidates);
    for (KRN::Node* node : candidates)
        if (node->name() == symbol)
            return node;
    return nullptr;
}

// A step that runs the director's task kept in *kept, made for Method on
// first use. The director kills the task itself (in its deInit): the action
// must not.
template <auto Method, class Director>
KRN::Actions::ActionBase* keptTaskStep(Director* director, KRN::PoolHandle* kept)
{
    if (!the<KRN::TaskManager>()->isValid(*kept))
        *kept = KRN::createTask<Method>(director);
    return new KRN::Actions::Task(*kept, false);
}

} // namespace KorrinGames
