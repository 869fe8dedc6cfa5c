#pragma once

#include "core/levels/FlowFixture.h"

#include "core/gameManagement/UniqueObjectManager.h"

#include <string>

namespace KRN::Test {

inline UniqueObjectInfo identity(const char* level, const char* path, const char* templateName)
{
    return UniqueObjectInfo(FixedSymbolize(level), FixedSymbolize(path), FixedSymbolize(templateName));
}

// Game flow with an empty unique-object registry, left empty again after
// each test (the registry lives for the whole process, as in the game).
class UniqueObjectTest : public FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        m_registry = Singleton<UniqueObjectManager>::instance();
        m_registry->reset();
    }
    void TearDown() override
    {
        m_registry->reset();
        FlowTest::TearDown();
    }

    // The save user's file.
    std::string uoFile() const { return syncFolder() + "user.uo.xml"; }

    UniqueObjectManager* m_registry = nullptr;
};

} // namespace KRN::Test
