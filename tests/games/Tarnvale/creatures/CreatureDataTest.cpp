// The game's creatures as the data builds them: every XML file under
// data/Tarnvale, read as text.
#include "common/TestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Found {
    std::string file;
    const TiXmlElement* node;
    const TiXmlElement* component;
    std::string name() const
    {
        const char* n = node->Attribute("name") ? node->Attribute("name") : node->Attribute("templateName");
        return std::string(n ? n : "?") + " in " + file;
    }
};

class CreatureData : public testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(KRN::Test::sourceDir() + "/data/Tarnvale"))
            if (entry.is_regular_file() && entry.path().extension() == ".xml") {
                m_docs.push_back(std::make_unique<TiXmlDocument>());
                ASSERT_TRUE(m_docs.back()->LoadFile(entry.path().string())) << entry.path();
                m_files.push_back(entry.path().string());
            }
    }
    // Every node that carries one of the components as a direct child.
    std::vector<Found> nodesWith(std::initializer_list<const char*> components) const
    {
        std::vector<Found> out;
        for (size_t i = 0; i < m_docs.size(); ++i)
            collect(m_docs[i]->RootElement(), components, m_files[i], out);
        return out;
    }

private:
    static void collect(const TiXmlElement* e, std::initializer_list<const char*> components, const std::string& file,
                        std::vector<Found>& out)
    {
        for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
            for (const char* component : components)
                if (c->ValueStr() == component && e->ValueStr() == "node")
                    out.push_back({file, e, c});
            collect(c, components, file, out);
        }
    }

    std::vector<std::unique_ptr<TiXmlDocument>> m_docs;
    std::vector<std::string> m_files;
};

} // namespace

// A flying bird leans into its heading, turned up to half a circle when it
// flies west: its mirror must run along its heading (flipX off), or a
// turned bird flies upside down.
TEST_F(CreatureData, EveryFlyingBirdWithAnAnimatedRigMirrorsAcrossItsHeading)
{
    const std::vector<Found> birds = nodesWith({"BirdFlyingMovement"});
    ASSERT_GT(birds.size(), 10u) << "the AI birds of the yards and the player";
    for (const Found& bird : birds)
        if (const TiXmlElement* controller = bird.node->FirstChildElement("AnimationController")) {
            const char* flipX = controller->Attribute("flipX");
            EXPECT_TRUE(flipX && std::string(flipX) == "false") << bird.name();
        }
}

// Every level lays a path grid over its frame, so no creature's navigation
// switches path finding off.
TEST_F(CreatureData, NoNavigationSwitchesPathFindingOff)
{
    const std::vector<Found> navigations = nodesWith({"Navigate", "WalkToPosition", "FlyToPosition"});
    ASSERT_GT(navigations.size(), 10u) << "the walkers and the AI birds of the levels and yards";
    for (const Found& navigation : navigations) {
        const char* use = navigation.component->Attribute("usePathFinder");
        EXPECT_TRUE(!use || std::string(use) == "true") << navigation.name();
    }
}
