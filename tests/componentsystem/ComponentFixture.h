#pragma once

#include "base/Initializer.h"
#include "common/ComponentSupport.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/TestComponents.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "ui/korred/root/GUIManager.h"

#include <gtest/gtest.h>

namespace KRN::Test {

// Registrations run (once per start-up, as the application does), pools
// sized as a level load sizes them, a node pool, and a clean slate after.
class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startComponents(64);
        updateLog().clear();
    }

    void TearDown() override
    {
        releaseComponents();
        updateLog().clear();
    }

    static Node* node(const char* name) { return NodeManager::create(name, FixedSymbolize("level")); }

    template <class T>
    static T* add(Node* n)
    {
        return static_cast<T*>(n->addComponent(T::_info.type));
    }

    static const std::vector<GUIManager::Notification>& notifications()
    {
        return Singleton<GUIManager>::instance()->notifications();
    }
    static size_t noticeMark() { return Singleton<GUIManager>::instance()->noticeMark(); }
    static std::vector<GUIManager::Notification> noticesSince(size_t mark)
    {
        return Singleton<GUIManager>::instance()->noticesSince(mark);
    }
};

} // namespace KRN::Test
