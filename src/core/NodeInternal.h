// Node's helpers shared by the files that define its parts.
#pragma once

#include "componentsystem/ComponentInfo.h"
#include "core/Node.h"
#include "core/NodeServices.h"
#include "core/Notices.h"
#include "core/SceneManager.h"

#include <string>

namespace KRN::NodeInternal {

inline constexpr const char* NodeDefClass = "Node::Def";

// Read afresh on each call; fileFullName() compares it with SceneRunning before it drops a saved
// node's old name from the database.
inline int sceneState() { return Singleton<SceneManager>::instance()->sceneState(); }

inline void notifyError(const std::string& text, Node* node)
{
    Notices::notify(WarnLevel::Error, text.c_str(), node);
}

// Null means either an unregistered class or no such component on the node, so isPhysical() is
// simply false when the physics body's class is not registered.
inline Component* findByClass(const Node* node, const char* className)
{
    const u32 type = NodeServices::typeOf(className);
    return type == ComponentInfo::Unregistered ? nullptr : node->getComponentByType(type, true);
}

} // namespace KRN::NodeInternal
