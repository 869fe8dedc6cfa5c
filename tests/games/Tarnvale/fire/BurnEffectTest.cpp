// The burn effect: a burning creature darkened, its emitters on, its
// flight, folding, brain and animator off, its body tumbling; all but the
// tumble undone when the fire goes out.
#include "games/Tarnvale/GameFixture.h"

#include "Tarnvale/fire/BurnEffect.h"
#include "Tarnvale/fire/Burnable.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/Notices.h"

#include <box2d/b2_body.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// Stands in for the bird's fold movement, not built yet, which the burn
// effect only knows by its class name. The flight, the creature brain and the
// animator are the real ones.
class BurnTestFolding : public KRN::Component {
    KRN_COMPONENT_NAMED(BurnTestFolding, "BirdFoldMovement", KRN::Component, 0)
};
KRN_REGISTER_COMPONENT(BurnTestFolding)

int burnEffectNotices = 0;
// The burn effect's own notices; the real flight reports its missing companions.
void countBurnEffectNotice(KRN::WarnLevel::Levels, const char* text, KRN::Node*)
{
    burnEffectNotices += std::string(text).rfind("BurnEffect", 0) == 0;
}

} // namespace

class BurnEffectTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        KRN::Box2dManager::init();
        KRN::Box2dManager::setGravity(KRN::V2f(0.0f, 0.0f));
        burnEffectNotices = 0;
        m_previous = KRN::Notices::subscribe(&countBurnEffectNotice);
        std::srand(7);
    }
    void TearDown() override
    {
        KRN::Notices::subscribe(m_previous);
        GameTest::TearDown();
        KRN::Box2dManager::shutdown();
    }

    // A bird: body, burnable, burn effect, the four components, a red
    // sprite on itself and a plain one on a wing, and the two emitters.
    KRN::Node* makeBird(const char* bodyType = "dynamic", bool effects = true, bool body = true)
    {
        std::string xml = "<node name=\"bird\">";
        if (body)
            xml += std::string("<Box2dBody bodyType=\"") + bodyType +
                   "\"/><Path points=\"-1 -1, 1 -1, 1 1, -1 1\"/><Box2dFixture density=\"1\"/>";
        xml += R"(<Burnable/><BurnEffect/><BirdFlyingMovement/><BirdFoldMovement/><CreatureBrain/><BirdAnimator/>
            <SpriteRenderer needsCamera="false" blendColor="1 0 0 1"/>
            <node name="wing"><SpriteRenderer needsCamera="false"/></node>)";
        if (effects)
            xml += R"(<node name="fireEffect"><ParticleSystem needsCamera="false" enabled="false"/></node>
                <node name="smokeEffect"><ParticleSystem needsCamera="false" enabled="false"/></node>)";
        xml += "</node>";
        KRN::Node* node = load(xml.c_str());
        start();
        return node;
    }
    static std::vector<KRN::Color4f> colours(KRN::Node* bird)
    {
        std::vector<KRN::Component*> sprites;
        bird->getComponents(&sprites, KRN::SpriteRenderer::_info.type, false, true, true);
        std::vector<KRN::Color4f> out;
        for (KRN::Component* c : sprites)
            out.push_back(static_cast<KRN::SpriteRenderer*>(c)->blendColor());
        return out;
    }
    static std::vector<bool> switches(KRN::Node* bird)
    {
        std::vector<bool> out;
        for (const char* name : BurnEffect::disabledWhileBurning)
            out.push_back(
                KRN::ComponentManager::getComponent(KRN::FindFixedSymbol(name), bird->components())->active());
        for (const char* name : {"fireEffect", "smokeEffect"})
            out.push_back(
                bird->getChild(KRN::Symbolize(name), false)->getComponent<KRN::ParticleSystem>()->enabled());
        return out;
    }

    KRN::Notices::Subscriber m_previous = nullptr;
};

TEST_F(BurnEffectTest, IgnitionDarkensStopsAndTumblesExtinctionRestoresWhite)
{
    KRN::Node* bird = makeBird();
    b2Body* body = bird->getComponent<KRN::Box2dBody>()->body();
    body->SetAwake(false);
    Burnable* burnable = bird->getComponent<Burnable>();
    burnable->setBurning(true);
    const KRN::Color4f dark(0.1f, 0.1f, 0.1f, 1.0f);
    EXPECT_EQ(colours(bird), (std::vector<KRN::Color4f>{dark, dark}));
    EXPECT_EQ(switches(bird), (std::vector<bool>{false, false, false, false, true, true}));
    EXPECT_TRUE(body->IsAwake());
    const float spin = body->GetAngularVelocity();
    EXPECT_NE(spin, 0.0f);
    // The impulse r lies in [-6, 6]: the spin is r over the inertia.
    EXPECT_LE(std::abs(spin * body->GetInertia()), 6.0f + 1e-4f);

    burnable->burn(nullptr); // relighting: no further spin
    EXPECT_EQ(body->GetAngularVelocity(), spin);

    burnable->extinguish();
    const KRN::Color4f white(1.0f, 1.0f, 1.0f, 1.0f);
    // The red sprite ends white too: only the live colour was written.
    EXPECT_EQ(colours(bird), (std::vector<KRN::Color4f>{white, white}));
    EXPECT_EQ(switches(bird), (std::vector<bool>{true, true, true, true, false, false}));
    EXPECT_EQ(body->GetAngularVelocity(), spin);
    EXPECT_EQ(burnEffectNotices, 0);
}

TEST_F(BurnEffectTest, StaticOrMissingBodyDoesNotTumble)
{
    KRN::Node* rock = makeBird("static");
    rock->getComponent<Burnable>()->setBurning(true);
    EXPECT_EQ(rock->getComponent<KRN::Box2dBody>()->body()->GetAngularVelocity(), 0.0f);

    KRN::Node* ghost = makeBird("dynamic", true, false);
    ghost->getComponent<Burnable>()->setBurning(true);
    EXPECT_EQ(colours(ghost).at(0), KRN::Color4f(0.1f, 0.1f, 0.1f, 1.0f));
}

TEST_F(BurnEffectTest, MissingEffectChildrenAreSkippedAndReportedOnce)
{
    KRN::Node* bird = makeBird("dynamic", false);
    Burnable* burnable = bird->getComponent<Burnable>();
    burnable->setBurning(true);
    burnable->setBurning(false);
    burnable->setBurning(true);
    EXPECT_EQ(burnEffectNotices, 1);
    EXPECT_EQ(colours(bird).at(1), KRN::Color4f(0.1f, 0.1f, 0.1f, 1.0f));
}

TEST_F(BurnEffectTest, ANodeWithoutTheFourComponentsIsHandled)
{
    KRN::Node* stick = load(R"(<node name="stick"><Burnable/><BurnEffect/>
        <node name="fireEffect"><ParticleSystem needsCamera="false" enabled="false"/></node>
        <node name="smokeEffect"><ParticleSystem needsCamera="false" enabled="false"/></node></node>)");
    start();
    stick->getComponent<Burnable>()->setBurning(true);
    EXPECT_TRUE(stick->getChild(KRN::Symbolize("fireEffect"), false)->getComponent<KRN::ParticleSystem>()->enabled());
    EXPECT_EQ(burnEffectNotices, 0);
}

} // namespace KorrinGames::Test
