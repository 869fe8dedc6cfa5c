// The extinguisher on a real trigger: what enters puts out its parent's fire.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "Tarnvale/fire/Burnable.h"
#include "Tarnvale/fire/Extinguisher.h"

#include <string>
#include <vector>

namespace KorrinGames::Test {

// Drops pieces of wood into troughs that carry an Extinguisher and checks which fires go out.
// trough and wood supply the scene text; physics ticks move the wood until the trough's Trigger
// reports it, and the extinguisher then acts on the parent of what entered. The cases of the table
// stand side by side in one world and fall together, each with its own listeners for entering and
// for extinction.
class ExtinguisherTest : public EnvironmentTest {
protected:
    // A trough 4 wide with its top at y 0.5, at x.
    static KRN::Node* trough(float x, const std::string& extinguisher)
    {
        // The whole part of x goes into the name, so troughs need different whole positions to
        // have different names.
        return load("<node name=\"trough" + std::to_string(int(x)) + "\" position=\"" + std::to_string(x) + R"( 0">
            <Box2dBody bodyType="static"/><Path points="-2 -0.5, 2 -0.5, 2 0.5, -2 0.5"/>
            <Box2dFixture collisionCategory="environment" collisionMask="dynamic"/><Trigger/>
            <Extinguisher )" + extinguisher + "/></node>");
    }
    // A piece of wood at 3 above x; it is dropped at 20 units a second.
    static std::string wood(const std::string& name, float x, const std::string& more = "")
    {
        // Without gravity the wood hangs still until it is given a speed, and then keeps that
        // speed on the way down.
        return "<node name=\"" + name + "\" position=\"" + std::to_string(x) + R"( 3">
            <Box2dBody gravityScale="0"/><Path points="-0.5 -0.1, 0.5 -0.1, 0.5 0.1, -0.5 0.1"/>
            <Box2dFixture density="1" collisionCategory="dynamic" collisionMask="environment"/>)" +
               more + "</node>";
    }
};

TEST_F(ExtinguisherTest, PutsOutTheBurnableOfTheEnteringNodesParentOnly)
{
    struct Case {
        const char* what;
        const char* extinguisher; // attributes
        const char* holder;       // the parent's own components, or null for a wood without parent
        const char* onWood;       // the entering node's own components
        bool lit;                 // the fire is lit before it falls
        bool inactiveBurnable;
        // Only meaningful for a lit fire, since the final check expects burning when lit is true
        // and out is false. The fire that is never lit has out set and still expects 0
        // extinctions.
        bool out;
        int extinctions;
    };
    // Every fire has duration 0 and so cannot burn out by itself; an extinction heard here comes
    // from the trough. Neither an inactive extinguisher, nor an inactive burnable, nor
    // extinguishOutOfFire="false" saves the parent's fire.
    const Case cases[] = {
        {"burnable on the entering node", "", "", R"(<Burnable burningDuration="0"/>)", true, false, false, 0},
        {"burnable on its parent", "", R"(<Burnable burningDuration="0"/>)", "", true, false, true, 1},
        {"parent's burnable not burning", "", R"(<Burnable burningDuration="0"/>)", "", false, false, true, 0},
        {"no parent", "", nullptr, R"(<Burnable burningDuration="0"/>)", true, false, false, 0},
        {"extinguisher inactive, no extinguishOutOfFire", R"(active="false")",
         R"(<Burnable burningDuration="0" extinguishOutOfFire="false"/>)", "", true, false, true, 1},
        {"burnable inactive", "", R"(<Burnable burningDuration="0"/>)", "", true, true, true, 1},
    };
    std::vector<Burnable*> fires;
    // Sized once and not grown later, so no element moves after listen has been called on it.
    std::vector<EnvironmentEars> ears(std::size(cases));
    std::vector<EnvironmentEars> enters(std::size(cases));
    std::vector<KRN::Box2dBody*> bodies;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // A trough reaches 2 to either side and a piece of wood 0.5, so at 10 apart no wood can
        // touch a neighbour's trough.
        const float x = 10.0f * float(i);
        enters[i].listen(trough(x, c.extinguisher), {"onEnter"});
        KRN::Node* burning = nullptr;
        KRN::Node* entering = nullptr;
        if (c.holder) {
            const std::string name = "stick" + std::to_string(i);
            burning = load("<node name=\"" + name + "\">" + c.holder + wood("wood", x, c.onWood) + "</node>");
            entering = burning->getChild(KRN::Symbolize("wood"), false);
            // In the first case the holder has no burnable, so the fire to watch is the one on the
            // wood itself.
            if (!burning->getComponent<Burnable>())
                burning = entering;
        } else {
            burning = entering = load(wood("log" + std::to_string(i), x, c.onWood));
        }
        Burnable* fire = burning->getComponent<Burnable>();
        if (c.lit)
            fire->setBurning(true);
        // Comes after the lighting, so that the last case is a fire already burning on an inactive
        // burnable.
        if (c.inactiveBurnable)
            fire->setActive(false);
        fires.push_back(fire);
        ears[i].listen(burning, {"onExtinction"});
        bodies.push_back(bodyOf(entering));
    }
    for (KRN::Box2dBody* body : bodies)
        body->setVelocity(KRN::V2f(0.0f, -20.0f));
    // The lower edge of the wood starts at 2.9 and the trough's top is at 0.5: 2.4 units at 20 a
    // second take 0.12 s. The 15 frames last 0.25 s, which leaves time to spare.
    for (int frame = 0; frame < 15; ++frame) {
        ticks(3);
        endFrame(1.0 / 60.0);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        // Without this the cases that expect no extinction would also pass if the wood had missed
        // the trough. It must have entered exactly once.
        ASSERT_EQ(enters[i].payloads, std::vector<void*>{bodies[i]->owner()}) << "the wood entered";
        EXPECT_EQ(fires[i]->isBurning(), !cases[i].out && cases[i].lit);
        EXPECT_EQ(ears[i].names.size(), size_t(cases[i].extinctions));
        if (cases[i].extinctions) {
            EXPECT_EQ(ears[i].payloads.at(0), fires[i]);
        }
    }
}

TEST_F(ExtinguisherTest, SavesItsUnusedSpeed)
{
    EXPECT_EQ(classPropertyNames("Extinguisher"), std::vector<std::string>{"extinguishSpeed"});
    EXPECT_EQ(Extinguisher::Def().extinguishSpeed, 20.0f);
    // 5 differs from the default of 20, so the saved text can only come from the loaded attribute.
    KRN::Node* node = load(R"(<node name="tub"><Extinguisher extinguishSpeed="5"/></node>)");
    TiXmlElement parent("node");
    ASSERT_TRUE(node->getComponent<Extinguisher>()->saveToXml(&parent, true));
    EXPECT_STREQ(parent.FirstChildElement("Extinguisher")->Attribute("extinguishSpeed"), "5.0");
}

} // namespace KorrinGames::Test
