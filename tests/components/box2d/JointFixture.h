#pragma once

// Joints between bodies made from XML; every body gets a small box so it has
// mass. The scene state decides how far a loaded node's init stages run.

#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/box2d/PhysicsFixture.h"

#include <functional>
#include <vector>

namespace KRN::Test {

class JointTest : public PhysicsTest {
public:
    // Loads the node up to Created; each body of its subtree gets a box of
    // that size, `prepare` runs, then the later stages run as the scene
    // state allows (as a level load runs them).
    static Node* loadRig(const char* xml, V2f boxSize = V2f(1.0f, 1.0f),
                         const std::function<void(Node*)>& prepare = {})
    {
        SceneManager* scene = Singleton<SceneManager>::instance();
        const int state = scene->sceneState();
        scene->setSceneState(SceneManager::SceneLoading);
        TiXmlDocument document;
        document.Parse(xml);
        Node* node = NodeManager::createFromXml(document.FirstChildElement(), SceneManager::levelScope());
        scene->setSceneState(state);
        if (!node)
            return nullptr;
        std::vector<Component*> bodies;
        node->getComponents(&bodies, Box2dBody::_info.type, true, true, true);
        for (Component* body : bodies)
            box(static_cast<Box2dBody*>(body), boxSize);
        if (prepare)
            prepare(node);
        if (state > SceneManager::SceneLoading)
            node->callInit(nullptr, InitStage::SceneLoaded, true);
        if (state > SceneManager::SceneObjectsLoaded)
            node->callInit(nullptr, InitStage::LevelStarted, true);
        return node;
    }

    static Node* child(Node* node, const char* path) { return node->getChildByPath(path); }

    template <class J = Box2dRevoluteJoint>
    static J* jointOf(const Node* node)
    {
        return node->getComponent<J>();
    }

    static void setSceneState(int state) { Singleton<SceneManager>::instance()->setSceneState(state); }
};

} // namespace KRN::Test
