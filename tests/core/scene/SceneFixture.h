#pragma once

#include "common/NoticeRecorder.h"
#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeServices.h"
#include "core/PropertyManager.h"
#include "core/PropertyReference.h"
#include "core/SceneManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KRN::Test {

// A spatial component: a size around a centre, in node space.
class Box : public Component {
    KRN_COMPONENT(Box, Component, 0)
public:
    struct Def : Component::Def {
        V2f size{0.0f, 0.0f};
        V2f center{0.0f, 0.0f};
    };
    static void declareProperties(ComponentProperties<Box>& p);
    V2f size{0.0f, 0.0f};
    V2f center{0.0f, 0.0f};
};

// A renderer: keeps the depth the partition gives it.
class Sprite : public Component {
    KRN_COMPONENT(Sprite, Component, 0)
public:
    static void declareProperties(ComponentProperties<Sprite>& p);
    float layerZ = -1.0f;
};

// A component with a bool, a float and a callback, and one that derives from it.
class Door : public Component {
    KRN_COMPONENT(Door, Component, 0)
public:
    struct Def : Component::Def {
        bool open = false;
        float angle = 0.0f;
    };
    static void declareProperties(ComponentProperties<Door>& p);
    void slam() { ++slams; }
    bool open = false;
    float angle = 0.0f;
    int slams = 0;
};

class Gate : public Door {
    KRN_COMPONENT(Gate, Door, 0)
public:
    struct Def : Door::Def {
        int32_t bars = 4;
    };
    static void declareProperties(ComponentProperties<Gate>& p);
    int32_t bars = 4;
};

// Records the init stages it runs.
class Stages : public Component {
    KRN_COMPONENT(Stages, Component, 0)
public:
    void init(void* data, InitStage::Enum stage) override;
    std::vector<int> seen;
};
// Which node ran an init stage, in call order.
std::vector<std::pair<std::string, int>>& initLog();

// Registrations, pools, a node pool and the services of the test classes;
// a clean slate after.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static Node* node(const char* name) { return NodeManager::create(name, FixedSymbolize("level")); }
    static Node* child(Node* parent, const char* name)
    {
        Node* n = node(name);
        parent->addChild(n->handle);
        return n;
    }
    template <class T>
    static T* add(Node* n)
    {
        return static_cast<T*>(n->addComponent(T::_info.type));
    }
    static void setSceneState(int state) { Singleton<SceneManager>::instance()->setSceneState(state); }
    const std::vector<NoticeRecorder::Notice>& notifications() const { return notices.notices(); }
    size_t noticeMark() const { return notices.mark(); }
    std::vector<NoticeRecorder::Notice> noticesSince(size_t mark) const { return notices.since(mark); }

    NoticeRecorder notices;

private:
    NodeServices::Spatial m_spatial;
    NodeServices::Renderer m_renderer;
};

} // namespace KRN::Test
