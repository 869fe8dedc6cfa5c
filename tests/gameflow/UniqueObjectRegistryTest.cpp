// The unique-object registry: identities and their order, consumed and stored
// records, the checkpoint, and the save user's file "uo.xml".
#include "gameflow/UniqueObjectFixture.h"

#include "common/NoticeRecorder.h"
#include "common/TestSupport.h"
#include "core/EventManager.h"
#include "platform/os/File.h"

#include <tinyxml.h>

#include <algorithm>
#include <filesystem>

namespace KRN::Test {

namespace fs = std::filesystem;

// ---- Identities

TEST(UniqueObjectInfoTest, TheTextFormJoinsTheFieldsAndHashesWithFnv1)
{
    // The arguments are level, path and template in that order, and the text form joins them with
    // '*' in the same order.
    const UniqueObjectInfo info = identity("Level.alpha", "world.pedestal", "pedestal");
    EXPECT_EQ(info.text(), "Level.alpha*world.pedestal*pedestal");
    EXPECT_STREQ(info.getSymbol().c_str(), "Level.alpha*world.pedestal*pedestal");
    // A default identity has three empty fields but keeps both separators. The same empty value
    // comes back when there is nothing to dispense, so tests compare against it.
    EXPECT_EQ(UniqueObjectInfo().text(), "**");
    // Published FNV-1 values, and one of a text form.
    EXPECT_EQ(UniqueObjectInfo::hash(""), 2166136261u);
    // FNV-1 multiplies first and then xors the byte in: the start value times 16777619 ends in
    // 0x1f, and 0x1f ^ 0x61 gives the final 0x7e. Doing the xor first would give another number.
    EXPECT_EQ(UniqueObjectInfo::hash("a"), 0x050c5d7eu);
    EXPECT_EQ(UniqueObjectInfo::hash("foobar"), 0x31f0b262u);
    // This pins the hash of one whole identity, so a changed separator or field order fails here
    // even if the byte hash itself stays right.
    EXPECT_EQ(info.hash(), 0x71811d25u);
    // A text longer than any fixed buffer is hashed whole.
    const UniqueObjectInfo a = identity("Level.alpha", (std::string(600, 'x') + "a").c_str(), "t");
    // The two paths agree in their first 600 characters and differ in the next one, so a hash over
    // a shortened copy of the text would come out equal.
    const UniqueObjectInfo b = identity("Level.alpha", (std::string(600, 'x') + "b").c_str(), "t");
    EXPECT_NE(a.hash(), b.hash());
    // Two different identities must be ordered one way or the other; a sorted container would
    // otherwise take them for the same key.
    EXPECT_TRUE(a < b || b < a);
}

TEST(UniqueObjectInfoTest, LevelAndPathAreReadBackFromATextForm)
{
    struct Case {
        const char* text;
        const char* level;
        const char* path;
    };
    // The cases cover missing separators too: without a second '*' the path runs to the end of the
    // text, and without any '*' the whole text is the level and the path is empty. Empty fields
    // between separators are read back as empty.
    for (const Case& c : {Case{"Level.alpha*world.orb*orb", "Level.alpha", "world.orb"}, Case{"Level.alpha*world.orb", "Level.alpha", "world.orb"},
                          Case{"**", "", ""}, Case{"Level.alpha", "Level.alpha", ""}, Case{"*p*", "", "p"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(UniqueObjectInfo::getLevel(Symbolize(c.text)).c_str(), c.level);
        EXPECT_STREQ(UniqueObjectInfo::getPath(Symbolize(c.text)).c_str(), c.path);
    }
}

// ---- Consumed and stored records

using UniqueObjectRegistry = UniqueObjectTest;

TEST_F(UniqueObjectRegistry, ConsumptionIsFoundByTheWholeIdentityOrByPathInAnyLevel)
{
    m_registry->consumeObject(identity("Level.alpha", "world.orb1", "orb"));
    EXPECT_TRUE(m_registry->isObjectConsumed(identity("Level.alpha", "world.orb1", "orb")));
    EXPECT_FALSE(m_registry->isObjectConsumed(identity("Level.beta", "world.orb1", "orb")));
    EXPECT_FALSE(m_registry->isObjectConsumed(identity("Level.alpha", "world.orb1", "sliver")));
    // This overload takes a path and a template but no level, so the record made in "Level.alpha"
    // matches. The template still has to agree, as the "sliver" check below shows.
    EXPECT_TRUE(m_registry->isObjectConsumed(FixedSymbolize("world.orb1"), FixedSymbolize("orb")));
    EXPECT_FALSE(m_registry->isObjectConsumed(FixedSymbolize("world.orb2"), FixedSymbolize("orb")));
    EXPECT_FALSE(m_registry->isObjectConsumed(FixedSymbolize("world.orb1"), FixedSymbolize("sliver")));
    // Empty fields look for the template-less list.
    EXPECT_FALSE(m_registry->isObjectConsumed(UniqueObjectInfo()));
}

TEST_F(UniqueObjectRegistry, DispensingGivesTheLastConsumedFirstThenNothing)
{
    const UniqueObjectInfo a = identity("Level.alpha", "world.a", "sliver");
    const UniqueObjectInfo b = identity("Level.alpha", "world.b", "sliver");
    const UniqueObjectInfo c = identity("Level.beta", "cave.c", "sliver");
    // The three records share one list because they have the same template, although the last one
    // comes from another level. The order of this loop decides the order of dispensing below.
    for (const UniqueObjectInfo& info : {a, b, c})
        m_registry->consumeObject(info);
    EXPECT_EQ(m_registry->numConsumedObjects("sliver"), 3u);
    // Dispensing removes the record it returns: of three entries, c and then b go, which leaves
    // the count of 1 checked below.
    EXPECT_EQ(m_registry->dispenseObject("sliver"), c);
    EXPECT_EQ(m_registry->dispenseObject("sliver"), b);
    EXPECT_EQ(m_registry->numConsumedObjects("sliver"), 1u);
    EXPECT_EQ(m_registry->dispenseObject("sliver"), a);
    // An exhausted list answers with the default identity instead of failing, so a caller has to
    // compare the result with an empty one.
    EXPECT_EQ(m_registry->dispenseObject("sliver"), UniqueObjectInfo());
    EXPECT_EQ(m_registry->numConsumedObjects("sliver"), 0u);
    // Unknown names are not interned by the look-up.
    EXPECT_EQ(m_registry->dispenseObject("neverNamedAnywhere"), UniqueObjectInfo());
    EXPECT_EQ(m_registry->numConsumedObjects("neverNamedAnywhere"), 0u);
    // The name must appear nowhere else as a symbol, because this check proves that neither
    // look-up by plain string added it to the symbol table.
    EXPECT_FALSE(IsFixedSymbol("neverNamedAnywhere"));
}

TEST_F(UniqueObjectRegistry, ConsumingTwiceCountsTwiceAndEachConsumptionIsAnnounced)
{
    std::vector<std::string> announced;
    struct Listener {
        std::vector<std::string>* out;
        // The event hands over an untyped pointer to the consumed identity. Its text is copied
        // during the call, so the list doesn't depend on how long the payload lives.
        void on(void* payload) { out->push_back(static_cast<UniqueObjectInfo*>(payload)->text()); }
    } listener{&announced};
    Singleton<EventManager>::instance()->getEvent(Symbolize("consumedUniqueObject"))->connectMethod<Listener, &Listener::on>(&listener);

    const UniqueObjectInfo orb = identity("Level.alpha", "world.orb", "orb");
    m_registry->consumeObject(orb);
    m_registry->consumeObject(orb);
    EXPECT_EQ(m_registry->numConsumedObjects("orb"), 2u);
    // The second consumption of the same orb is neither merged nor silent: it adds a record and
    // sends its own event.
    EXPECT_EQ(announced, (std::vector<std::string>{orb.text(), orb.text()}));
    // The listener is a local object, so it has to be disconnected before the test returns, or the
    // process-wide event would keep a dangling pointer. The checks in between are EXPECTs for that
    // reason: a failed ASSERT would return early and skip this line.
    Singleton<EventManager>::instance()->getEvent(Symbolize("consumedUniqueObject"))->disconnect(&listener);
}

TEST_F(UniqueObjectRegistry, StoringNeedsARegisteredContainerAndTemplate)
{
    const UniqueObjectInfo pedestal = identity("Level.alpha", "world.pedestal", "pedestal");
    const UniqueObjectInfo vessel = identity("Level.alpha", "world.vessel", "vessel");
    const UniqueObjectInfo shard = identity("Level.beta", "cave.shard", "shard");
    const UniqueObjectInfo gem = identity("Level.beta", "cave.gem", "gem");

    // Storing into a container nobody registered is ignored without an error; the count of 0 is
    // the only sign of it.
    m_registry->storeTemplateObject(pedestal, shard);
    EXPECT_EQ(m_registry->numStoredTemplateObjects(pedestal, "shard"), 0u) << "unregistered container";
    // Registration creates an empty list for this one template in this one container. The gem
    // stored next has no such list and is dropped, while the shard is kept.
    m_registry->registerTemplateStorage("shard", pedestal);
    m_registry->storeTemplateObject(pedestal, gem);
    m_registry->storeTemplateObject(pedestal, shard);
    m_registry->storeTemplateObject(pedestal, shard);
    EXPECT_EQ(m_registry->numStoredTemplateObjects(pedestal, "shard"), 2u) << "duplicates count";
    EXPECT_EQ(m_registry->numStoredTemplateObjects(pedestal, "gem"), 0u) << "unregistered template";
    // This question names no container: it asks whether the identity is stored anywhere.
    EXPECT_TRUE(m_registry->isObjectTemplateStored(shard));
    EXPECT_FALSE(m_registry->isObjectTemplateStored(gem));

    // Registering again keeps the list; another container counts apart.
    m_registry->registerTemplateStorage("shard", pedestal);
    // The lists belong to a pair of container and template, so the vessel starts at 0 while the
    // pedestal keeps its two shards.
    m_registry->registerTemplateStorage("shard", vessel);
    EXPECT_EQ(m_registry->numStoredTemplateObjects(pedestal, "shard"), 2u);
    EXPECT_EQ(m_registry->numStoredTemplateObjects(vessel, "shard"), 0u);

    // A purge drops the lists: nothing is stored until the template is registered again.
    m_registry->purgeTemplateObjects(pedestal);
    EXPECT_EQ(m_registry->numStoredTemplateObjects(pedestal, "shard"), 0u);
    m_registry->storeTemplateObject(pedestal, shard);
    EXPECT_EQ(m_registry->numStoredTemplateObjects(pedestal, "shard"), 0u);
    EXPECT_EQ(m_registry->storedTemplateObjects().count(pedestal), 1u) << "the container's entry stays";
    m_registry->registerTemplateStorage("shard", pedestal);
    m_registry->storeTemplateObject(pedestal, shard);
    // The new list starts empty: the two shards from before the purge are gone and the store
    // refused in between was not remembered, so the count is 1, not 3 or 4.
    EXPECT_EQ(m_registry->numStoredTemplateObjects(pedestal, "shard"), 1u);
}

TEST_F(UniqueObjectRegistry, TemplateLessStorageNeedsARegisteredContainer)
{
    const UniqueObjectInfo box = identity("Level.alpha", "world.box", "");
    const UniqueObjectInfo key = identity("Level.alpha", "world.key", "");
    m_registry->storeObject(box, key);
    // The argument order is reversed between the calls: storing takes the container first, while
    // this query takes the object first.
    EXPECT_FALSE(m_registry->isObjectStored(key, box));
    // Null identities are valid input to these queries and count as not stored.
    EXPECT_FALSE(m_registry->isObjectStored(nullptr, nullptr));
    EXPECT_EQ(m_registry->numObjectsStored(nullptr), 0u);
}

// Identities whose hashes are equal are searched for here; they must stay
// two containers, each with its own objects, in memory and in the file.
TEST_F(UniqueObjectRegistry, IdentitiesWithEqualHashesKeepSeparateContainers)
{
    // Paths of ten pseudo-random letters, hashed on from the shared prefix;
    // a sorted list of (hash, index) finds two equal hashes.
    auto fnv = [](uint32_t h, const char* text) {
        // This is the FNV-1 step with the running hash passed in, so a text can be hashed in
        // pieces: prefix, letters, then suffix give the same value as the joined text.
        for (; *text; ++text)
            h = (h * 16777619u) ^ static_cast<unsigned char>(*text);
        return h;
    };
    const uint32_t prefix = fnv(2166136261u, "Level.alpha*world.");
    std::string letters;
    std::vector<uint64_t> candidates;
    // The fixed seed gives the same letters on each run, so the search finds the same pair each
    // time.
    uint32_t seed = 1;
    std::string first, second;
    // The search starts with 131072 candidates and doubles up to 4194304, keeping those already
    // made. Among n random 32-bit hashes about n * n / 2^33 pairs are equal, so the first round
    // can already expect about two.
    for (size_t limit = size_t(1) << 17; first.empty() && limit <= (size_t(1) << 22); limit *= 2) {
        while (candidates.size() < limit) {
            uint32_t h = prefix;
            for (int k = 0; k < 10; ++k) {
                seed = (seed * 1103515245u + 12345u) & 0x7fffffffu;
                // The letter comes from bit 16 upwards because the low bits of such a generator
                // repeat quickly. The first step turns seed 1 into 1103527590; shifted that is
                // 16838, and 16838 % 26 = 16 gives 'q'.
                const char c = char('a' + (seed >> 16) % 26);
                letters += c;
                h = (h * 16777619u) ^ static_cast<unsigned char>(c);
            }
            // The hash fills the upper 32 bits and the candidate's index the lower 32, so sorting
            // the plain numbers puts equal hashes side by side without losing which candidate each
            // one came from.
            candidates.push_back(uint64_t(fnv(h, "*pedestal")) << 32 | candidates.size());
        }
        std::vector<uint64_t> sorted = candidates;
        std::sort(sorted.begin(), sorted.end());
        for (size_t k = 1; k < sorted.size() && first.empty(); ++k)
            if (sorted[k] >> 32 == sorted[k - 1] >> 32) {
                // The cast keeps the lower half, the index. Each candidate owns ten letters in the
                // shared string, so index 3 takes the letters at 30 to 39.
                first = "world." + letters.substr(size_t(uint32_t(sorted[k - 1])) * 10, 10);
                second = "world." + letters.substr(size_t(uint32_t(sorted[k])) * 10, 10);
            }
    }
    // Without a pair the names below would be empty and the rest would prove nothing, so the test
    // stops here.
    ASSERT_FALSE(first.empty());
    const UniqueObjectInfo a = identity("Level.alpha", first.c_str(), "pedestal");
    const UniqueObjectInfo b = identity("Level.alpha", second.c_str(), "pedestal");
    // This confirms that the local hash agrees with the registry's own one, on which the whole
    // search rests.
    ASSERT_EQ(a.hash(), b.hash());
    // Equal hashes could also come from the same ten letters drawn twice, which would be one
    // identity and not two.
    ASSERT_NE(a, b);
    // Comparing hashes alone would call these two equivalent, so the order needs a further
    // criterion to tell them apart.
    EXPECT_TRUE(a < b || b < a);

    const UniqueObjectInfo shard1 = identity("Level.beta", "cave.shard1", "shard");
    const UniqueObjectInfo shard2 = identity("Level.beta", "cave.shard2", "shard");
    m_registry->registerTemplateStorage("shard", a);
    m_registry->registerTemplateStorage("shard", b);
    m_registry->storeTemplateObject(a, shard1);
    m_registry->storeTemplateObject(b, shard2);
    // One shard against two makes mixing visible: merged containers would report 3 for both, and
    // swapped ones would exchange the counts.
    m_registry->storeTemplateObject(b, shard2);
    EXPECT_EQ(m_registry->numStoredTemplateObjects(a, "shard"), 1u);
    EXPECT_EQ(m_registry->numStoredTemplateObjects(b, "shard"), 2u);

    play();
    ASSERT_TRUE(m_registry->save());
    // The registry is not reset first, so the unchanged counts of 1 and 2 also show that loading
    // replaces the records instead of adding to them.
    m_registry->load();
    EXPECT_EQ(m_registry->numStoredTemplateObjects(a, "shard"), 1u);
    EXPECT_EQ(m_registry->numStoredTemplateObjects(b, "shard"), 2u);

    // The file keeps the containers in hash order.
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile(uoFile().c_str()));
    std::vector<uint32_t> hashes;
    for (const TiXmlElement* c = document.FirstChildElement()->FirstChildElement("storedUO")->FirstChildElement(); c;
         c = c->NextSiblingElement())
        hashes.push_back(identity(c->Attribute("levelName"), c->Attribute("path"), c->Attribute("templateName")).hash());
    EXPECT_EQ(hashes.size(), 2u);
    EXPECT_TRUE(std::is_sorted(hashes.begin(), hashes.end()));
}

// ---- The file

TEST_F(UniqueObjectRegistry, AnEmptyRegistryWritesOnlyTheRoot)
{
    play();
    ASSERT_TRUE(m_registry->save());
    // Sections without content are left out entirely instead of being written as empty elements.
    EXPECT_EQ(readFile(uoFile()), "<root />\n");
    // A checkpoint with a level but no path is no checkpoint.
    m_registry->setCheckpoint(identity("Level.alpha", "", "flag"));
    ASSERT_TRUE(m_registry->save());
    EXPECT_EQ(readFile(uoFile()), "<root />\n");
}

TEST_F(UniqueObjectRegistry, TheFileHoldsCheckpointConsumedAndStoredObjectsInThatOrder)
{
    play();
    const UniqueObjectInfo pedestal = identity("Level.alpha", "world.pedestal", "pedestal");
    // The registration has to come before the store, or the shard would be dropped and the stored
    // section would be missing from the file.
    m_registry->registerTemplateStorage("shard", pedestal);
    m_registry->storeTemplateObject(pedestal, identity("Level.beta", "cave.shard1", "shard"));
    const UniqueObjectInfo sliver = identity("Level.alpha", "world.s1", "sliver");
    m_registry->consumeObject(sliver);
    m_registry->consumeObject(sliver);
    m_registry->consumeObject(identity("Level.alpha", "world.orb", "orb"));
    // Taking the last orb out leaves an empty list behind, and that list is still written, as a
    // template element without children.
    m_registry->dispenseObject("orb");
    // An empty template name does not invalidate a checkpoint; level and path are both set, so it
    // is written.
    m_registry->setCheckpoint(identity("Level.alpha", "world.flag", ""));

    ASSERT_TRUE(m_registry->save());
    // The whole text is compared, so layout and attribute names count as part of the format. The
    // template elements differ: consumed lists use "name", stored lists use "templateName". The
    // orb list precedes the sliver list although slivers were consumed first.
    EXPECT_EQ(readFile(uoFile()),
              "<root>\n"
              "\t<checkpoint levelName=\"Level.alpha\" path=\"world.flag\" templateName=\"\" />\n"
              "\t<consumedUO>\n"
              "\t\t<template name=\"orb\" />\n"
              "\t\t<template name=\"sliver\">\n"
              "\t\t\t<uo levelName=\"Level.alpha\" path=\"world.s1\" templateName=\"sliver\" />\n"
              "\t\t\t<uo levelName=\"Level.alpha\" path=\"world.s1\" templateName=\"sliver\" />\n"
              "\t\t</template>\n"
              "\t</consumedUO>\n"
              "\t<storedUO>\n"
              "\t\t<container levelName=\"Level.alpha\" path=\"world.pedestal\" templateName=\"pedestal\">\n"
              "\t\t\t<template templateName=\"shard\">\n"
              "\t\t\t\t<uo levelName=\"Level.beta\" path=\"cave.shard1\" templateName=\"shard\" />\n"
              "\t\t\t</template>\n"
              "\t\t</container>\n"
              "\t</storedUO>\n"
              "</root>\n");
}

TEST_F(UniqueObjectRegistry, SavingLoadingAndSavingAgainKeepsTheRecords)
{
    play();
    const UniqueObjectInfo pedestal = identity("Level.alpha", "world.pedestal", "pedestal");
    const UniqueObjectInfo vessel = identity("Level.beta", "cave.vessel", "");
    m_registry->registerTemplateStorage("shard", pedestal);
    // Nothing is stored under "gem", so this list tests whether a bare registration survives the
    // file.
    m_registry->registerTemplateStorage("gem", pedestal);
    m_registry->registerTemplateStorage("sliver", vessel);
    m_registry->storeTemplateObject(pedestal, identity("Level.beta", "cave.shard1", "shard"));
    m_registry->storeTemplateObject(pedestal, identity("Level.alpha", "world.shard2", "shard"));
    m_registry->storeTemplateObject(vessel, identity("Level.alpha", "world.s9", "sliver"));
    m_registry->consumeObject(identity("Level.alpha", "world.s1", "sliver"));
    m_registry->consumeObject(identity("Level.beta", "cave.orb", "orb"));
    m_registry->setCheckpoint(identity("Level.beta", "cave.flag", "flag"));
    ASSERT_TRUE(m_registry->save());
    const std::string first = readFile(uoFile());

    // Emptying the registry first makes sure that the records checked below can only come from the
    // file.
    m_registry->reset();
    EXPECT_EQ(m_registry->numConsumedObjects("orb"), 0u);
    m_registry->load();
    EXPECT_EQ(m_registry->checkpoint(), identity("Level.beta", "cave.flag", "flag"));
    EXPECT_EQ(m_registry->numStoredTemplateObjects(pedestal, "shard"), 2u);
    EXPECT_EQ(m_registry->numStoredTemplateObjects(pedestal, "gem"), 0u);
    // The count above is 0 for an empty list and for a missing one alike, so the map itself is
    // asked whether the list exists.
    EXPECT_EQ(m_registry->storedTemplateObjects().at(pedestal).count(FixedSymbolize("gem")), 1u) << "empty list kept";
    EXPECT_EQ(m_registry->numStoredTemplateObjects(vessel, "sliver"), 1u);
    EXPECT_TRUE(m_registry->isObjectConsumed(identity("Level.alpha", "world.s1", "sliver")));
    EXPECT_EQ(m_registry->dispenseObject("orb"), identity("Level.beta", "cave.orb", "orb"));
    // Dispensing the orb above removed its record. It is put back so that the second save holds
    // the same records and its text can equal the first.
    m_registry->consumeObject(identity("Level.beta", "cave.orb", "orb"));
    ASSERT_TRUE(m_registry->save());
    EXPECT_EQ(readFile(uoFile()), first);
    EXPECT_EQ(m_saves->loadCheckpoint(), FixedSymbolize("Level.beta"));
}

TEST_F(UniqueObjectRegistry, ALoadedIdentityLandsInItsOwnTemplatesListWhenItsContainerHasOne)
{
    play();
    writeFile(uoFile(), R"(<root><storedUO>
        <container levelName="Level.alpha" path="world.pedestal" templateName="pedestal">
            <template templateName="shard">
                <uo levelName="Level.beta" path="cave.gem1" templateName="gem"/>
                <uo levelName="Level.beta" path="cave.shard1" templateName="shard"/>
            </template>
            <template templateName="gem">
                <uo levelName="Level.beta" path="cave.shard2" templateName="shard"/>
                <uo levelName="Level.beta" path="cave.gem2" templateName="gem"/>
            </template>
        </container>
    </storedUO></root>)");
    // Each identity goes to the list of its own templateName, whichever element encloses it, and a
    // list exists only once its template element has been reached. The order of elements in the
    // file therefore decides what is kept.
    m_registry->load();
    const UniqueObjectInfo pedestal = identity("Level.alpha", "world.pedestal", "pedestal");
    // gem1 came before any "gem" list and is dropped; shard2 joins the earlier "shard" list.
    const auto& lists = m_registry->storedTemplateObjects().at(pedestal);
    // The list keeps reading order: shard1 from the first template element, then shard2 from the
    // second.
    EXPECT_EQ(lists.at(FixedSymbolize("shard")),
              (UniqueObjectManager::InfoList{identity("Level.beta", "cave.shard1", "shard"), identity("Level.beta", "cave.shard2", "shard")}));
    EXPECT_EQ(lists.at(FixedSymbolize("gem")), (UniqueObjectManager::InfoList{identity("Level.beta", "cave.gem2", "gem")}));
}

TEST_F(UniqueObjectRegistry, ADamagedFileIsKeptAsideReportedAndItsBackupLoaded)
{
    const NoticeRecorder notices;
    play();
    // The text breaks off inside a tag, so it cannot be parsed as XML.
    const std::string damaged = "<root><consumedUO><template name=\"orb\"><uo levelName=";
    writeFile(syncFolder() + "backup/user.uo.xml",
              R"(<root><consumedUO><template name="orb"><uo levelName="Level.alpha" path="world.orb" templateName="orb"/></template></consumedUO></root>)");
    writeFile(uoFile(), damaged);
    m_registry->load();
    EXPECT_TRUE(m_registry->isObjectConsumed(identity("Level.alpha", "world.orb", "orb")));
    // The kept copy must hold the damaged text unchanged, not a repaired or shortened form of it.
    EXPECT_EQ(readFile(uoFile() + ".damaged"), damaged);
    EXPECT_FALSE(notices.notices().empty());

    // Without a backup the registry starts empty, and the damaged file is still kept.
    fs::remove(syncFolder() + "backup/user.uo.xml");
    writeFile(uoFile(), damaged);
    m_registry->load();
    // The orb restored by the previous load is still in memory before this one, so the count of 0
    // also shows that a failed load clears old records.
    EXPECT_EQ(m_registry->numConsumedObjects("orb"), 0u);
    // The second damaged file gets a numbered name, so the copy kept first is not overwritten.
    EXPECT_EQ(readFile(uoFile() + ".damaged.2"), damaged);
    // The test has not called save, so it is the load that leaves a readable empty file in place
    // of the damaged one.
    EXPECT_EQ(readFile(uoFile()), "<root />\n");
}

TEST_F(UniqueObjectRegistry, AMissingFileIsLoggedAndLeavesAnEmptyRegistry)
{
    play();
    // This record exists only in memory; it has to disappear when the load finds no file.
    m_registry->consumeObject(identity("Level.alpha", "world.orb", "orb"));
    m_registry->load();
    EXPECT_EQ(m_registry->numConsumedObjects("orb"), 0u);
    EXPECT_NE(log().find("skipping missing file '" + uoFile() + "'"), std::string::npos);
    EXPECT_EQ(readFile(uoFile()), "<root />\n");
}

TEST_F(UniqueObjectRegistry, AFileThatCannotBeWrittenFailsTheProgressSave)
{
    writeLevel("alpha", "Level", "");
    m_gameStates->loadGameStates();
    play();
    m_gameStates->loadStartLevel();
    // A first good save provides the file whose content must survive the failed one.
    ASSERT_TRUE(m_saves->saveProgress(nullptr));
    const std::string before = readFile(uoFile());
    // A folder where the new file would be written first.
    fs::create_directories(uoFile() + ".tmp");
    // The new record makes the next file differ from the old one, so a write that went through
    // after all would show in the comparison.
    m_registry->consumeObject(identity("Level.alpha", "world.orb", "orb"));
    // The registry's file is one part of the progress save, and its failure alone makes the whole
    // save report failure.
    EXPECT_FALSE(m_saves->saveProgress(nullptr));
    EXPECT_EQ(readFile(uoFile()), before);
    fs::remove_all(uoFile() + ".tmp");
}

TEST_F(UniqueObjectRegistry, RemovingTheUserEmptiesTheRecordsAndDeletesTheFile)
{
    play();
    m_registry->consumeObject(identity("Level.alpha", "world.orb", "orb"));
    m_registry->setCheckpoint(identity("Level.alpha", "world.flag", "flag"));
    // The file has to exist before the user is reset, or the check for its removal would pass
    // without proving anything.
    ASSERT_TRUE(m_registry->save());
    m_saves->resetUser();
    EXPECT_EQ(m_registry->numConsumedObjects("orb"), 0u);
    EXPECT_EQ(m_registry->checkpoint(), UniqueObjectInfo());
    EXPECT_FALSE(File::exists(uoFile().c_str()));
}

TEST_F(UniqueObjectRegistry, AnEraseForgetsConsumedObjectsButKeepsStoredOnesAndTheCheckpoint)
{
    play();
    const UniqueObjectInfo pedestal = identity("Level.alpha", "world.pedestal", "pedestal");
    m_registry->registerTemplateStorage("shard", pedestal);
    m_registry->storeTemplateObject(pedestal, identity("Level.beta", "cave.shard1", "shard"));
    m_registry->consumeObject(identity("Level.alpha", "world.orb", "orb"));
    m_registry->setCheckpoint(identity("Level.alpha", "world.flag", "flag"));
    m_saves->eraseProgress(nullptr);
    EXPECT_EQ(m_registry->numConsumedObjects("orb"), 0u);
    EXPECT_EQ(m_registry->numStoredTemplateObjects(pedestal, "shard"), 1u);
    EXPECT_EQ(m_registry->checkpoint(), identity("Level.alpha", "world.flag", "flag"));
    // The next save writes them again.
    ASSERT_TRUE(m_registry->save());
    // Loading replaces what is in memory, so the two checks after it read the values that went
    // through the file.
    m_registry->load();
    EXPECT_EQ(m_registry->numStoredTemplateObjects(pedestal, "shard"), 1u);
    EXPECT_EQ(m_registry->checkpoint(), identity("Level.alpha", "world.flag", "flag"));
}

} // namespace KRN::Test
