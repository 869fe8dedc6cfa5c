#pragma once

#include "Tarnvale/levels/GameLevel.h"
#include "audio/SoundChannel.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <set>
#include <vector>

namespace KRN {
class Camera2D;
class Node;
namespace Mixer {
class ChannelGroup;
}
} // namespace KRN

namespace KorrinGames {

class PlayableCharacter;

// The base of the gameplay levels: it registers the level's playable
// characters with the session and starts the driven ones at their start
// nodes, keeps the two cameras, plays the wind around the players and
// saves the user options on "saveOptions".
class DuskraceLevel : public GameLevel {
public:
    // The wind around the followed players: an ambient loop that swells with
    // the wind under them and a flight loop that swells with their speed,
    // filtered brighter the faster they fly.
    class WindSound {
    public:
        // The two looping sounds it plays.
        static constexpr const char* AmbientSound = "windLoopAmbient";
        static constexpr const char* FlightSound = "windLoopFlight";

        ~WindSound() { stop(); }
        // The loops start paused at volume 0; `group` is the flight loop's
        // own channel group under "sfx".
        void init(const char* group);
        void unpause();
        // Once per frame: dt is the scaled game time step (0 while paused).
        void update(float dt);
        // Moves the three smoothed values towards what the largest squared
        // wind strength and body speed ask for.
        void step(float dt, float largestWindSq, float largestSpeedSq);
        void stop();
        void follow(PlayableCharacter* player);
        void setForceGrid(KRN::PoolHandle grid) { m_forceGrid = grid; }

        float windVolume = 0.0f;
        float flightVolume = 0.0f;
        float filterValue = 0.0f;

    private:
        std::set<KRN::PoolHandle> m_players;
        KRN::PoolHandle m_forceGrid;
        KRN::SoundChannel m_ambient;
        KRN::SoundChannel m_flight;
        KRN::Mixer::ChannelGroup* m_group = nullptr;
    };

    explicit DuskraceLevel(const std::vector<KRN::FixedSymbol>& environments);

    void onEnter() override;
    void onExit() override;
    void update() override;

    // A zoom in [0, 1] for a camera that must show the in-game players and
    // the nodes; 0 when there is nothing to show or the camera has no zoom
    // range.
    virtual float getAreaZoom(KRN::Camera2D* camera, const std::vector<PlayableCharacter*>& players,
                              const std::vector<KRN::Node*>& nodes, float factor);
    virtual void showEndPanel();
    virtual void onWin() {}
    virtual float respawnDuration(unsigned) { return 1.5f; }
    virtual float respawnPercent(unsigned) { return 1.0f; }
    // "player<i>startPosition<kind>", else "player<i>startPosition", with i
    // the input id of the character's player; null without either.
    virtual KRN::Node* startPositionNode(PlayableCharacter* character);

    // The shard carrier changes the bird while it carries a shard: the bird's
    // flying speeds and its fold movement's downward force and maximum speed
    // become the factors times their saved values, each movement only when
    // the bird has it. resetBirdSpeed puts the saved values back, the maximum
    // velocity without its setter, so the acceleration set at the adaptation stays.
    void adaptBirdSpeed(KRN::Node* bird, float maxVelocityFactor, float maxGlideVelocityFactor,
                               float impulseFactor, float foldFactor);
    void resetBirdSpeed(KRN::Node* bird);

    WindSound& windSound() { return m_wind; }
    const std::vector<PlayableCharacter*>& playableCharacters() const { return m_playableCharacters; }

protected:
    DuskraceLevel(const std::vector<KRN::FixedSymbol>& environments, const char* kind);
    KRN::Camera2D* mainCamera() const;
    KRN::Camera2D* secondaryCamera() const;

private:
    void onSaveOptions(void*);

    std::vector<PlayableCharacter*> m_playableCharacters;
    WindSound m_wind;
};

} // namespace KorrinGames
