// The ruinsYard's cases, each on its yard level ("yard_ruinsYard"): the
// statue put together on its base, and the vase broken and put back.
#include "games/Tarnvale/yards/YardLevel.h"

#include "Tarnvale/environment/CheckReassembly.h"
#include "Tarnvale/environment/ReassembleBase.h"
#include "Tarnvale/environment/ReassemblePart.h"
#include "Tarnvale/environment/Grabable.h"
#include "components/box2d/BreakOnCollision.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

// The events heard on the nodes a case listens to, in order.
struct RuinsEars {
    struct Ear {
        RuinsEars* ears;
        std::string name;
        void hear(void* payload)
        {
            ears->names.push_back(name);
            ears->payloads.push_back(payload);
            if (ears->onHear)
                ears->onHear(name, payload);
        }
    };
    void listen(Node* node, const char* name)
    {
        ears.push_back({this, name});
        the<EventManager>()->getEvent(node, name)->connectMethod<Ear, &Ear::hear>(&ears.back());
    }
    size_t count(const std::string& name) const { return size_t(std::count(names.begin(), names.end(), name)); }
    std::vector<std::string> names;
    std::vector<void*> payloads;
    std::function<void(const std::string&, void*)> onHear;
    std::deque<Ear> ears;
};

class RuinsYard : public YardLevel {
protected:
    // Frames of the game, not drawn; the draw stages (where the parts and
    // the check work) run.
    void frames(int n) { FrameDriver::frames(n); }
    static Box2dBody* bodyOf(Node* node) { return node->getComponent<Box2dBody>(); }
    // At rest at a place, awake.
    static void setAt(Node* node, V2f position, float angle)
    {
        Box2dBody* body = bodyOf(node);
        body->setPosition(position);
        body->setAngle(angle);
        body->updateNodeTransformation();
        body->setVelocity(V2f(0.0f));
        body->setAngularVelocity(0.0f);
        body->setAwake(true);
    }

};

} // namespace

// The legs set on the base and then the head on the legs, each near its
// place and at rest: each snaps, turns static and is announced; then the
// base announces the statue once and the shrine's gate gives way.
TEST_F(RuinsYard, StatuePartsSetOnTheirPlacesSnapInTurnAndTheWholeStatueOpensTheGate)
{
    loadYard("ruinsYard");
    Node* base = nodeNamed("ruinsYard.statueBase");
    Node* legs = nodeNamed("ruinsYard.statueLegs");
    Node* head = nodeNamed("ruinsYard.statueHead");
    Node* gate = nodeNamed("ruinsYard.shrineGate");
    ASSERT_TRUE(base && legs && head && gate);
    RuinsEars ears;
    ears.listen(legs, "partAssembled");
    ears.listen(head, "partAssembled");
    ears.listen(base, "assembled");
    frames(10);
    EXPECT_TRUE(ears.names.empty()) << "lying apart";

    // The head first on the legs' place: the legs are not in yet.
    setAt(head, V2f(12.0f, -9.7f), 0.0f);
    frames(1);
    EXPECT_FALSE(head->getComponent<KorrinGames::ReassemblePart>()->assembled);
    setAt(head, V2f(20.0f, -12.0f), 0.0f);

    struct Case {
        Node* part;
        V2f near;
        V2f place;
    };
    for (const Case c : {Case{legs, V2f(12.3f, -10.6f), V2f(12.0f, -10.8f)},
                         Case{head, V2f(11.7f, -9.5f), V2f(12.0f, -9.7f)}}) {
        SCOPED_TRACE(c.part->name().c_str());
        const size_t before = ears.names.size();
        setAt(c.part, c.near, 0.1f);
        frames(1);
        ASSERT_EQ(ears.names.size(), before + 1);
        EXPECT_EQ(ears.names.back(), "partAssembled");
        EXPECT_EQ(ears.payloads.back(), c.part->getComponent<KorrinGames::ReassemblePart>());
        EXPECT_NEAR(bodyOf(c.part)->position().x, c.place.x, 1e-4f);
        EXPECT_NEAR(bodyOf(c.part)->position().y, c.place.y, 1e-4f);
        EXPECT_NEAR(bodyOf(c.part)->angle(), 0.0f, 1e-5f);
        EXPECT_EQ(bodyOf(c.part)->bodyType(), b2_staticBody);
        EXPECT_EQ(ears.count("assembled"), 0u) << "not before the last part";
    }
    EXPECT_TRUE(gate->active());
    frames(6);
    EXPECT_EQ(ears.count("assembled"), 1u);
    EXPECT_TRUE(base->getComponent<KorrinGames::ReassembleBase>()->reassembled);
    EXPECT_FALSE(gate->active()) << "the shrine opens";
    frames(30);
    EXPECT_EQ(ears.count("assembled"), 1u);
    EXPECT_EQ(ears.count("partAssembled"), 2u);
    EXPECT_NEAR(bodyOf(head)->position().y, -9.7f, 1e-4f) << "it stays";
}

