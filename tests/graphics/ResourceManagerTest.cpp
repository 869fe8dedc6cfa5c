/*
 * Drives the ResourceManager template through a small test resource and a manager whose loader can
 * be told to fail. Requests are queued together with definitions, and processRequests() turns them
 * into loads, reconfigurations and unloads. The tests then look at the registered objects, the
 * destruction counter that the resources share and the recorded loader calls. Where the order of
 * work matters, they compare the log lines written during the pass.
 */
#include "graphics/ResourceManager.h"

#include "common/TestSupport.h"
#include "platform/os/Logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace KRN;

namespace {

// Keeps its own copy of the definition, so the one passed in may live on the stack or be deleted
// after loading. Its destruction is counted through a pointer into the manager.
struct Thing : Resource {
    struct Def : ResourceDef {
        int value = 0;
    };

    explicit Thing(const Def& d, int* destroyed) : m_def(new Def(d)), m_destroyed(destroyed) {}
    ~Thing() override
    {
        ++*m_destroyed;
        delete m_def;
    }
    Def* def() const override { return m_def; }

    Def* m_def;
    int* m_destroyed;
    int reconfigured = 0;
};

// A manager whose loader fails for the names it is told to, and which records
// what the pass asked of it.
class ThingManager : public ResourceManager<Thing> {
public:
    // Sets only the name that get() falls back to; until a resource of that name is loaded, the
    // fallback is null.
    ThingManager() { setDefaultResourceName(FixedSymbolize("defaultThing")); }

    Thing* load(FixedSymbol name, const Thing::Def* def) override
    {
        // Recorded before the failure check, so that refused loads are listed too.
        loads.push_back(name.c_str());
        if (failing.count(name.c_str()))
            return nullptr;
        // Registering under a name in use destroys the earlier object, which the test of loading
        // twice relies on.
        return registerResource(name, new Thing(*def, &destroyed));
    }

    // Runs for a requested name that is already loaded, hence no null check. It copies the value
    // but not the scope: moving the kept object to the new scope is the work of the pass.
    void reconfigure(FixedSymbol name, const Thing::Def* def) override
    {
        Thing* thing = getIfLoaded(name);
        ++thing->reconfigured;
        thing->def()->value = def->value;
    }

    void request(const char* name, const char* scope, int value = 0)
    {
        // The manager takes this over, so it is not deleted here. It must stay writable after the
        // request, even for a name that was already queued.
        auto* def = new Thing::Def;
        def->value = value;
        requestResource(FixedSymbolize(name), def);
        // The scene loader sets the scope after handing the definition over.
        def->scope = FixedSymbolize(scope);
    }

    Thing* find(const char* name) const { return getIfLoaded(FixedSymbolize(name)); }

