/*
 * Runs a level in which player 0 drives one bird, and supplies its wind sound, start places and
 * camera zoom. onEnter() registers the characters, puts the driven one in the game, switches the
 * others off and then starts the wind sound. Each update() passes the frame time to the wind
 * sound, which measures the followed birds and moves its volumes and filter towards new targets.
 * onExit() undoes this before the base class exits. The bird speed, end panel and zoom methods
 * keep no state in the level itself.
 */
#include "Tarnvale/levels/DuskraceLevel.h"

#include "Korrin/Korrin.h"
#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/bird/BirdFlyingMovement.h"
#include "Tarnvale/bird/BirdFoldMovement.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "components/box2d/Box2dBody.h"
#include "components/spatial/ForceGrid.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace KRN;

namespace KorrinGames {

namespace {

// Moves value towards target by at most maxStep without overshooting, within 0 and 1. With a step
// of 0.05 and a target of 0.3, 0.2 becomes 0.25 and 0.28 becomes 0.3.
float approachWind(float value, float target, float maxStep)
{
    const float moved = value < target ? std::min(target, value + maxStep) : std::max(target, value - maxStep);
    return std::clamp(moved, 0.0f, 1.0f);
}

bool isInGame(Node* node)
{
    // A node whose property cannot be read counts as not in the game.
    bool inGame = false;
    return node->getPropertyValue("BirdStateMachine", "isInGame", &inGame) && inGame;
}

} // namespace

// ---- Wind sound

void DuskraceLevel::WindSound::init(const char* group)
{
    SoundManager* sounds = Singleton<SoundManager>::instance();
    windVolume = flightVolume = filterValue = 0.0f;
    // Both sounds start at volume 0, and step() raises them gradually. A sound that is not found
    // is left out, which is why later calls test isPlaying().
    if (Sound* ambient = sounds->get(FixedSymbolize(AmbientSound))) {
        ambient->play(&m_ambient, true);
        m_ambient.setVolume(0.0f);
        m_ambient.setPositioned(false);
        m_ambient.setPriority(20);
        sounds->addToChannelGroup(&m_ambient, Symbolize("environment"));
    }
    // The group has to exist before the equaliser and the flight sound are put in it. The ambient
    // sound goes to another group, so this equaliser does not shape it.
    sounds->registerChannelGroup(Symbolize(group), Symbolize("sfx"), false);
    m_group = sounds->getChannelGroup(Symbolize(group));
    if (m_group) {
        sounds->addDSPEffect(m_group, DSP::ParamEq, false);
        sounds->setDSPParameter(m_group, DSP::ParamEq, DSP::Bandwidth, 2.0f);
    }
    if (Sound* flight = sounds->get(FixedSymbolize(FlightSound))) {
        flight->play(&m_flight, true);
        m_flight.setVolume(0.0f);
        m_flight.setPositioned(false);
        m_flight.setPriority(20);
        sounds->addToChannelGroup(&m_flight, Symbolize(group));
    }
}

void DuskraceLevel::WindSound::unpause()
{
    if (m_ambient.isPlaying())
        m_ambient.setPaused(false);
    if (m_flight.isPlaying())
        m_flight.setPaused(false);
}

void DuskraceLevel::WindSound::follow(PlayableCharacter* player)
{
    // Keeps the handle, not the pointer; update() looks the player up each time and skips one it
    // cannot find.
    if (player)
        m_players.insert(player->handle);
}

void DuskraceLevel::WindSound::update(float dt)
{
    ForceGrid* grid = m_forceGrid ? ForceGrid::getComponent(m_forceGrid) : nullptr;
    // The largest values among the birds count, not their sum. They stay squared for comparing,
    // and step() takes each root once.
    float wind = 0.0f, speed = 0.0f;
    for (PoolHandle handle : m_players) {
        PlayableCharacter* player = PlayableCharacter::getComponent(handle);
        Node* node = player ? player->owner() : nullptr;
        if (!node || !isInGame(node))
            continue;
        ForceGrid::GridPoint* cell = nullptr;
        if (grid && grid->getGridPoint(node->worldPosition(), &cell) && cell) {
            const V2f force = cell->staticForce + cell->dynamicForce;
            wind = std::max(wind, force.x * force.x + force.y * force.y);
        }
        // An underwater bird adds no flight noise, but its wind has already been counted above.
        Symbol animation;
        if (node->getPropertyValue("AnimationStateMachine", "currentState", &animation) &&
            animation == Symbolize("underWater"))
            continue;
        if (const Box2dBody* body = node->getComponent<Box2dBody>()) {
            const V2f v = body->velocity();
            speed = std::max(speed, v.x * v.x + v.y * v.y);
        }
    }
    step(dt, wind, speed);
}

void DuskraceLevel::WindSound::step(float dt, float largestWindSq, float largestSpeedSq)
{
    // A force of 9 or more gives the full ambient target of 0.3. Still air keeps a faint 0.05 *
    // 0.3 = 0.015, and a force of 4.5 gives (0.475 + 0.05) * 0.3 = 0.1575.
    const float w = std::max(0.0f, std::sqrt(largestWindSq) / 9.0f);
    const float windTarget = w > 1.0f ? 0.3f : (0.95f * w + 0.05f) * 0.3f;
    // Speeds up to 5 are silent and 60 or more count in full; 32.5 gives 0.5 and so a flight
    // volume target of 0.275.
    const float s = std::clamp((std::sqrt(largestSpeedSq) - 5.0f) / 55.0f, 0.0f, 1.0f);
    // The steps scale with dt, so the pace does not depend on the frame rate. Volumes change by at
    // most 2/3 a second, taking 0.45 s from 0 to 0.3; the filter changes by 0.5 a second and needs
    // 2 s for its full range.
    windVolume = approachWind(windVolume, windTarget, dt * 2.0f / 3.0f);
    flightVolume = approachWind(flightVolume, 0.55f * s, dt * 2.0f / 3.0f);
    filterValue = approachWind(filterValue, s, dt * 0.5f);
    if (m_ambient.isPlaying())
        m_ambient.setVolume(windVolume);
    if (m_flight.isPlaying())
        m_flight.setVolume(flightVolume);
    if (m_group) {
        SoundManager* sounds = Singleton<SoundManager>::instance();
        // The square keeps the centre low at moderate speeds: a filter value of 0.5 gives 1515,
        // and 1 gives 4515.
        sounds->setDSPParameter(m_group, DSP::ParamEq, DSP::Center, 515.0f + 4000.0f * filterValue * filterValue);
        sounds->setDSPParameter(m_group, DSP::ParamEq, DSP::Gain, 1.5f + filterValue);
    }
}

void DuskraceLevel::WindSound::stop()
{
    if (m_ambient.isPlaying())
        m_ambient.stop();
    if (m_flight.isPlaying())
        m_flight.stop();
    // With the players and the group dropped, a later start needs init() and follow() again.
    m_players.clear();
    m_group = nullptr;
}

// ---- Level

DuskraceLevel::DuskraceLevel(const std::vector<FixedSymbol>& environments) : GameLevel(environments, "GameLevel") {}

// For derived levels with a kind of their own, which startPositionNode() also uses in the node
// names it looks for.
DuskraceLevel::DuskraceLevel(const std::vector<FixedSymbol>& environments, const char* kind)
    : GameLevel(environments, kind)
{
}

Camera2D* DuskraceLevel::mainCamera() const { return Singleton<RenderManager>::instance()->getCamera("camera1"); }

Camera2D* DuskraceLevel::secondaryCamera() const
{
    return Singleton<RenderManager>::instance()->getCamera("cameraDrc");
}

void DuskraceLevel::onEnter()
{
    GameLevel::onEnter();
    // Tested after the base class has entered, since the engine may no longer be running by then;
    // nothing below is set up in that case.
    if (!Korrin::running())
        return;
    SoundManager* sounds = Singleton<SoundManager>::instance();
    sounds->setNumListeners(1);
    Node* forceGridNode = Node::find(Symbolize("forceGrid"));
    const ForceGrid* grid = forceGridNode ? forceGridNode->getComponent<ForceGrid>() : nullptr;
    m_wind.setForceGrid(grid ? grid->handle : PoolHandle());

    std::vector<Component*> characters;
    // Without a pool the list stays empty and both loops below do nothing.
    if (PlayableCharacter::_pool)
        PlayableCharacter::_pool->getActiveComponents(characters);
    // Registers the whole list before the next loop switches nodes off.
    for (Component* c : characters)
        if (c->owner() && c->state() != Component::Free)
            SingleplayerSession::registerPlayableCharacter(static_cast<PlayableCharacter*>(c));
    for (Component* c : characters) {
        auto* character = static_cast<PlayableCharacter*>(c);
        Node* node = character->owner();
        if (!node || c->state() == Component::Free)
            continue;
        // Only the character of player 0 takes part. The flag set here is the one isInGame() reads
        // for the wind sound and the zoom.
        const bool driven = SingleplayerSession::playerID(character->characterID()) == 0;
        node->setPropertyValue("BirdStateMachine", "isInGame", &driven);
        if (driven)
            character->acquireStartPosition();
        else
            node->setActive(false);
    }
    // Sent after the loop, so listeners find each bird's role already settled.
    if (Event* loaded = Singleton<EventManager>::instance()->getEvent(Symbolize("playersLoaded")))
        loaded->emit(this);

    m_playableCharacters.clear();
    SingleplayerSession::getPlayableCharacters(&m_playableCharacters);
    // Must come before unpause(), which only acts on sounds that init() has started.
    m_wind.init("windFlight");
    for (PlayableCharacter* character : m_playableCharacters)
        m_wind.follow(character);
    m_wind.unpause();

    // The scene's group-volume fades bring the sound in.
    sounds->setVolume(0.0f);
    // A lowpass already on the music group is reused, so entering levels repeatedly does not stack
    // a second one.
    if (SoundManager::ChannelGroup* music = sounds->getChannelGroup(Symbolize("music"))) {
        if (sounds->getDSPEffect(music, DSP::Lowpass))
            sounds->setDSPBypass(music, DSP::Lowpass, true);
        else
            sounds->addDSPEffect(music, DSP::Lowpass, true);
    }
    connectGlobal<DuskraceLevel, &DuskraceLevel::onSaveOptions>("saveOptions");
}

void DuskraceLevel::update()
{
    GameLevel::update();
    m_wind.update(float(Singleton<GameClock>::instance()->dt()));
}

void DuskraceLevel::onExit()
{
    // Quitting: nothing, not even the unload.
    if (!Korrin::running())
        return;
    if (Camera2D* secondary = secondaryCamera()) {
        secondary->setPixelExactOffset(V2f(0.0f, 80.0f));
        secondary->updateSpatialData(Camera2D::KeepBoth);
    }
    // The wind sound and the raw character pointers are let go before the base class exits, so
    // neither refers to characters of a level being left.
    m_wind.stop();
    m_playableCharacters.clear();
    SingleplayerSession::clearSession();
    GameLevel::onExit();
}

void DuskraceLevel::onSaveOptions(void*) { Singleton<ConfigurationManager>::instance()->saveUserConfig(); }

Node* DuskraceLevel::startPositionNode(PlayableCharacter* character)
{
    if (!character)
        return nullptr;
    // A character without a player gets the id -1. For input 0 in a level of kind "Chase" the
    // first name tried is "player0startPositionChase", then the general "player0startPosition", so
    // a scene can place a bird for one kind alone.
    const int player = SingleplayerSession::playerID(character->characterID());
    const int id = player < 0 ? -1 : SingleplayerSession::inputID(unsigned(player));
    char name[128];
    std::snprintf(name, sizeof name, "player%istartPosition%s", id, kind().c_str());
    if (Node* node = Node::find(Symbolize(name)))
        return node;
    std::snprintf(name, sizeof name, "player%istartPosition", id);
    return Node::find(Symbolize(name));
}

void DuskraceLevel::adaptBirdSpeed(Node* bird, float maxVelocityFactor, float maxGlideVelocityFactor,
                                   float impulseFactor, float foldFactor)
{
    // The factors apply to the saved values, not the current ones, so repeated calls do not add
    // up: a saved 20 with a factor of 1.5 gives 30 each time. A null bird or a missing movement is
    // skipped.
    if (BirdFlyingMovement* flying = bird ? bird->getComponent<BirdFlyingMovement>() : nullptr) {
        flying->setMaxVelocity(maxVelocityFactor * flying->savedMaxVelocity());
        flying->setMaxGlideVelocity(maxGlideVelocityFactor * flying->savedMaxGlideVelocity());
        flying->setImpulse(impulseFactor * flying->savedImpulse());
    }
    if (BirdFoldMovement* folding = bird ? bird->getComponent<BirdFoldMovement>() : nullptr) {
        folding->setDownwardForce(foldFactor * folding->savedDownwardForce());
        folding->setMaxSpeed(foldFactor * folding->savedMaxSpeed());
    }
}

// Takes back adaptBirdSpeed() by writing the saved values, with the one exception noted below.
void DuskraceLevel::resetBirdSpeed(Node* bird)
{
    if (BirdFlyingMovement* flying = bird ? bird->getComponent<BirdFlyingMovement>() : nullptr) {
        // Without the setter: the acceleration derived at the adaptation stays.
        flying->overwriteMaxVelocity(flying->savedMaxVelocity());
        flying->setMaxGlideVelocity(flying->savedMaxGlideVelocity());
        flying->setImpulse(flying->savedImpulse());
    }
    if (BirdFoldMovement* folding = bird ? bird->getComponent<BirdFoldMovement>() : nullptr) {
        folding->setDownwardForce(folding->savedDownwardForce());
        folding->setMaxSpeed(folding->savedMaxSpeed());
    }
}

void DuskraceLevel::showEndPanel()
{
    Camera2D* secondary = secondaryCamera();
    if (!secondary)
        return;
    const Camera2D* main = mainCamera();
    const float height = main ? main->viewportPixels().y : 0.0f;
    // Half the height beyond 480: a main viewport 720 high gives an offset of 120.
    secondary->setPixelExactOffset(V2f(0.0f, (height - 480.0f) * 0.5f));
    secondary->updateSpatialData(Camera2D::KeepBoth);
}

// Maps the spread of the birds in the game and the given nodes to a zoom from 0 (close together)
// to 1 (far apart). Returns 0 without a camera or without a point to measure.
float DuskraceLevel::getAreaZoom(Camera2D* camera, const std::vector<PlayableCharacter*>& players,
                                 const std::vector<Node*>& nodes, float factor)
{
    if (!camera)
        return 0.0f;
    bool any = false;
    V2f low(0.0f), high(0.0f);
    // The first point sets both corners, so the origin is not drawn into the box.
    auto add = [&](V2f p) {
        low = any ? glm::min(low, p) : p;
        high = any ? glm::max(high, p) : p;
        any = true;
    };
    for (PlayableCharacter* player : players)
        if (player && player->owner() && isInGame(player->owner()))
            add(player->owner()->worldPosition());
    for (Node* node : nodes)
        if (node)
            add(node->worldPosition());
    if (!any)
        return 0.0f;
    const V2f range = camera->zoomRange();
    const float a = std::max(range.x, range.y), b = std::min(range.x, range.y);
    // No configured range: no usable zoom.
    if (!(a > 0.0f) || !(b > 0.0f))
        return 0.0f;
    const float width = camera->size().x;
    // The larger zoom gives the near extent and the smaller the far one. With a width of 1000, a
    // range of 1 to 2 and a factor of 0.8 they are 50 and 800, so a spread of 425 gives (425 - 50)
    // / 750 = 0.5.
    const float nearExtent = width / a * 0.1f;
    const float farExtent = width / b * factor;
    // Equal extents would divide by zero below.
    if (nearExtent == farExtent)
        return 1.0f;
    // The aspect turns the height into the width needed to show it, so the more demanding
    // direction decides.
    const float extent = std::max(high.x - low.x, (high.y - low.y) * camera->aspect());
    const float zoom = (extent - nearExtent) / (farExtent - nearExtent);
    // Clamping alone would let a NaN through, so a result that is not finite becomes 0.
    return std::isfinite(zoom) ? std::clamp(zoom, 0.0f, 1.0f) : 0.0f;
}

} // namespace KorrinGames
