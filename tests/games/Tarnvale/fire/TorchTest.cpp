// Torch, cresset and candle: following the own burnable, lighting what
// stays in the fire, putting out on leaving, the look by threshold, and the
// cresset handing its flame on.
#include "games/Tarnvale/GameFixture.h"

#include "Tarnvale/fire/Burnable.h"
#include "Tarnvale/fire/Candle.h"
#include "Tarnvale/fire/Cresset.h"
#include "Tarnvale/fire/Torch.h"
#include "components/logic/Trigger.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/rendering/SpriteRenderer.h"

#include <string>
#include <vector>

namespace KorrinGames::Test {

namespace {

// The four effect children a torch switches, each with an emitter that
// starts switched off.
std::string torchEffects()
{
    // The names have to match those under which the torch finds its effects; emits looks the
    // children up by them too.
    std::string xml;
    for (const char* name : {"startUpEffect", "smokeEffect", "glowEffect", "fireEffect"})
        xml += std::string("<node name=\"") + name + "\"><ParticleSystem needsCamera=\"false\" enabled=\"false\"/></node>";
    return xml;
}

// Colours blended by float arithmetic.
void expectColour(const KRN::Color4f& actual, const KRN::Color4f& expected)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "component " << i;
}

} // namespace

// Checks how a torch and its variants follow a burnable, light others and show their state.
// makeFire builds the fire place and makeStick something to be lit, each starting its node before
// connecting a listener, heard for the fire and sticks for what it lights. No physics runs: the
// tests send the trigger's events by name, with the node that stays or leaves as payload, and call
// update themselves where the look matters.
class TorchTest : public GameTest {
protected:
    // A fire place of the class, with a burnable of its own unless told
    // otherwise, its fire trigger, a reddish sprite and the four effects.
    KRN::Node* makeFire(const char* className, const std::string& attributes = "", bool ownBurnable = true,
                        bool sprite = true, bool effects = true)
    {
        std::string xml = "<node name=\"fire\">";
        if (ownBurnable)
            xml += "<Burnable burningDuration=\"0\"/>";
        xml += std::string("<") + className + " " + attributes + "/><Trigger name=\"fireTrigger\" sendStayEvent=\"true\"/>";
        // A tint other than white, so that a sprite going back to its own colour can be told from
        // one reset to plain white.
        if (sprite)
            xml += "<SpriteRenderer needsCamera=\"false\" blendColor=\"1 0.5 0.5 1\"/>";
        if (effects)
            xml += torchEffects();
        xml += "</node>";
        KRN::Node* node = load(xml.c_str());
        start();
        heard.listen(node, {"onFireStart", "onFireStop"});
        return node;
    }
    // All sticks made in a test report to the same list, which does not say which of them sent an
    // event.
    KRN::Node* makeStick(const char* name = "stick", const std::string& attributes = "")
    {
        KRN::Node* node = load(("<node name=\"" + std::string(name) + "\"><Burnable " + attributes + "/></node>").c_str());
        start();
        sticks.listen(node, {"onIgnition", "onReignition", "onExtinction"});
        return node;
    }
    // The child has to exist, so this is only for fires built with effects.
    static bool emits(KRN::Node* fire, const char* effect)
    {
        return fire->getChild(KRN::Symbolize(effect), false)->getComponent<KRN::ParticleSystem>()->enabled();
    }

    HeardEvents heard;
    HeardEvents sticks;
};

TEST_F(TorchTest, FollowsItsBurnableAndSendsEachChangeOnce)
{
    KRN::Node* fire = makeFire("Torch");
    Torch* torch = fire->getComponent<Torch>();
    Burnable* own = fire->getComponent<Burnable>();
    EXPECT_FALSE(torch->isBurning());
    own->setBurning(true);
    EXPECT_TRUE(torch->isBurning());
    // Neither this nor the call on the torch below may add an event, and the same goes for putting
    // out the torch once the burnable has already done so.
    own->setBurning(true); // a relighting changes nothing
    torch->setIsBurning(true);
    own->setBurning(false);
    EXPECT_FALSE(torch->isBurning());
    torch->setIsBurning(false);
    EXPECT_EQ(heard.names, (std::vector<std::string>{"onFireStart", "onFireStop"}));
    // The payload is the node, not the torch component.
    EXPECT_EQ(heard.payloads[0], fire);
}

TEST_F(TorchTest, LightsAStayingBurnableAtEveryStayButNeverAnInactiveOne)
{
    KRN::Node* fire = makeFire("Torch");
    KRN::Node* stick = makeStick();
    KRN::Node* wet = makeStick("wet");
    wet->getComponent<Burnable>()->setActive(false);
    send(fire, "fireTrigger_onStay", stick); // an unlit torch lights nothing
    EXPECT_FALSE(stick->getComponent<Burnable>()->isBurning());

    fire->getComponent<Torch>()->setIsBurning(true);
    send(fire, "fireTrigger_onStay", stick);
    send(fire, "fireTrigger_onStay", stick);
    send(fire, "fireTrigger_onStay", wet);
    // The first stay lights the stick and the second relights it. The wet stick reports to this
    // list as well, so the two entries also show that it sent nothing.
    EXPECT_EQ(sticks.names, (std::vector<std::string>{"onIgnition", "onReignition"}));
    EXPECT_EQ(sticks.payloads[0], fire->getComponent<Torch>());
    EXPECT_FALSE(wet->getComponent<Burnable>()->isBurning());
}

