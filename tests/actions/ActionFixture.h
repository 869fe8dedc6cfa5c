#pragma once

// The action manager with probes: a finite action that notes its starts and
// steps, a one-shot that calls a function, and (NodeActionTest) nodes with
// renderers of a test class in a running component system.

#include "actions/ActionManager.h"
#include "actions/CoreActions.h"
#include "common/ComponentSupport.h"
#include "components/rendering/RenderBase2D.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace KRN::Test {

// Notes its starts ("tag start"), steps ("tag 0.50") and deletion.
class Probe : public Actions::FiniteTimeAction {
public:
    Probe(std::vector<std::string>* log, std::string tag, float duration, int* deleted = nullptr)
        : FiniteTimeAction(duration), m_log(log), m_tag(std::move(tag)), m_deleted(deleted)
    {
    }
    ~Probe() override
    {
        if (m_deleted)
            ++*m_deleted;
    }
    void start() override
    {
        FiniteTimeAction::start();
        m_log->push_back(m_tag + " start");
    }
    void step(float t) override
    {
        m_log->push_back(m_tag + " " + std::to_string(t).substr(0, 4));
        FiniteTimeAction::step(t);
    }

private:
    std::vector<std::string>* m_log;
    std::string m_tag;
    int* m_deleted;
};

class Call : public Actions::Oneshot {
public:
    explicit Call(std::function<void()> f) : m_f(std::move(f)) {}
    void trigger() override { m_f(); }

private:
    std::function<void()> m_f;
};

class ActionTest : public ::testing::Test {
protected:
    void SetUp() override { actions = Singleton<ActionManager>::instance(), actions->init(); }
    void TearDown() override { actions->killAll(); }

    ActionManager* actions = nullptr;
    std::vector<std::string> log;
};

// A renderer without drawing, for the actions that fade, blink and size.
class LampRenderer : public RenderBase2D {
    KRN_COMPONENT(LampRenderer, RenderBase2D, 0)
public:
    struct Def : RenderBase2D::Def {};
    void update(UpdateStage::Enum) {}
};

class NodeActionTest : public ActionTest {
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        startComponents(64);
        Singleton<EventManager>::instance()->clear();
    }
    void TearDown() override
    {
        ActionTest::TearDown();
        releaseComponents();
        Singleton<EventManager>::instance()->clear();
    }

    static LampRenderer* addLamp(Node* node)
    {
        auto* lamp = static_cast<LampRenderer*>(node->addComponent(FixedSymbolize("LampRenderer")));
        node->initComponent(lamp);
        return lamp;
    }
    static float alpha(const LampRenderer* lamp) { return lamp->renderInfo().blendColor.a; }
};

} // namespace KRN::Test
