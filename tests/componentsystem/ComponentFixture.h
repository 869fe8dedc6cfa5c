#pragma once

#include "base/Initializer.h"
#include "common/ComponentSupport.h"
#include "common/NoticeRecorder.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/TestComponents.h"
#include "core/Node.h"
#include "core/NodeManager.h"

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

    const std::vector<NoticeRecorder::Notice>& notifications() const { return notices.notices(); }
    size_t noticeMark() const { return notices.mark(); }
    std::vector<NoticeRecorder::Notice> noticesSince(size_t mark) const { return notices.since(mark); }
    NoticeRecorder notices;
};

} // namespace KRN::Test