TEST_F(TorchTest, LeavingPutsOutTheParentsBurnableWhenItAsks)
{
    KRN::Node* fire = makeFire("Torch");
    KRN::Node* holder = load(R"(<node name="holder"><Burnable extinguishOutOfFire="true"/>
        <node name="handle"><Burnable extinguishOutOfFire="true"/></node></node>)");
    KRN::Node* keeper = load(R"(<node name="keeper"><Burnable/><node name="tip"/></node>)");
    start();
    KRN::Node* handle = holder->getChild(KRN::Symbolize("handle"), false);
    // The torch itself stays unlit throughout this test, so putting out on leaving does not depend
    // on its burning.
    for (KRN::Node* n : {holder, handle, keeper})
        n->getComponent<Burnable>()->setBurning(true);
    // The handle leaves, yet it is the holder's fire that goes out. The handle's own burnable asks
    // for the same and burns on, because only the parent is considered.
    send(fire, "fireTrigger_onExit", handle);
    // This parent has a burning burnable too, but leaves extinguishOutOfFire at its default, so it
    // keeps its fire.
    send(fire, "fireTrigger_onExit", keeper->getChild(KRN::Symbolize("tip"), false));
    send(fire, "fireTrigger_onExit", holder); // a root: no parent
    EXPECT_FALSE(holder->getComponent<Burnable>()->isBurning());
    EXPECT_TRUE(handle->getComponent<Burnable>()->isBurning());
    EXPECT_TRUE(keeper->getComponent<Burnable>()->isBurning());
}

TEST_F(TorchTest, ShowsItsStateBySpriteColourAndEffectThresholds)
{
    KRN::Node* fire = makeFire("Torch", "startSmokeFX=\"0\" burnedBlendColor=\"0.2 0.1 0 1\"");
    Torch* torch = fire->getComponent<Torch>();
    KRN::SpriteRenderer* sprite = fire->getComponent<KRN::SpriteRenderer>();
    // The look is brought up to date in this pass, so it is called by hand after each change of
    // state.
    torch->update(KRN::UpdateStage::FrameDraw);
    EXPECT_EQ(sprite->blendColor(), KRN::Color4f(1.0f, 0.5f, 0.5f, 1.0f));
    // A threshold of 0 emits also while the torch does not burn.
    EXPECT_TRUE(emits(fire, "smokeEffect"));
    for (const char* effect : {"startUpEffect", "glowEffect", "fireEffect"})
        EXPECT_FALSE(emits(fire, effect)) << effect;

    torch->setIsBurning(true);
    torch->update(KRN::UpdateStage::FrameDraw);
    // One update is enough for the whole burned colour, and also for the fire effect, whose
    // default threshold is 1. The look does not build up over several frames.
    expectColour(sprite->blendColor(), KRN::Color4f(0.2f, 0.1f, 0.0f, 1.0f));
    for (const char* effect : {"startUpEffect", "smokeEffect", "glowEffect", "fireEffect"})
        EXPECT_TRUE(emits(fire, effect)) << effect;

    torch->setIsBurning(false);
    torch->update(KRN::UpdateStage::FrameDraw);
    // Compared exactly: the sprite's own colour must come back as it was, without a trace of the
    // blending.
    EXPECT_EQ(sprite->blendColor(), KRN::Color4f(1.0f, 0.5f, 0.5f, 1.0f));
    EXPECT_FALSE(emits(fire, "fireEffect"));
}

TEST_F(TorchTest, WithoutSpriteOrEffectsTheRestStillWorks)
{
    // First a fire with effects and no sprite, then one with a sprite and no effects. The second
    // has no burnable either, so its torch is lit directly.
    KRN::Node* bare = makeFire("Torch", "", true, false, true);
    bare->getComponent<Torch>()->setIsBurning(true);
    bare->getComponent<Torch>()->update(KRN::UpdateStage::FrameDraw);
    EXPECT_TRUE(emits(bare, "fireEffect"));

    KRN::Node* plain = load(R"(<node name="plain"><Torch burnedBlendColor="0 0 1 1"/><Trigger name="fireTrigger"/>
        <SpriteRenderer needsCamera="false"/></node>)");
    start();
    plain->getComponent<Torch>()->setIsBurning(true);
    plain->getComponent<Torch>()->update(KRN::UpdateStage::FrameDraw);
    EXPECT_EQ(plain->getComponent<KRN::SpriteRenderer>()->blendColor(), KRN::Color4f(0.0f, 0.0f, 1.0f, 1.0f));
}

