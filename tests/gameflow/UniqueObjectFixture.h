#pragma once

#include "gameflow/FlowFixture.h"

#include "components/flow/UniqueObject.h"
#include "core/NodeManager.h"
#include "gameflow/UniqueObjectManager.h"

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

    // The level "alpha" of kind "Level" with these objects (and, when given,
    // this shipped progress file), loaded as the start level, or loaded again
    // with the new files. The templates "shard" and "orb" are unique objects.
    void startLevel(const std::string& objects, const std::string& sync = "")
    {
        if (m_levelWritten) {
            write("levels/alpha.objects.xml", "<root>" + objects + "</root>");
            write("levels/alpha.sync.xml", "<root>" + sync + "</root>");
            m_gameStates->resetLevel();
            return;
        }
        m_levelWritten = true;
        write("project.templates.xml", R"(<root>
            <node templateName="shard"><UniqueObject/></node>
            <node templateName="orb"><UniqueObject/></node>
        </root>)");
        writeLevel("alpha", "Level", objects);
        if (!sync.empty())
            write("levels/alpha.sync.xml", "<root>" + sync + "</root>");
        m_gameStates->loadGameStates();
        m_gameStates->loadStartLevel();
    }

    static Node* node(const char* fullName) { return NodeManager::getNode(FindSymbol(fullName)); }
    static UniqueObject* object(const char* fullName)
    {
        Node* n = node(fullName);
        return n ? n->getComponent<UniqueObject>() : nullptr;
    }

    // The save user's file.
    std::string uoFile() const { return syncFolder() + "user.uo.xml"; }

    UniqueObjectManager* m_registry = nullptr;
    bool m_levelWritten = false;
};

} // namespace KRN::Test
