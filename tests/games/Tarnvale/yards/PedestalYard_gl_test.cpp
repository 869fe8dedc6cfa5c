// The pedestalYard's case on its yard level ("yard_pedestalYard").
#include "games/Tarnvale/yards/YardLevel.h"

#include "Tarnvale/environment/ShardDropZone.h"
#include "Tarnvale/environment/ShardProgressCircle.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/ui/PropertyLabel.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Reads the pedestal's state as a player would see it: the state names of the ring's triangles and
// the text of the HUD's counter.
class PedestalYard : public YardLevel {
protected:
    static std::string triangleState(KorrinGames::ShardProgressCircle* circle, unsigned i)
    {
        // The triangles are the direct children of the circle's node, so i is both the child index
        // and the storage order.
        Node* anim = circle->owner()->children()[i]->getChild(Symbolize("animation"), false);
        return anim->getComponent<AnimationStateMachine>()->currentStateName().c_str();
    }
    static std::string label()
    {
        // Without the HUD node this gives an empty text, so a comparison with "pedestal: 0" fails
        // instead of crashing.
        Node* node = nodeNamed("pedestalHud.storedShards");
        return node ? node->getComponent<PropertyLabel>()->displayText() : "";
    }
};

// The game times of the global events heard.
struct PedestalEars {
    // The event gets a pointer to the stored Ear, so the Ear goes into the container before it is
    // connected.
    void listen(const char* name)
    {
        ears.push_back({this, name});
        the<EventManager>()->getEvent(Symbolize(name))->connectMethod<Ear, &Ear::hear>(&ears.back());
    }
    // Disconnects each Ear before its memory goes. The events are looked up with findEvent and
    // skipped if absent, as the test shuts the game states down while its ears still exist.
    ~PedestalEars()
    {
        for (Ear& ear : ears)
            if (Event* event = the<EventManager>()->findEvent(Symbolize(ear.name.c_str())))
                event->disconnect(&ear);
    }
    struct Ear {
        PedestalEars* owner;
        std::string name;
        void hear(void*) { owner->heard.push_back({name, the<GameClock>()->gameTime()}); }
    };
    // A deque, because push_back leaves earlier elements where they are; a vector could move them
    // and leave the events with dangling pointers.
    std::deque<Ear> ears;
    std::vector<std::pair<std::string, double>> heard;
};

} // namespace

// Three shards let go in the pedestal's area in turn are pulled in and
// stored at triangles 0, 1 and 2; "pedestalFull" comes once, two seconds
// after the third. Loaded again, the yard shows the three from its first tick.
TEST_F(PedestalYard, ThreeShardsFillTheRingAndTheYardLoadedAgainShowsThemFull)
{
    // Progress left by an earlier run could show shards as stored already, so the folder is
    // cleared before the yard loads.
    std::filesystem::remove_all(yardProgressFolder());
    SavegameManager* saves = Singleton<SavegameManager>::instance();
    saves->setUser(FixedSymbolize(System::username().c_str()));
    UniqueObjectManager* registry = Singleton<UniqueObjectManager>::instance();
    registry->reset();

    loadYard("pedestalYard");
    Node* pedestal = nodeNamed("shardPedestal");
    ASSERT_NE(pedestal, nullptr);
    auto* zone = pedestal->getComponent<KorrinGames::ShardDropZone>();
    auto* circle = zone->progressCircle();
    ASSERT_NE(circle, nullptr);
    ASSERT_EQ(circle->numTriangles(), 3u);
    const V2f drop = pedestal->getChildByPath("attractTo")->worldPosition() + V2f(2.0f, 1.0f);
    PedestalEars ears;
    ears.listen("shardReturned");
    ears.listen("pedestalFull");

    FrameDriver::frames(2);
    EXPECT_EQ(label(), "pedestal: 0");
    for (unsigned i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Node* shard = nodeNamed(("pedestalShard" + std::to_string(i + 1)).c_str());
        ASSERT_NE(shard, nullptr);
        auto* body = shard->getComponent<Box2dBody>();
        body->setPosition(drop);
        body->setVelocity(V2f(0.0f, 0.0f));
        // Stops as soon as the shard goes inactive; 240 frames are four seconds at 60 frames a
        // second.
        for (int frame = 0; frame < 240 && shard->active(); ++frame)
            FrameDriver::frame();
        ASSERT_FALSE(shard->active()) << "stored within four seconds";
        EXPECT_EQ(triangleState(circle, i), "full");
        // The last triangle has no successor to look at.
        if (i < 2) {
            EXPECT_EQ(triangleState(circle, i + 1), "empty");
        }
        EXPECT_EQ(zone->numShardsStored(), i + 1);
        EXPECT_EQ(label(), "pedestal: " + std::to_string(i + 1));
    }
    // Exactly three entries means "pedestalFull" has not come yet, so the last one is the third
    // shard's time.
    ASSERT_EQ(ears.heard.size(), 3u);
    const double third = ears.heard.back().second;
    // 150 frames are 2.5 seconds, past the two-second delay; a total of four then also rules out a
    // second "pedestalFull" in that time.
    FrameDriver::frames(150);
    ASSERT_EQ(ears.heard.size(), 4u);
    EXPECT_EQ(ears.heard.back().first, "pedestalFull");
    EXPECT_NEAR(ears.heard.back().second - third, 2.0, 1.0 / 30.0);
    ASSERT_TRUE(saves->saveProgress(nullptr));

    switchToYard("pedestalYard");
    // The node and its components are fetched anew, since the earlier pointers belong to the yard
    // before the switch.
    pedestal = nodeNamed("shardPedestal");
    ASSERT_NE(pedestal, nullptr);
    zone = pedestal->getComponent<KorrinGames::ShardDropZone>();
    circle = zone->progressCircle();
    EXPECT_EQ(zone->numShardsStored(), 3u);
    FrameDriver::frame();
    EXPECT_EQ(label(), "pedestal: 3");
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(triangleState(circle, i), "full") << i;

    gameStates->shutdown();
    gameStates = nullptr;
    registry->reset();
    Singleton<SavegameManager>::destroyInstance();
    std::filesystem::remove_all(yardProgressFolder());
}