// The vase dropped breaks into foot, belly and neck; pulled apart, then set
// back as they lay at the break and left to fall asleep, they count one by
// one, a sliver appears at the neck and the vase is whole once.
TEST_F(RuinsYard, TheBrokenVasePutBackTogetherGivesASliverAtItsNeck)
{
    loadYard("ruinsYard");
    Node* vase = nodeNamed("ruinsYard.vase");
    ASSERT_NE(vase, nullptr);
    auto* check = vase->getComponent<KorrinGames::CheckReassembly>();
    ASSERT_NE(check, nullptr);
    RuinsEars ears;
    ears.listen(vase, "break");
    ears.listen(vase, "assemblePart");
    ears.listen(vase, "assembled");
    // The pieces' places and angles the moment they were made, and the
    // neck's mass centre the moment the vase is whole again.
    std::vector<std::pair<V2f, float>> atBreak;
    V2f neckWhenWhole(0.0f);
    ears.onHear = [&](const std::string& name, void* payload) {
        if (name == "break")
            for (PoolHandle piece : static_cast<BreakOnCollision*>(payload)->pieces())
                if (Node* node = NodeManager::getNode(piece))
                    atBreak.push_back({bodyOf(node)->position(), bodyOf(node)->angle()});
        if (name == "assembled" && !check->pieces().empty())
            if (auto* neck = resolveComponent<Box2dBody>(check->pieces().back().body))
                neckWhenWhole = neck->massCenter();
    };

    // Dropped beside its column onto the pavement, once the level has
    // settled and the collision events' first half second has passed.
    frames(40);
    ASSERT_EQ(ears.count("break"), 0u) << "standing on its column";
    Box2dBody* whole = bodyOf(vase);
    whole->setModelPosition(V2f(9.0f, -8.0f));
    whole->setModelVelocity(V2f(0.0f, -6.0f));
    for (int f = 0; f < 60 && ears.count("break") == 0; ++f)
        frames(1);
    ASSERT_EQ(ears.count("break"), 1u) << "the vase did not break";
    ASSERT_EQ(atBreak.size(), 3u);
    ASSERT_TRUE(check->broken());
    ASSERT_EQ(check->pieces().size(), 3u);
    std::vector<Node*> pieces;
    for (int i = 1; i <= 3; ++i) {
        Node* piece = nodeNamed(("vase_part_" + std::to_string(i)).c_str());
        ASSERT_NE(piece, nullptr);
        EXPECT_NE(piece->getComponent<KorrinGames::Grabable>(), nullptr) << "carried like the vase";
        pieces.push_back(piece);
    }

    // Pulled apart.
    frames(20);
    setAt(pieces[1], V2f(15.0f, -11.0f), 0.0f);
    frames(1);
    EXPECT_TRUE(check->separated());
    EXPECT_EQ(ears.count("assemblePart"), 0u);

    // Set back as they lay, a little higher so they settle onto the
    // pavement, and left to fall asleep.
    for (size_t i = 0; i < pieces.size(); ++i)
        setAt(pieces[i], atBreak[i].first + V2f(0.0f, 0.05f), atBreak[i].second);
    for (int f = 0; f < 240 && ears.count("assembled") == 0; ++f)
        frames(1);
    EXPECT_EQ(ears.count("assemblePart"), 2u);
    ASSERT_EQ(ears.count("assembled"), 1u);
    // A spawned node goes by its handle: found by its template.
    Node* sliver = nullptr;
    std::vector<Component*> slivers;
    ComponentManager::getComponents(slivers, FixedSymbolize("Sliver"));
    for (Component* c : slivers) {
        if (c->owner()->myTemplateName() == FixedSymbolize("sliver"))
            sliver = c->owner();
    }
    ASSERT_NE(sliver, nullptr) << "the reward";
    EXPECT_NEAR(sliver->position().x, neckWhenWhole.x, 1e-3f);
    EXPECT_NEAR(sliver->position().y, neckWhenWhole.y, 1e-3f);
    EXPECT_NEAR(neckWhenWhole.y - bodyOf(pieces[0])->massCenter().y, 1.6f, 0.1f) << "on top of the stack";
    frames(30);
    EXPECT_EQ(ears.count("assembled"), 1u);

    // The reward is a real sliver: the bird beside it takes it.
    const PoolHandle reward = sliver->handle;
    Node* bird = nodeNamed("thePlayer");
    ASSERT_NE(bird, nullptr);
    Box2dBody* birdBody = bodyOf(bird);
    birdBody->setModelPosition(sliver->worldPosition() + V2f(1.5f, 0.0f));
    birdBody->setModelVelocity(V2f(0.0f));
    for (int f = 0; f < 90 && NodeManager::isValid(reward); ++f)
        frames(1);
    EXPECT_FALSE(NodeManager::isValid(reward)) << "collected";
}