TEST_F(TorchTest, DeactivatingTheTorchDeactivatesItsFireTrigger)
{
    KRN::Node* fire = makeFire("Torch");
    KRN::Trigger* trigger = fire->getComponent<KRN::Trigger>();
    fire->getComponent<Torch>()->setActive(false);
    EXPECT_FALSE(trigger->active());
    // Activation is passed on as well; otherwise a torch switched off once would never again
    // notice what stays in its fire.
    fire->getComponent<Torch>()->setActive(true);
    EXPECT_TRUE(trigger->active());
}

TEST_F(TorchTest, CressetHandsItsFlameOnInTheSameCall)
{
    KRN::Node* fire = makeFire("Cresset");
    Cresset* cresset = fire->getComponent<Cresset>();
    EXPECT_FALSE(cresset->isBurning());
    fire->getComponent<Burnable>()->setBurning(true);
    ASSERT_TRUE(cresset->isBurning());
    KRN::Node* stick = makeStick();
    // Within this one call the stick is lit, and the cresset and its own burnable go out.
    send(fire, "fireTrigger_onStay", stick);
    EXPECT_TRUE(stick->getComponent<Burnable>()->isBurning());
    // The payload is a void pointer, so the address compared has to be that of the Torch part of
    // the cresset.
    EXPECT_EQ(sticks.payloads.at(0), static_cast<Torch*>(cresset));
    EXPECT_FALSE(cresset->isBurning());
    EXPECT_FALSE(fire->getComponent<Burnable>()->isBurning());
    // Both the cresset and its burnable went out, but the stop is sent only once.
    EXPECT_EQ(heard.names, (std::vector<std::string>{"onFireStart", "onFireStop"}));
}

TEST_F(TorchTest, CressetWithoutBurningBurnableStaysLitAndSpurnsInactiveBurnables)
{
    struct Case {
        const char* name;
        bool ownBurnable;
    };
    // Both rounds run in the same world. That does no harm, as each event is sent straight to the
    // fire made in its own round.
    for (const Case& c : {Case{"no own burnable", false}, Case{"own burnable not burning", true}}) {
        SCOPED_TRACE(c.name);
        KRN::Node* fire = makeFire("Cresset", "", c.ownBurnable);
        Cresset* cresset = fire->getComponent<Cresset>();
        // Lights the cresset alone; its own burnable, where there is one, stays unlit. With no
        // burning burnable to give its flame away, the cresset lights both sticks and keeps
        // burning.
        cresset->setIsBurning(true); // lit some other way
        KRN::Node* a = makeStick("a");
        KRN::Node* b = makeStick("b");
        send(fire, "fireTrigger_onStay", a);
        send(fire, "fireTrigger_onStay", b);
        EXPECT_TRUE(a->getComponent<Burnable>()->isBurning());
        EXPECT_TRUE(b->getComponent<Burnable>()->isBurning());
        EXPECT_TRUE(cresset->isBurning());
    }
    KRN::Node* fire = makeFire("Cresset");
    fire->getComponent<Burnable>()->setBurning(true);
    KRN::Node* wet = makeStick("wet");
    wet->getComponent<Burnable>()->setActive(false);
    // Nothing was lit, so nothing is handed on and the cresset keeps its flame.
    send(fire, "fireTrigger_onStay", wet);
    EXPECT_FALSE(wet->getComponent<Burnable>()->isBurning());
    EXPECT_TRUE(fire->getComponent<Cresset>()->isBurning());
}

TEST_F(TorchTest, CressetStartsUnlitAndShowsItAtOnce)
{
    // The emitters are loaded switched off, so a smoke threshold of 0 gives the unlit state
    // something visible to switch on.
    KRN::Node* fire = makeFire("Cresset", "startSmokeFX=\"0\"");
    EXPECT_FALSE(fire->getComponent<Cresset>()->isBurning());
    EXPECT_TRUE(emits(fire, "smokeEffect")); // shown at Created, before any frame
    EXPECT_FALSE(emits(fire, "fireEffect"));
    EXPECT_EQ(fire->getComponent<KRN::SpriteRenderer>()->blendColor(), KRN::Color4f(1.0f, 0.5f, 0.5f, 1.0f));
}

TEST_F(TorchTest, CandleLoadsSavesAndIgnoresItsBeacon)
{
    KRN::Node* node = load(R"(<node name="candle"><Candle name="c"/></node>)");
    start();
    Candle* candle = node->getComponent<Candle>();
    ASSERT_NE(candle, nullptr);
    // There is no trigger of that name on the node. The event is sent directly, and the candle
    // only has to come through it and still save itself.
    send(node, "beaconTrigger_onEnter", node);
    TiXmlElement parent("node");
    EXPECT_TRUE(candle->saveToXml(&parent, true));
    ASSERT_NE(parent.FirstChildElement("Candle"), nullptr);
    EXPECT_STREQ(parent.FirstChildElement("Candle")->Attribute("name"), "c");
}

} // namespace KorrinGames::Test