    std::vector<std::string> loads;
    std::set<std::string> failing;
    int destroyed = 0;
};

// What the log gained while `action` ran, line by line.
template <typename F>
std::vector<std::string> logLinesOf(F action)
{
    // The logger may not be running yet when a test is run alone, and its path is read right after
    // this.
    if (!logger.started())
        logger.start(true);
    std::string before = KRN::Test::readFile(logger.path());
    action();
    std::string after = KRN::Test::readFile(logger.path());
    std::vector<std::string> lines;
    // The log is taken to grow only at its end: if it held 100 characters before and 155 after,
    // the last 55 are new. The lines must have reached the file when the action returns.
    std::istringstream in(after.substr(before.size()));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class ResourceManagerTest : public testing::Test {
protected:
    // A first scene: four resources, one of them made persistent afterwards.
    void loadFirstScene()
    {
        for (const char* name : {"kept", "dropped", "defaultThing", "pinned"})
            manager.request(name, "global", 1);
        manager.processRequests();
        manager.find("pinned")->setPersistent(true);
        // Forgets the four loads above, so that later checks see only those of the pass under
        // test.
        manager.loads.clear();
    }

    ThingManager manager;
};

TEST_F(ResourceManagerTest, OnePassKeepsLoadsUnloadsAndFallsBackToDefault)
{
    loadFirstScene();
    Thing* kept = manager.find("kept");
    Thing* fallback = manager.find("defaultThing");
    ASSERT_NE(kept, nullptr);

    manager.failing = {"broken"};
    manager.request("kept", "level", 7);
    manager.request("fresh", "level", 3);
    manager.request("broken", "level");
    // The default is unloaded like any other resource when it is not requested, and the fallback
    // checks below would then get null.
    manager.request("defaultThing", "global");
    std::vector<std::string> lines = logLinesOf([&] { manager.processRequests(); });

    // Requested and present: the same object, now of the new scope, reconfigured.
    EXPECT_EQ(manager.find("kept"), kept);
    EXPECT_STREQ(kept->def()->scope.c_str(), "level");
    EXPECT_EQ(kept->reconfigured, 1);
    EXPECT_EQ(kept->def()->value, 7);
    // Requested and new: loaded with its definition and named.
    ASSERT_NE(manager.find("fresh"), nullptr);
    EXPECT_EQ(manager.find("fresh")->def()->value, 3);
    EXPECT_STREQ(manager.find("fresh")->name().c_str(), "fresh");
    // Not requested: destroyed, unless persistent.
    EXPECT_EQ(manager.find("dropped"), nullptr);
    // Only "dropped" counts: "kept" and "defaultThing" were requested again, "pinned" is
    // persistent and "broken" never became an object.
    EXPECT_EQ(manager.destroyed, 1);
    EXPECT_NE(manager.find("pinned"), nullptr);
    // Failed to load: nothing registered, lookups fall back to the default.
    EXPECT_EQ(manager.find("broken"), nullptr);
    EXPECT_EQ(manager.get(FixedSymbolize("broken")), fallback);
    EXPECT_EQ(manager.get(FixedSymbolize("neverAsked")), fallback);
    EXPECT_EQ(manager.getIfLoaded(FixedSymbolize("neverAsked")), nullptr);
    // Only the new names went to the loader, and the requests are gone.
    std::sort(manager.loads.begin(), manager.loads.end());
    EXPECT_EQ(manager.loads, (std::vector<std::string>{"broken", "fresh"}));
    EXPECT_TRUE(manager.requests().empty());

    // One line per unloaded and per loaded resource, the failed load included.
    std::sort(lines.begin(), lines.end());
    // Sorted first, so the test says nothing about the order within the pass; the next test does
    // that.
    EXPECT_EQ(lines, (std::vector<std::string>{"Loading broken - done", "Loading fresh - done",
                                               "Unloading dropped - done"}));
}

TEST_F(ResourceManagerTest, UnloadingRunsBeforeLoading)
{
    loadFirstScene();
    manager.request("fresh", "level");
    std::vector<std::string> lines = logLinesOf([&] { manager.processRequests(); });
    ASSERT_EQ(lines.size(), 4u); // kept, dropped, defaultThing unloaded; fresh loaded
    EXPECT_EQ(lines.back(), "Loading fresh - done");
    // Stops short of the last line, which is the load. Searching backwards from position 0 can
    // match only at the start, so this is a prefix test.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind("Unloading ", 0), 0u) << lines[i];
}

TEST_F(ResourceManagerTest, FirstRequestOfANameStands)
{
    manager.request("twice", "global", 1);
    manager.request("twice", "level", 2); // the later definition is still written to, then dropped
    manager.processRequests();
    Thing* twice = manager.find("twice");
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->def()->value, 1);
    EXPECT_STREQ(twice->def()->scope.c_str(), "global");
    EXPECT_EQ(manager.loads.size(), 1u);
}

TEST_F(ResourceManagerTest, NeitherNameNorDefaultLoadedGivesNull)
{
    manager.request("only", "level");
    manager.processRequests();
    // No "defaultThing" was requested, so the fallback finds nothing either.
    EXPECT_EQ(manager.get(FixedSymbolize("other")), nullptr);
    EXPECT_NE(manager.get(FixedSymbolize("only")), nullptr);
}

TEST_F(ResourceManagerTest, ShutdownDestroysPersistentToo)
{
    loadFirstScene();
    // Left unprocessed: it has no object to destroy, so the count stays at the four of the first
    // scene, and shutdown() leaves the request queued.
    manager.request("pending", "level");
    manager.shutdown();
    EXPECT_EQ(manager.destroyed, 4);
    EXPECT_TRUE(manager.resources().empty());
    for (const char* name : {"kept", "pinned", "defaultThing"})
        EXPECT_EQ(manager.get(FixedSymbolize(name)), nullptr) << name;
    EXPECT_TRUE(manager.isRequested(FixedSymbolize("pending")));
}

TEST_F(ResourceManagerTest, UnloadHandsBackTheFollowingEntry)
{
    loadFirstScene();
    auto& all = manager.resources();
    auto second = std::next(all.begin());
    // Both names are copied before the unload, because the first entry no longer exists
    // afterwards.
    FixedSymbol firstName = all.begin()->first;
    FixedSymbol secondName = second->first;
    auto next = manager.unload(firstName);
    ASSERT_NE(next, all.end());
    EXPECT_EQ(next->first, secondName);
    EXPECT_EQ(manager.destroyed, 1);

    size_t count = all.size();
    EXPECT_EQ(manager.unload(FixedSymbolize("notLoaded")), all.end());
    EXPECT_EQ(all.size(), count);
}

TEST_F(ResourceManagerTest, UnregisterKeepsTheResourceAlive)
{
    loadFirstScene();
    Thing* kept = manager.find("kept");
    manager.unregisterResource(FixedSymbolize("kept"));
    EXPECT_EQ(manager.find("kept"), nullptr);
    EXPECT_EQ(manager.destroyed, 0);
    EXPECT_STREQ(kept->name().c_str(), "kept");
    // Unregistering passes ownership to the caller, so the object has to be deleted here.
    delete kept;
}

TEST_F(ResourceManagerTest, LoadingAgainUnderALoadedNameReplacesIt)
{
    manager.request("same", "global", 1);
    manager.processRequests();
    Thing::Def def;
    def.value = 2;
    manager.load(FixedSymbolize("same"), &def);
    EXPECT_EQ(manager.destroyed, 1);
    EXPECT_EQ(manager.find("same")->def()->value, 2);
    EXPECT_EQ(manager.resources().size(), 1u);
}

TEST_F(ResourceManagerTest, ResourcesOfAScopeComeSortedByNameText)
{
    // Requested out of order. "Apple" ahead of "apple" in the result shows a case-sensitive
    // comparison of the text with capitals first.
    for (const char* name : {"zebra", "Apple", "mango", "apple"})
        manager.request(name, "level");
    manager.request("other", "global");
    manager.processRequests();
    std::vector<std::string> names;
    for (Thing* thing : manager.resourcesOfScope(FixedSymbolize("level")))
        names.push_back(thing->name().c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"Apple", "apple", "mango", "zebra"}));
    EXPECT_TRUE(manager.resourcesOfScope(FixedSymbolize("project")).empty());
}

TEST(ResourceManagerDeathTest, GetAssertedOfAMissingNameIsFatal)
{
    ThingManager manager;
    // The empty pattern accepts whatever message the dying process prints.
    EXPECT_DEATH(manager.getAsserted(FixedSymbolize("absent")), "");
}

} // namespace
