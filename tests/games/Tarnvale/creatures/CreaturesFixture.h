#pragma once
// Creature brains with the game's companions: the brain fixture's stepping
// and readers, the game's enums, and a registered player with a Grabber
// that can be made to hold a shard. Header only: the creature tests share it.
#include "components/ai/BrainFixture.h"
#include "games/Tarnvale/GameFixture.h"

#include "Tarnvale/DefaultGame.h"
#include "Tarnvale/GameStructs.h"
#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/player/PlayableCharacter.h"

namespace KorrinGames::Test {

class CreaturesTest : public KRN::Test::BrainTest {
protected:
    void SetUp() override
    {
        BrainTest::SetUp();
        KorrinGames::DefaultGame().initStructs();
        SingleplayerSession::init(); // no player registered
    }
    void TearDown() override
    {
        SingleplayerSession::init();
        BrainTest::TearDown();
    }

    // The player at p, registered as player 0's character, with a Grabber
    // and a Health; not started (load the level after it).
    KRN::Node* makePlayer(KRN::V2f p = KRN::V2f(0.0f, 0.0f), const char* extra = "<Grabber/><Health/>")
    {
        m_player = load("<node name=\"thePlayer\" position=\"" + std::to_string(p.x) + " " + std::to_string(p.y) +
                        "\"><PlayableCharacter characterID=\"0\"/>" + extra + "</node>");
        m_player->addTags(GameTags::player, false);
        EXPECT_TRUE(SingleplayerSession::registerPlayableCharacter(m_player->getComponent<PlayableCharacter>()));
        SingleplayerSession::setPlayerCharacter(0, 0);
        return m_player;
    }
    // The player takes hold of a shard (made on first use), or lets it go.
    void holdShard(bool hold)
    {
        if (!m_shard) {
            m_shard = load(R"(<node name="theShard"><Grabable/></node>)");
            m_shard->addTags(GameTags::shard, false);
        }
        Grabber* grabber = m_player->getComponent<Grabber>();
        grabber->setTargetGrabable(m_shard->getComponent<Grabable>());
        grabber->setGrabState(hold ? Grabber::Holding : Grabber::Idle);
    }
    static void playersLoaded()
    {
        the<KRN::EventManager>()->getEvent(KRN::Symbolize("playersLoaded"))->emit(nullptr);
    }

    KRN::Node* m_player = nullptr;
    KRN::Node* m_shard = nullptr;
};

} // namespace KorrinGames::Test
