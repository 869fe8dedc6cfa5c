// The workshop level, the engine's bench: the shipped package's level loads from
// the data of every scope, its sprites, sky, title and baked ground are drawn through
// "camera1", and the level's crates and balls fall and come to rest. The
// centre windmill is kept in the player's progress.
#include "components/spatial/Follow.h"
#include "games/Tarnvale/DemoSupport.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

// The game's states with the shipped packages, in its first state: the
// start level.
GameStateManager* enterStartLevel(KorrinGames::DefaultGame& game)
{
    GameStateManager* gameStates = Singleton<GameStateManager>::instance();
    gameStates->setGame(&game);
    gameStates->init();
    Singleton<PackageManager>::instance()->loadAll();
    Singleton<PackageManager>::instance()->activateMaster(false);
    KRN::Test::startAtTheWorkshop();
    gameStates->loadGameStates();
    gameStates->changeState(gameStates->defaultState());
    hideTheHud();
    return gameStates;
}

// With the packages already loaded: the game's states, in the first one.
GameStateManager* startGame(KorrinGames::DefaultGame& game)
{
    GameStateManager* gameStates = Singleton<GameStateManager>::instance();
    gameStates->setGame(&game);
    gameStates->init();
    KRN::Test::startAtTheWorkshop();
    gameStates->loadGameStates();
    gameStates->changeState(gameStates->defaultState());
    hideTheHud();
    return gameStates;
}

// A 60 x 60 view of 64 x 64 pixels. The sky (64 high about the origin) at
// y 28.6, 0.947 of the way from its bottom colour to its top colour. The
// centre mill (twice the size, standing on the ground): stone of its tower
// at y -10.8, below the tip of its blades' lower sail, and that pale yellow
// sail at y -6.1, between the tip and the hub.
void expectSkyAndCentreMill()
{
    EXPECT_NEAR(channel(32, 62, 0), 71, 3);
    EXPECT_NEAR(channel(32, 62, 1), 121, 3);
    EXPECT_NEAR(channel(32, 62, 2), 218, 3);
    EXPECT_NEAR(channel(32, 20, 0), 150, 4);
    EXPECT_NEAR(channel(32, 20, 1), 110, 4);
    EXPECT_NEAR(channel(32, 20, 2), 80, 4);
    EXPECT_NEAR(channel(32, 25, 0), 250, 4);
    EXPECT_NEAR(channel(32, 25, 1), 235, 4);
    EXPECT_NEAR(channel(32, 25, 2), 150, 4);
}

// The camera's pre-draw would aim at the player's bird, and would push the
// 60 x 60 view of this square window, taller than the level, up into the
// level's frame: the pictures compare the view at the origin.
void viewTheOrigin(RenderManager* manager)
{
    Node* follower = NodeManager::getNode(Symbolize("playerCamera"));
    ASSERT_NE(follower, nullptr);
    follower->getComponent<CameraTracker>()->setWeight(0.0f);
    manager->getCamera("camera1")->setConstraints({{-3.4028235e38f, -3.4028235e38f}, {3.4028235e38f, 3.4028235e38f}});
}

// Every case runs the engine on the test window; a failed assertion still
// shuts it down.
class Workshop : public KRN::Test::DemoEngineCase {};

TEST_F(Workshop, LoadsAtStartAndShowsItsSpritesThroughCamera1)
{
    const std::size_t noticesBefore = Singleton<GUIManager>::instance()->noticeMark();

    SoundManager* sounds = Singleton<SoundManager>::instance();
    // Without a save user the game runs in edit mode: bake as the editor's
    // "soup" switch would, as play mode always does.
    manager->setRenderToSoup(true);
    GameStateManager* gameStates = enterStartLevel(game);
    EXPECT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.workshop");
    EXPECT_EQ(Singleton<SceneManager>::instance()->sceneState(), SceneManager::SceneRunning);
    // Nodes of every scope, and template instances with their overrides.
    for (const char* name : {"world", "sun", "meadow.westMill.blades", "meadow.eastMill.blades",
                             "centreMill.blades", "centreMill.flag", "pinwheels.right", "gate"})
        EXPECT_NE(NodeManager::getNode(Symbolize(name)), nullptr) << name;
    // Mills and pinwheels turn by looping animations, each template and instance its own.
    auto playing = [](const char* name) {
        const auto* animator = NodeManager::getNode(Symbolize(name))->getComponent<TransformationAnimator>();
        return animator && animator->playbackState() == NodeAnimator::Playing
                   ? std::string(animator->currentAnimationName().c_str())
                   : std::string("-");
    };
    EXPECT_EQ(playing("meadow.westMill.blades"), "millTurn");
    EXPECT_EQ(playing("meadow.eastMill.blades"), "millTurnFast");
    EXPECT_EQ(playing("pinwheels.left.wheel"), "pinwheelTurn");
    EXPECT_EQ(playing("pinwheels.right.wheel"), "pinwheelTurnBack");
    EXPECT_EQ(playing("sun"), "sunTurn");
    EXPECT_EQ(playing("kiteLine"), "kiteLineTurn");
    // The level's logic: the centre mill's weather animation switches its
    // state machine; the first keyframe raises the wind as the level starts,
    // and the controller plays the state's animations on blades and flag.
    const auto* weather = NodeManager::getNode(Symbolize("centreMill"))->getComponent<AnimationStateMachine>();
    ASSERT_NE(weather, nullptr);
    EXPECT_STREQ(weather->currentStateName().c_str(), "gusty");
    EXPECT_EQ(playing("centreMill.blades"), "centreMill.blades.any.gusty.Transformation");
    EXPECT_EQ(playing("centreMill.flag"), "centreMill.flag.any.gusty.Transformation");
    // "camera1" follows the player's bird, not the kite that circles the level.
    Camera2D* camera = manager->getCamera("camera1");
    ASSERT_NE(camera, nullptr);
    Node* kite = NodeManager::getNode(Symbolize("kiteLine.kite"));
    ASSERT_NE(kite, nullptr);
    EXPECT_EQ(kite->getComponent<CameraTracker>(), nullptr);
    Node* follower = NodeManager::getNode(Symbolize("playerCamera"));
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(follower->getComponent<Follow>()->targetNode(), NodeManager::getNode(Symbolize("thePlayer")));
    const Camera2D::TrackedNode* tracked = camera->findTrackedNode(follower);
    ASSERT_NE(tracked, nullptr);
    EXPECT_FLOAT_EQ(tracked->weight, 1.0f);
    EXPECT_EQ(tracked->zoomRange, V2f(1.5f, 1.3f));
    for (const auto& [node, record] : camera->trackedNodes())
        EXPECT_TRUE(node == follower || record.get() == camera->ownTrackedNode()) << node->fullName().c_str();
    // The level's sounds: the chime and the wind start with the level; the
    // creaks follow the wind from the first frame's ticks.
    auto sounding = [](const char* node, const char* name) {
        const SoundEvent* e = static_cast<const SoundEvent*>(NodeManager::getNode(Symbolize(node))->getComponentByType(
            SoundEvent::_info.type, true, FindSymbol(name), false, false));
        return e && e->isPlaying();
    };
    EXPECT_TRUE(sounding("chime", ""));
    EXPECT_TRUE(sounding("wind", ""));
    EXPECT_FALSE(sounding("millCreaks", "creak"));
    viewTheOrigin(manager);
    FrameDriver::frame();
    EXPECT_TRUE(sounding("millCreaks", "creak"));
    EXPECT_NE(sounds->getChannelGroup(FindSymbol("millCreaks.positional")), nullptr);
    EXPECT_EQ(NodeManager::getNode(Symbolize("centreMill"))->scale(), V2f(2.0f, 2.0f));
    // The gusty state sets the wind's volume; the chime rings in a hall.
    const auto* wind = static_cast<const SoundEvent*>(
        NodeManager::getNode(Symbolize("wind"))->getComponentByType(SoundEvent::_info.type, false));
    EXPECT_NEAR(wind->volume(), 0.4f, 1e-5f);
    const auto* hall = NodeManager::getNode(Symbolize("chime"))->getComponent<ReverbEffect>();
    ASSERT_NE(hall, nullptr);
    EXPECT_TRUE(hall->live());

    // The music: every section is whole bars of 120 bpm in 4/4; the intro
    // waits for the first bar line, and each bar line plays the tick.
    for (auto [name, bars] : {std::pair{"musicIntro", 1}, {"musicLoopA", 4}, {"musicLoopB", 4}, {"musicOutro", 2}}) {
        const Sound* section = sounds->getIfLoaded(FixedSymbolize(name));
        ASSERT_NE(section, nullptr) << name;
        EXPECT_EQ(section->data()->lengthFrames(), u64(bars) * 88200u) << name;
    }
    auto* music = NodeManager::getNode(Symbolize("music"))->getComponent<MusicChunkTransitioned>();
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->started());
    EXPECT_EQ(music->scheduledChunk(), &music->intro());
    MusicManager* clock = Singleton<MusicManager>::instance();
    EXPECT_EQ(music->nextChunkClock(), clock->nextBarClock());
    EXPECT_FALSE(sounding("music", "tick"));
    std::vector<float> block(2 * 88200);
    sounds->system()->mix(block.data(), uint32_t(music->nextChunkClock() - sounds->getDSPClock()));
    FrameDriver::frame(); // the sounds, the music's clock, then the stage after them
    EXPECT_TRUE(sounding("music", "tick"));
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(music->looping());

    EXPECT_EQ(manager->activeCameras(), std::vector<Camera2D*>{camera});
    EXPECT_FALSE(manager->postProcessing());
    // Sprites in place of the stand-in outlines: grid frames chosen by the
    // templates, the demo atlas on the pinwheels, a label naming the level.
    auto sprite = [](const char* name) {
        return NodeManager::getNode(Symbolize(name))->getComponent<SpriteRenderer>();
    };
    ASSERT_NE(sprite("centreMill.tower"), nullptr);
    EXPECT_EQ(sprite("meadow.westMill.blades")->frame(), 0u);
    EXPECT_EQ(sprite("meadow.eastMill.blades")->frame(), 1u);
    EXPECT_EQ(sprite("centreMill.blades")->frame(), 2u);
    EXPECT_STREQ(sprite("pinwheels.left.wheel")->texture().c_str(), "demoAtlas");
    auto* title = NodeManager::getNode(Symbolize("title"))->getComponent<BitmapFontLabel>();
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->font().c_str(), "defaultFont");

    // The meadow's hills and the level's ground, walls, ramp, pedestal and
    // checkpoint are baked into the soups of their layers; the bodies stay.
    auto soupOf = [](const char* name) {
        const Node* node = NodeManager::getNode(Symbolize(name));
        return node ? node->getComponent<TriangleSoupRenderer>() : nullptr;
    };
    for (const char* name : {"soupNode_5", "soupNode_8", "soupNode_21"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(soupOf(name), nullptr);
        EXPECT_NE(soupOf(name)->faceId(), TriangleSoupRenderer::NotRegistered);
    }
    for (const char* name : {"ground", "westWall", "ramp", "hills"}) {
        SCOPED_TRACE(name);
        const Node* node = NodeManager::getNode(Symbolize(name));
        ASSERT_NE(node, nullptr);
        const auto* filled = node->getComponent<FilledPathRenderer>();
        ASSERT_NE(filled, nullptr);
        EXPECT_TRUE(filled->baked());
        EXPECT_FALSE(filled->active());
    }
    EXPECT_TRUE(NodeManager::getNode(Symbolize("ground"))->active()) << "its body stays";
    EXPECT_FALSE(NodeManager::getNode(Symbolize("hills"))->active());
    // The effects: the sun pulses, the title fades in, the left pinwheel
    // blinks from the level's start and the ground trembles now and then.
    auto* pulser = NodeManager::getNode(Symbolize("sun"))->getComponent<Pulser>();
    ASSERT_NE(pulser, nullptr);
    EXPECT_TRUE(pulser->active());
    EXPECT_EQ(pulser->renderers().size(), 1u);
    auto* fadeIn = NodeManager::getNode(Symbolize("title"))->getComponent<FadeInOut>();
    ASSERT_NE(fadeIn, nullptr);
    auto* titleFade = dynamic_cast<Actions::Sequence*>(Singleton<ActionManager>::instance()->getAction(fadeIn->action()));
    ASSERT_NE(titleFade, nullptr);
    EXPECT_FLOAT_EQ(titleFade->duration(), 3.0f);
    auto* blink = NodeManager::getNode(Symbolize("pinwheels.left"))->getComponent<Blink>();
    ASSERT_NE(blink, nullptr);
    EXPECT_TRUE(blink->active());
    auto* tremor = NodeManager::getNode(Symbolize("tremor"))->getComponent<ShakeCamera>();
    ASSERT_NE(tremor, nullptr);
    EXPECT_TRUE(tremor->active());
    EXPECT_TRUE(tremor->repeatPending());

    FrameDriver::frame(true);
    EXPECT_GT(title->vertexCount(), 0u);
    expectSkyAndCentreMill();
    // The ground's grass from the soup, 14.5 units below the centre.
    EXPECT_NEAR(channel(32, 17, 0), 77, 3);
    EXPECT_NEAR(channel(32, 17, 1), 133, 3);
    EXPECT_NEAR(channel(32, 17, 2), 61, 3);

    // The GPU effects: flowers baked into the ground's soup (their node off),
    // pollen blown by the level's wind grid.
    EXPECT_FALSE(NodeManager::getNode(Symbolize("flowers"))->active());
    auto* pollen = NodeManager::getNode(Symbolize("pollen"))->getComponent<GpuParticleSystemFG>();
    ASSERT_NE(pollen, nullptr);
    EXPECT_TRUE(pollen->ready());
    ASSERT_NE(pollen->materialInUse(), nullptr);
    EXPECT_STREQ(pollen->materialInUse()->name().c_str(), "psStatelessFG");
    EXPECT_GT(pollen->forceGridTextureSize().x, 0.0f);
    // The grade waits in the post-processing material for post-processing to be switched on.
    const Material* grade = Singleton<MaterialManager>::instance()->getIfLoaded(FixedSymbolize("pp_colorandlight"));
    ASSERT_NE(grade, nullptr);
    const V3f tint = *grade->parameter(FixedSymbolize("shiftColor"))->valueAs<V3f>();
    EXPECT_NEAR(tint.r, 1.0f, 1e-6f);
    EXPECT_NEAR(tint.g, 0.8952f, 1e-6f);
    EXPECT_NEAR(tint.b, 0.8666f, 1e-6f);

    // Loaded without a message; every body has its shape.
    const std::vector<GUIManager::Notification>& all = Singleton<GUIManager>::instance()->notifications();
    const std::vector<GUIManager::Notification> notices(all.begin() + std::ptrdiff_t(noticesBefore), all.end());
    for (const GUIManager::Notification& n : notices)
        ADD_FAILURE() << "notified: " << n.text;
    std::vector<Component*> bodies;
    ComponentManager::getComponents(bodies, Box2dBody::_info.type);
    std::vector<Box2dBody*> moving;
    for (Component* c : bodies) {
        auto* body = static_cast<Box2dBody*>(c);
        EXPECT_NE(body->body()->GetFixtureList(), nullptr) << c->owner()->name().c_str();
        if (body->bodyType() != b2_dynamicBody)
            continue;
        EXPECT_NE(body->tickInterpolator(), nullptr) << c->owner()->name().c_str();
        // The jointed machines keep moving (so do the fire yard's swinging
        // stick and tumbling bird); the loose crates and balls settle.
        // The player's bird flies where it is steered; the nav yard's stoat patrols,
        // the brains yard's magpie walks to its perch.
        // The impacts yard's ram charges to and fro for ever.
        if (c->owner()->root()->name() == Symbolize("impactsYard"))
            continue;
        // The creatures on a movement of their own walk and fly about for ever.
        if (const Node* creature = c->owner()->root(); creature->getComponent<KorrinGames::MammalMovement>() ||
                                                       creature->getComponent<KorrinGames::BirdFlyingMovement>())
            continue;
        // The AI flight yard's crow takes off whenever the player comes near, with its pebble.
        if (c->owner()->root()->name() == Symbolize("aiflightCrow") ||
            c->owner()->root()->name() == Symbolize("aiflightPebble"))
            continue;
        // The magpie yard's magpies fetch their shard and carry it about.
        if (c->owner()->root()->name() == Symbolize("magpieWest") ||
            c->owner()->root()->name() == Symbolize("magpieEast") ||
            c->owner()->root()->name() == Symbolize("magpieShard"))
            continue;
        // The flight yard's real bird and the homes yard's roamer fly for ever;
        // the homes yard's shard lies far east of the level.
        if (c->owner()->root()->name() == Symbolize("flightbehBird") ||
            c->owner()->root()->name() == Symbolize("homesRoamer") || c->owner()->root()->name() == Symbolize("homesShard"))
            continue;
        // The riders yard's hawk hunts the player; its rider holds and bites its vole.
        if (c->owner()->root()->name() == Symbolize("ridersHawk") ||
            c->owner()->root()->name() == Symbolize("ridersRider") || c->owner()->root()->name() == Symbolize("ridersVole"))
            continue;
        // The fish yard's fish swim for ever, its log bobs in their wake and its kingfisher hovers.
        const Symbol fishYardNode = c->owner()->root()->name();
        if (fishYardNode == Symbolize("fishA") || fishYardNode == Symbolize("fishB") ||
            fishYardNode == Symbolize("fishOnBank") || fishYardNode == Symbolize("floatLog") ||
            fishYardNode == Symbolize("fishPike") || fishYardNode == Symbolize("fishDiver") ||
            fishYardNode == Symbolize("kingfisher"))
            continue;
        // The animals yard's biped stands, sways and steps; its crate is thrown at it.
        if (c->owner()->root()->name() == Symbolize("animalsBiped") ||
            c->owner()->root()->name() == Symbolize("animalsCrate"))
            continue;
        // The mammal brains yard's lynx stands on its rig beside the stick (its own test).
        if (std::string(c->owner()->root()->name().c_str()).rfind("mammalbrains", 0) == 0)
            continue;
        // The actions yard's kite carries its crates about; its shrike flies at the player.
        const Symbol actionsNode = c->owner()->root()->name();
        if (actionsNode == Symbolize("actionsKite") || actionsNode == Symbolize("actionsShrike") ||
            actionsNode == Symbolize("actionsCrateWest") || actionsNode == Symbolize("actionsCrateEast"))
            continue;
        // The platform and the lift follow their paths for ever.
        const Symbol machine = c->owner()->root()->name();
        if (machine != Symbolize("hangingLamp") && machine != Symbolize("piston") && machine != Symbolize("robotArm") &&
            machine != Symbolize("leverBase") && machine != Symbolize("fireYard") && machine != Symbolize("platform") &&
            machine != Symbolize("lift"))
            // The conditional yard's ball bounces for ever, the water yard's
            // log swings for ever over crates that bob in its tank; the
            // mammals yard's fox walks to and fro, its crate pushes at the gate.
            if (machine != Symbolize("condYard") && machine != Symbolize("thePlayer") &&
                machine != Symbolize("waterYard") && machine != Symbolize("navYard") &&
                machine != Symbolize("brainsMagpie") && machine != Symbolize("mammalsFox") &&
                machine != Symbolize("mammalsGate") && machine != Symbolize("mammalsCrate"))
                moving.push_back(body);
    }
    ASSERT_EQ(moving.size(), 11u); // the pond's pebble, the vase, the crates, the balls and the bouncy ball
    // Shapes come from paths: the concave ground in convex pieces, the balls round.
    auto fixtures = [](const char* name) {
        return NodeManager::getNode(Symbolize(name))->getComponent<Box2dFixture>()->fixtures();
    };
    EXPECT_GE(fixtures("ground").size(), 3u);
    ASSERT_EQ(fixtures("ball1").size(), 1u);
    EXPECT_EQ(fixtures("ball1")[0]->GetType(), b2Shape::e_circle);
    ASSERT_EQ(fixtures("crate1").size(), 1u);
    EXPECT_EQ(fixtures("crate1")[0]->GetType(), b2Shape::e_polygon);

    // They fall, land on the ground and the ramp, and sleep within 20 s.
    // The vase shatters on the soft ledge: its pieces take its place.
    // Meanwhile the movers set off with the level: the platform along its
    // track, the lift up its shaft, in the first two seconds.
    auto asleep = [&] {
        return std::all_of(moving.begin(), moving.end(),
                           [](const Box2dBody* b) { return !b->awake() || !b->owner()->active(); });
    };
    auto node = [](const char* name) { return NodeManager::getNode(Symbolize(name)); };
    const V2f platformStart = node("platform")->position();
    const V2f liftStart = node("lift")->position();
    FrameDriver::frames(60);
    EXPECT_FALSE(asleep()) << "they fall first";
    FrameDriver::frames(60);
    EXPECT_GT(node("platform")->position().x, platformStart.x + 4.0f);
    EXPECT_NEAR(node("platform")->position().y, platformStart.y, 0.1f);
    EXPECT_GT(node("lift")->position().y, liftStart.y + 3.0f);
    int frame = 120;
    for (; frame < 20 * 60 && !asleep(); ++frame)
        FrameDriver::frame();
    EXPECT_TRUE(asleep()) << "still moving after " << frame << " frames";
    for (const Box2dBody* b : moving)
        if (b->awake() && b->owner()->active())
            ADD_FAILURE() << b->owner()->name().c_str() << " moves at " << b->position().x << ", " << b->position().y;
    const Node* vase = NodeManager::getNode(Symbolize("vase"));
    ASSERT_NE(vase, nullptr);
    EXPECT_FALSE(vase->active()) << "broken on landing";
    moving.erase(std::find(moving.begin(), moving.end(), vase->getComponent<Box2dBody>()));
    for (const char* name : {"vase_part_1", "vase_part_2", "vase_part_3"}) {
        const Node* piece = NodeManager::getNode(Symbolize(name));
        ASSERT_NE(piece, nullptr) << name;
        moving.push_back(piece->getComponent<Box2dBody>());
    }
    for (int i = 0; i < 20 * 60 && !asleep(); ++i)
        FrameDriver::frame();
    EXPECT_TRUE(asleep()) << "the pieces still move";
    for (const Box2dBody* body : moving) {
        const Node* node = body->owner();
        SCOPED_TRACE(node->name().c_str());
        // Above the bottom of the ground's pit (-16.5) and between the walls.
        EXPECT_GT(node->position().y, -16.5f);
        EXPECT_LT(node->position().y, 0.0f);
        EXPECT_GT(node->position().x, -27.0f);
        EXPECT_LT(node->position().x, 27.0f);
        EXPECT_NEAR(node->position().x, body->position().x, 1e-3f);
    }

    // The firefly hovers over its ball; the shapes are generated.
    FrameDriver::frames(120);
    EXPECT_NEAR(node("firefly")->position().x, node("ball1")->position().x, 0.1f);
    EXPECT_NEAR(node("firefly")->position().y, node("ball1")->position().y + 3.0f, 0.1f);
    auto points = [&](const char* name) { return node(name)->getComponent<Path>()->points.size(); };
    EXPECT_EQ(points("ellipse"), 40u);
    EXPECT_EQ(points("pie"), 17u);
    EXPECT_EQ(points("curve"), 24u);
    EXPECT_GT(points("tree"), 20u);
    // Drawn: the outlines and fans go to camera1 each frame (the curve's is
    // the sampled NURBS, not its control points); the pie went into the soup.
    EXPECT_EQ(node("curve")->getComponent<OutlinePathRenderer>()->path(), node("curve")->getComponent<NurbsPath>());
    EXPECT_TRUE(node("pie")->getComponent<FilledPathRenderer>()->baked());
    // Each by its own colour.
    std::map<const char*, Color4f> unseen;
    for (const char* name : {"ellipse", "curve", "tree", "platformTrack", "liftShaft"})
        unseen[name] = node(name)->getComponent<OutlinePathRenderer>()->blendColor();
    for (const char* name : {"platform", "lift", "firefly"})
        unseen[name] = node(name)->getComponent<TriangleFanPathRenderer>()->blendColor();
    {
        // What the frame's draw stages put in camera1's buckets, before a
        // frame not drawn drops it.
        StepWatch watch([&](const std::string& step) {
            if (step != "RenderManager::discardFrame")
                return;
            for (const auto& [key, bucket] : camera->renderer()->buckets())
                for (const FaceInfo& face : bucket)
                    std::erase_if(unseen, [&](const auto& entry) { return entry.second == face.blendColor; });
        });
        FrameDriver::frame();
    }
    for (const auto& [name, colour] : unseen)
        ADD_FAILURE() << name << " is not drawn";

    gameStates->shutdown();
    manager->setRenderToSoup(false);
}

// Started by the level: the weathervane spins up to its top speed about its
// own centre, the balloon drifts east and stops on the end of its way.
TEST_F(Workshop, ItsWeathervaneSpinsUpAndItsBalloonDriftsToRest)
{
    GameStateManager* gameStates = enterStartLevel(game);
    ASSERT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.workshop");
    Node* vane = NodeManager::getNode(Symbolize("weathervane"));
    Node* balloon = NodeManager::getNode(Symbolize("balloon"));
    ASSERT_NE(vane, nullptr);
    ASSERT_NE(balloon, nullptr);
    auto* rotate = vane->getComponent<Rotate>();
    auto* move = balloon->getComponent<Move>();
    ASSERT_NE(rotate, nullptr);
    ASSERT_NE(move, nullptr);
    EXPECT_TRUE(rotate->rotating());
    EXPECT_TRUE(move->moving());
    EXPECT_EQ(balloon->getComponent<Path>()->points.size(), 24u);
    const V2f vanePosition = vane->position();
    const V2f balloonStart = balloon->position();

    // Frames until two seconds of game time, then twenty more (the ball
    // falling through the gate at the start slows the game for a while).
    GameClock* clock = the<GameClock>();
    const double start = clock->gameTime();
    auto playTo = [&](double seconds) {
        while (clock->gameTime() < start + seconds - 0.5 * Korrin::TICK_DURATION)
            FrameDriver::frame();
    };
    playTo(2.0);
    EXPECT_NEAR(rotate->speed(), 90.0f, 1.0f);
    EXPECT_NEAR(vane->rotation(), 90.0f * 0.017453292f, 0.05f); // 1/2 a t^2 over 2 s
    EXPECT_NEAR(vane->position().x, vanePosition.x, 1e-3f);
    EXPECT_NEAR(vane->position().y, vanePosition.y, 1e-3f);
    EXPECT_NEAR(balloon->position().x, balloonStart.x + 1.6f, 0.05f);
    playTo(22.0);
    EXPECT_FLOAT_EQ(rotate->speed(), 180.0f);
    EXPECT_FALSE(move->moving());
    EXPECT_EQ(balloon->position(), balloonStart + V2f(14.0f, 0.0f));
    gameStates->shutdown();
}

// The jointed machines: a hinged chain swinging from a hook, capped by a rope
// from the hook to its lamp, and a motorised crank driving a platform up and
// down its slider, with a geared idler wheel turning the other way.
TEST_F(Workshop, ItsJointedMachinesSwingAndRun)
{
    GameStateManager* gameStates = enterStartLevel(game);
    ASSERT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.workshop");
    auto node = [](const char* name) { return NodeManager::getNode(Symbolize(name)); };

    const char* lampPath = "hangingLamp.link1.link2.link3.link4.lamp";
    Node* hook = node("hangingLamp");
    Node* lamp = node(lampPath);
    ASSERT_NE(lamp, nullptr);
    auto* rope = lamp->getComponent<Box2dRopeJoint>();
    ASSERT_NE(rope, nullptr);
    ASSERT_NE(rope->joint(), nullptr);
    // Four links of 2 between the hook and the lamp's hinge.
    EXPECT_NEAR(rope->maxLength(), 8.0f, 1e-3f);
    EXPECT_EQ(rope->bodyComponentA()->owner(), hook);
    std::vector<Box2dRevoluteJoint*> chain;
    Box2dUtils::getChainJoints(&chain, hook, lamp);
    ASSERT_EQ(chain.size(), 5u);
    // The top link hangs from the hook's centre.
    EXPECT_NEAR(glm::length(chain.back()->globalAnchor() - hook->position()), 0.0f, 0.01f);
    EXPECT_EQ(Box2dUtils::getConnectedRoot(lamp), hook);

    auto* gear = node("piston.gear")->getComponent<Box2dGearJoint>();
    ASSERT_NE(gear->joint(), nullptr);
    auto* slider = node("piston.platform")->getComponent<Box2dPrismaticJoint>();
    auto* rod = node("piston.platform")->getComponent<Box2dDistanceJoint>();
    ASSERT_NE(slider->joint(), nullptr);
    ASSERT_NE(rod->joint(), nullptr);

    Box2dBody* lampBody = lamp->getComponent<Box2dBody>();
    Box2dBody* platform = node("piston.platform")->getComponent<Box2dBody>();
    Box2dBody* wheel = node("piston.wheel")->getComponent<Box2dBody>();
    Box2dBody* idler = node("piston.idler")->getComponent<Box2dBody>();
    float lampLeft = 1e9f, lampRight = -1e9f, low = 1e9f, high = -1e9f, farthest = 0.0f, offLine = 0.0f;
    {
        // After each tick of eight seconds of frames.
        StepWatch watch([&](const std::string& step) {
            if (step != "tick done")
                return;
            const V2f l = lampBody->position();
            lampLeft = std::min(lampLeft, l.x);
            lampRight = std::max(lampRight, l.x);
            farthest = std::max(farthest, glm::length(rope->globalAnchorB() - rope->globalAnchorA()));
            low = std::min(low, platform->position().y);
            high = std::max(high, platform->position().y);
            offLine = std::max(offLine, std::fabs(platform->position().x + 27.5f));
        });
        FrameDriver::frames(8 * 60);
    }
    // The platform stays on its slider's line.
    EXPECT_LT(offLine, 0.05f);
    // The lamp swings through both sides of the hook; the rope holds it.
    EXPECT_LT(lampLeft, -13.0f);
    EXPECT_GT(lampRight, -3.0f);
    EXPECT_LT(farthest, 8.0f * 1.02f);
    // The crank moves the platform by twice its arm of 1.2.
    EXPECT_NEAR(high - low, 2.4f, 0.15f);
    // The motor turns the wheel; the idler turns the other way.
    EXPECT_GT(wheel->angularVelocity(), 1.0f);
    EXPECT_NEAR(idler->angularVelocity(), -wheel->angularVelocity(), 0.05f);

    gameStates->shutdown();
}

TEST_F(Workshop, ItsArmReachesForTheMarkerAndItsLeverReportsBothEnds)
{
    GameStateManager* gameStates = enterStartLevel(game);
    ASSERT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.workshop");
    auto node = [](const char* name) { return NodeManager::getNode(Symbolize(name)); };

    Node* grip = node("robotArm.shoulder.elbow.wrist.grip");
    ASSERT_NE(grip, nullptr);
    auto* ik = grip->getComponent<InverseKinemator>();
    ASSERT_NE(ik, nullptr);
    EXPECT_EQ(ik->bones().size(), 4u);
    EXPECT_EQ(ik->targetNode(), node("armGoalOrbit.armGoal"));
    // The posture keeper holds every bone from the level's start.
    for (const char* bone : {"robotArm.shoulder", "robotArm.shoulder.elbow", "robotArm.shoulder.elbow.wrist"})
        EXPECT_TRUE(node(bone)->getComponent<PhysicsAnimator>()->isKeepingPosture()) << bone;

    Node* lever = node("leverBase.lever");
    ASSERT_NE(lever, nullptr);
    int lowerEnds = 0, upperEnds = 0;
    struct Count {
        int* n;
        void on(void*) { ++*n; }
    } lowerCount{&lowerEnds}, upperCount{&upperEnds};
    EventManager* events = Singleton<EventManager>::instance();
    events->getEvent(lever, "lowerLimitReached")->connectMethod<Count, &Count::on>(&lowerCount);
    events->getEvent(lever, "upperLimitReached")->connectMethod<Count, &Count::on>(&upperCount);

    Node* goal = node("armGoalOrbit.armGoal");
    FrameDriver::frames(4 * 60);
    const V2f at = node("robotArm.shoulder.elbow.wrist")->localToGlobal(grip->position());
    const float distance = glm::length(at - goal->worldPosition());
    // The grip holds the (here unmoving) marker.
    EXPECT_LT(distance, 0.3f);
    // The lever swung from end to end, and the lamp shows the last one.
    EXPECT_GE(lowerEnds, 1);
    EXPECT_GE(upperEnds, 1);
    V4f lamp(0.0f);
    ASSERT_TRUE(node("leverBase.lamp")->getPropertyValue("SpriteRenderer", "blendColor", &lamp));
    EXPECT_NE(lamp, V4f(0.9f, 0.9f, 0.9f, 1.0f));

    gameStates->shutdown();
}

TEST_F(Workshop, TheMillsSmokeDriftsDownwindAndTheKiteTrailsARibbon)
{
    GameStateManager* gameStates = enterStartLevel(game);
    ASSERT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.workshop");
    auto system = [](const char* name) {
        Node* node = NodeManager::getNode(Symbolize(name));
        return node ? node->getComponent<ParticleSystem>() : nullptr;
    };
    ParticleSystem* smoke = system("meadow.westMill.smoke");
    ParticleSystem* trail = system("kiteLine.kite");
    ASSERT_NE(smoke, nullptr);
    ASSERT_NE(trail, nullptr);
    ASSERT_NE(system("centreMill.smoke"), nullptr);
    EXPECT_TRUE(trail->keepOrder()); // the ribbon asked for the birth order

    // Four seconds of frames.
    FrameDriver::frames(240);
    ASSERT_TRUE(smoke->inCamera());
    ASSERT_GT(smoke->particleCount(), 20);
    const V2f chimney = NodeManager::getNode(Symbolize("meadow.westMill.smoke"))->transformation()[2];
    int downwind = 0, risen = 0;
    for (i32 i = 0; i < smoke->particleCount(); ++i) {
        const Particle& p = smoke->particles()[i];
        if (p.age < 1.0f)
            continue;
        downwind += p.position.x > chimney.x + 0.5f;
        risen += p.position.y > chimney.y + 0.5f;
        EXPECT_GT(p.size.x, 1.0f); // grown from 0.8 toward 3
        EXPECT_LT(p.color.a, 0.85f); // fading
    }
    EXPECT_GT(downwind, 5);
    EXPECT_GT(risen, 5);

    // The kite's trail: one ribbon strip through its particles.
    ASSERT_GT(trail->particleCount(), 30);
    auto* ribbon = NodeManager::getNode(Symbolize("kiteLine.kite"))->getComponent<RibbonParticleRenderer>();
    ASSERT_NE(ribbon, nullptr);
    EXPECT_FALSE(ribbon->useNodeTransform()); // world positions are not moved again
    gameStates->shutdown();
}

// The sign behind the title, the grass, the mound, the vine through its link
// points, the banner and the beacon held at the view's edge.
TEST_F(Workshop, ItsSignGrassMoundVineBannerAndBeaconAreDrawn)
{
    GameStateManager* gameStates = enterStartLevel(game);
    ASSERT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.workshop");
    auto node = [](const char* name) { return NodeManager::getNode(Symbolize(name)); };

    auto* sign = node("titleSign")->getComponent<Bezel>();
    ASSERT_NE(sign, nullptr);
    EXPECT_TRUE(sign->hasTexture());
    auto* grass = node("grass")->getComponent<DecoratedPathRenderer>();
    ASSERT_NE(grass, nullptr);
    EXPECT_EQ(grass->texture(), Symbolize("grassBlade"));
    auto* mound = node("mound")->getComponent<TexturedPathRenderer>();
    ASSERT_NE(mound, nullptr);
    EXPECT_GT(mound->pieceCount(), 0u);
    EXPECT_TRUE(mound->visible());
    EXPECT_EQ(mound->material(), Symbolize("texturedRepeat"));
    auto* vine = node("vine")->getComponent<NurbsRenderer>();
    ASSERT_NE(vine, nullptr);
    EXPECT_EQ(vine->linkCount(), 5u);
    // The markers wait for the editor.
    EXPECT_FALSE(node("vine.vine2")->getComponent<LinkPointRenderer>()->active());
    ASSERT_NE(node("banner")->getComponent<TriangleMeshRenderer>()->mesh(), nullptr);

    Node* beacon = node("beacon");
    Camera2D* camera = manager->getCamera("camera1");
    viewTheOrigin(manager);
    V2f beaconInView(0.0f);
    bool beaconDrawn = false, vineDrawn = false, bannerDrawn = false;
    unsigned grassVertices = 0;
    {
        // The beacon after the frame's animation stages; the faces the draw
        // stage gave camera1.
        StepWatch watch([&](const std::string& step) {
            if (step == "stage FrameDraw")
                beaconInView = beacon->position();
            if (step != "stage FrameDrawLate")
                return;
            for (const auto& [key, bucket] : camera->renderer()->buckets())
                for (const FaceInfo& face : bucket) {
                    beaconDrawn |= face.owner == nullptr && face.transform[2].x < 31.0f &&
                                   face.transform[2].x > 25.0f && face.transform[2].y == 4.0f;
                    vineDrawn |= RenderMask::getMaskValue(face.mask, RenderMask::Primitive) == 5 &&
                                 face.blendColor == Color4f(0.25f, 0.55f, 0.2f, 1.0f);
                    bannerDrawn |= face.blendColor == Color4f(0.65f, 0.6f, 0.88f, 1.0f);
                }
            grassVertices = unsigned(grass->vertexCount());
        });
        FrameDriver::frame();
    }
    EXPECT_LE(beaconInView.x, 31.0f); // at the view's east edge
    EXPECT_EQ(beaconInView.y, 4.0f);
    EXPECT_TRUE(beaconDrawn);
    EXPECT_TRUE(vineDrawn);
    EXPECT_TRUE(bannerDrawn);
    EXPECT_GT(grassVertices, 200u); // built at its first draw
    // Put back after the draw stages.
    EXPECT_EQ(beacon->position(), V2f(90.0f, 4.0f));
    auto* plume = node("skyPlume")->getComponent<GpuFluidSimulation>();
    ASSERT_NE(plume, nullptr);
    EXPECT_TRUE(plume->operational());
    const u32 passes = plume->sequences();
    auto* wind = node("windStreams")->getComponent<GpuWindStreamsSimulation>();
    ASSERT_NE(wind, nullptr);
    EXPECT_TRUE(wind->operational());
    EXPECT_EQ(node("windStreams")->getComponent<GpuWindStreamsDraw>()->renderInfo().instanceCount, 256u);
    const u32 windPasses = wind->passes();
    FrameDriver::frame(true);
    // The sky's smoke advanced and its drawing sampled the density.
    EXPECT_EQ(plume->sequences(), passes + 1);
    // The wind streams advanced once through camera1.
    EXPECT_EQ(wind->passes(), windPasses + 1);
    EXPECT_FALSE(plume->seedPending());
    ASSERT_NE(node("skyPlume")->getComponent<GpuFluidDraw>()->lastDrawn(), nullptr);

    for (const GUIManager::Notification& n : Singleton<GUIManager>::instance()->notifications())
        ADD_FAILURE() << "notified: " << n.text;
    gameStates->shutdown();
}

// The wind comes from the level's force file; the collision grid prices the
// level for path finding and follows the moving platform; the pool ripples
// when the pebble drops in through its trigger.
TEST_F(Workshop, ItsWindPoolAndCollisionGridComeAlive)
{
    GameStateManager* gameStates = enterStartLevel(game);
    ASSERT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.workshop");
    auto node = [](const char* name) { return NodeManager::getNode(Symbolize(name)); };

    // 60 x 34 in cells of 2, filled from forcegrids/workshop.bfg: the updraft
    // over the centre.
    auto* wind = node("forceGrid")->getComponent<ForceGrid>();
    ASSERT_NE(wind, nullptr);
    EXPECT_EQ(wind->gridSize(), V2u(30, 17));
    const V2f updraft = wind->getForceAt(V2f(0.0f, -1.0f), ForceType::staticForce);
    EXPECT_NEAR(updraft.x, 0.0f, 1e-5f);
    EXPECT_NEAR(updraft.y, 12.0f, 1e-5f);

    auto* grid = node("navGrid")->getComponent<CollisionGrid>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->gridWidth(), 60u);
    EXPECT_EQ(grid->gridHeight(), 34u);
    const auto valueAt = [&](V2f p) { return grid->value(grid->gridPoint(p)); };
    EXPECT_EQ(valueAt(V2f(0.0f, -14.5f)), 255) << "inside the ground";
    EXPECT_EQ(valueAt(V2f(17.0f, -7.0f)), 160) << "the ramp's terrain";
    EXPECT_EQ(valueAt(V2f(0.0f, 8.0f)), 100) << "open air";
    Box2dBody* platform = node("platform")->getComponent<Box2dBody>();
    const V2f start = platform->position();
    EXPECT_GE(valueAt(start), 200);

    HeightField* pool = node("pond.surface")->getComponent<HeightField>();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->columns(), 14u);
    pool->heights().assign(14, 0.0f);
    // The pond's trigger reports the pebble coming in; the surface splashes
    // by a tenth of its downward speed there.
    struct Entry {
        std::vector<std::string> names;
        float speed = 0.0f;
        void on(void* payload)
        {
            const Node* n = static_cast<const Node*>(payload);
            names.emplace_back(n->name().c_str());
            speed = std::fabs(n->getComponent<Box2dBody>()->velocity().y);
        }
    } entry;
    the<EventManager>()->getEvent(node("pond"), "onEnter")->connectMethod<Entry, &Entry::on>(&entry);
    float highest = 0.0f;
    {
        // The surface after each tick of two seconds of frames.
        StepWatch watch([&](const std::string& step) {
            if (step == "tick done")
                for (float h : pool->heights())
                    highest = std::max(highest, std::fabs(h));
        });
        FrameDriver::frames(2 * 60);
    }
    EXPECT_EQ(entry.names, std::vector<std::string>{"pebble"});
    EXPECT_GT(entry.speed, 5.0f);
    EXPECT_GE(highest, 0.99f * std::min(entry.speed / 10.0f, 4.0f)) << "the pebble splashed";
    // The platform moved on: its old cells are free, its new ones marked.
    const V2f now = platform->position();
    ASSERT_GT(glm::length(now - start), 3.0f);
    EXPECT_LT(valueAt(start), 200);
    EXPECT_GE(valueAt(now), 200);

    gameStates->shutdown();
}

// The critter of the A* yard asks the grid's AStar for a way to one of its
// four places every five seconds; the answers come ticks later (the AStar
// searches 400 cells a tick), from the critter's cell to the place's. A
// right click with the left shift key held sends it to the editor's mouse.
TEST_F(Workshop, ItsCritterFindsAWayToANewPlaceEveryFiveSeconds)
{
    GameStateManager* gameStates = enterStartLevel(game);
    ASSERT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.workshop");
    Node* critter = NodeManager::getNode(Symbolize("astarYard.critter"));
    ASSERT_NE(critter, nullptr);
    auto* pathfinder = critter->getComponent<Pathfinder>();
    ASSERT_NE(pathfinder, nullptr);
    AStar* astar = pathfinder->aStar();
    ASSERT_NE(astar, nullptr);
    ASSERT_EQ(astar->grid(), NodeManager::getNode(Symbolize("navGrid"))->getComponent<CollisionGrid>());
    const CollisionGrid* grid = astar->grid();
    const std::vector<V2f> places = {{11.0f, -11.0f}, {-24.0f, -9.0f}, {-2.0f, 4.0f}, {24.0f, 6.0f}};
    for (V2f place : places)
        EXPECT_TRUE(pathfinder->isReachable(place, false)) << place.x << " " << place.y;

    struct Answers {
        std::vector<std::vector<V2f>> paths;
        int notFound = 0;
        void found(void* payload) { paths.push_back(static_cast<Pathfinder*>(payload)->points()); }
        void lost(void*) { ++notFound; }
    } answers;
    the<EventManager>()->getEvent(critter, "pathFound")->connectMethod<Answers, &Answers::found>(&answers);
    the<EventManager>()->getEvent(critter, "pathNotFound")->connectMethod<Answers, &Answers::lost>(&answers);

    // Frames of 1/60 s for eleven seconds.
    FrameDriver::frames(660);
    EXPECT_EQ(answers.notFound, 0);
    ASSERT_EQ(answers.paths.size(), 2u);
    const V2u home = grid->gridPoint(critter->position());
    for (const std::vector<V2f>& path : answers.paths) {
        ASSERT_GE(path.size(), 2u);
        EXPECT_EQ(grid->gridPoint(path.front()), home);
        const V2u end = grid->gridPoint(path.back());
        EXPECT_TRUE(std::any_of(places.begin(), places.end(), [&](V2f p) { return grid->gridPoint(p) == end; }));
        for (V2f p : path)
            EXPECT_LT(grid->value(grid->gridPoint(p)), 200) << "through free cells only";
    }

    InputManager::setKeyDown(Key::LSHFT, true);
    the<EditMode>()->setMouseWorldPosition(V2f(0.0f, 6.0f));
    InputEvents::OnMouseDown.emit(10, 10, Mouse::Right);
    InputManager::setKeyDown(Key::LSHFT, false);
    the<EditMode>()->setMouseWorldPosition(std::nullopt);
    FrameDriver::frames(10);
    ASSERT_EQ(answers.paths.size(), 3u);
    EXPECT_EQ(grid->gridPoint(answers.paths.back().back()), grid->gridPoint(V2f(0.0f, 6.0f)));
    gameStates->shutdown();
}

// Post-processing on: camera1 draws into its framebuffer, and a node of the
// data's template "sprite" shows that framebuffer, the right way up.
TEST_F(Workshop, PostProcessingShowsTheSceneThroughTheSpriteTemplate)
{
    GameStateManager* gameStates = enterStartLevel(game);
    ASSERT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.workshop");
    viewTheOrigin(manager);

    manager->setPostProcessingMaterials({FixedSymbolize("textured")});
    manager->setPostProcessingPath(0);
    manager->setPostProcessing(true);
    FrameDriver::frame(); // its pre-draw makes the framebuffer's node
    Node* node = NodeManager::getNode(Symbolize("pp_camera1_0"));
    ASSERT_NE(node, nullptr);
    auto* sprite = node->getComponent<SpriteRenderer>();
    ASSERT_NE(sprite, nullptr);
    EXPECT_STREQ(sprite->texture().c_str(), "pp_camera1_0");
    EXPECT_STREQ(sprite->material().c_str(), "textured");
    ASSERT_NE(manager->renderChain()->framebuffer(manager->getCamera("camera1")), nullptr);

    FrameDriver::frame(true);
    // The same pixels as without post-processing: sky at the top, the
    // centre mill's stone below its sail.
    expectSkyAndCentreMill();

    gameStates->shutdown();
    manager->setPostProcessing(false);
    manager->setPostProcessingMaterials({});
}

TEST_F(Workshop, TheWindmillsBladeAngleSurvivesQuitAndRestartAndANewGameResetsIt)
{
    std::filesystem::remove_all(std::string(System::syncPath().c_str()) + "master");

    SavegameManager* saves = Singleton<SavegameManager>::instance();
    saves->setUser(FixedSymbolize(System::username().c_str()));
    Singleton<PackageManager>::instance()->loadAll();
    Singleton<PackageManager>::instance()->activateMaster(false);
    auto startDemo = [&] {
        GameStateManager* gameStates = startGame(game);
        EXPECT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.workshop");
        return gameStates;
    };
    // The tower of a persistent mill (its blades are animated: each start places them anew).
    auto tower = [] { return NodeManager::getNode(Symbolize("centreMill.tower")); };

    GameStateManager* gameStates = startDemo();
    ASSERT_NE(tower(), nullptr);
    const float shipped = tower()->rotation();
    tower()->setRotation(shipped + 1.25f);
    gameStates->onQuit();
    gameStates->shutdown();
    Singleton<GameStateManager>::destroyInstance();

    gameStates = startDemo();
    ASSERT_NE(tower(), nullptr);
    EXPECT_NEAR(tower()->rotation(), shipped + 1.25f, 1e-4f);
    EXPECT_TRUE(tower()->loadedFromDump());

    // Ctrl+Shift+N: a new game from the shipped state.
    InputEvents::OnKeyPressed.emit(Key::N, false, true, true);
    ASSERT_NE(tower(), nullptr);
    EXPECT_NEAR(tower()->rotation(), shipped, 1e-4f);
    EXPECT_FALSE(tower()->loadedFromDump());

    gameStates->shutdown();
    Singleton<SavegameManager>::destroyInstance();
}

TEST_F(Workshop, LevelsStartedAndTheWorkshopScoreboardAreKeptAcrossRuns)
{
    Symbols::createSymbolDatabase(); // the player's name on the boards
    std::filesystem::remove_all(std::string(System::syncPath().c_str()) + "master");
    Singleton<PackageManager>::instance()->loadAll();
    Singleton<PackageManager>::instance()->activateMaster(false);
    SavegameManager* saves = Singleton<SavegameManager>::instance();
    const FixedSymbol levelsStarted = FixedSymbolize("levelsStarted");

    // One run: the definitions, the save user's scores, the workshop level.
    auto run = [&] {
        Singleton<StatisticsManager>::destroyInstance();
        Singleton<StatisticsManager>::instance()->init();
        saves->setUser(FixedSymbolize(System::username().c_str()));
        return startGame(game);
    };
    auto quit = [&](GameStateManager* gameStates) {
        gameStates->onQuit();
        gameStates->shutdown();
        Singleton<GameStateManager>::destroyInstance();
    };

    GameStateManager* gameStates = run();
    StatisticsManager* stats = Singleton<StatisticsManager>::instance();
    EXPECT_EQ(stats->achievementValue(levelsStarted), 1);
    EXPECT_EQ(stats->achievementText(), "Levels started 1\n");
    EXPECT_EQ(gameStates->getBestLocalScore(nullptr, 0), -1);
    EXPECT_EQ(gameStates->submitScore(42, nullptr, 0), 0);
    quit(gameStates);

    gameStates = run();
    stats = Singleton<StatisticsManager>::instance();
    EXPECT_EQ(stats->achievementValue(levelsStarted), 2);
    EXPECT_EQ(gameStates->getBestLocalScore(nullptr, 0), 42);
    EXPECT_EQ(gameStates->getRank(nullptr, 0), 1);
    const std::string scores = KRN::Test::readFile(std::string(System::syncPath().c_str()) + "master/user.scores.xml");
    EXPECT_NE(scores.find("<achievement name=\"levelsStarted\" currentValue=\"1\" />"), std::string::npos) << scores;
    EXPECT_NE(scores.find("<score player=\"user\" score=\"42\" />"), std::string::npos) << scores;
    quit(gameStates);

    Singleton<StatisticsManager>::destroyInstance();
    Singleton<SavegameManager>::destroyInstance();
}

// The gate in the air: the second ball drops through it at the start and
// lights its lamp, which goes out as the ball leaves, and sets the sign's
// actions off; the crate that falls past it is left out by the gate's filter.
TEST_F(Workshop, AFallingBallLightsTheGateLampUntilItLeaves)
{
    GameStateManager* gameStates = enterStartLevel(game);
    ASSERT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.workshop");
    Node* gate = NodeManager::getNode(Symbolize("gate"));
    ASSERT_NE(gate, nullptr);
    auto* lamp = gate->getChildByPath("lamp")->getComponent<SpriteRenderer>();
    ASSERT_NE(lamp, nullptr);
    EXPECT_FALSE(lamp->visible());
    struct Passing {
        std::vector<std::string> names;
        void on(void* node) { names.emplace_back(static_cast<Node*>(node)->name().c_str()); }
    } entered, left;
    EventManager* events = the<EventManager>();
    events->getEvent(gate, "gate_onEnter")->connectMethod<Passing, &Passing::on>(&entered);
    events->getEvent(gate, "gate_onExit")->connectMethod<Passing, &Passing::on>(&left);

    // The gate's activator switches its time scaler on while the ball is inside.
    auto* slow = gate->getComponent<TimeScaler>(Symbolize("slow"));
    ASSERT_NE(slow, nullptr);
    // The sign's actions, set off by the ball's entry, run once per frame.
    Node* sign = NodeManager::getNode(Symbolize("gateSign"));
    ASSERT_NE(sign, nullptr);
    V2f signAtEntry(0.0f);
    int litTicks = 0;
    int tick = 0;
    {
        // After each tick of three seconds of frames.
        StepWatch watch([&](const std::string& step) {
            if (step != "tick done")
                return;
            if (litTicks == 0 && lamp->visible())
                signAtEntry = sign->position();
            litTicks += lamp->visible() ? 1 : 0;
            EXPECT_EQ(lamp->visible(), entered.names.size() > left.names.size()) << "at tick " << tick;
            EXPECT_EQ(slow->active(), lamp->visible()) << "at tick " << tick;
            ++tick;
        });
        FrameDriver::frames(3 * 60);
    }
    EXPECT_EQ(entered.names, std::vector<std::string>{"ball2"});
    EXPECT_EQ(left.names, std::vector<std::string>{"ball2"});
    EXPECT_GT(litTicks, 0);
    EXPECT_FALSE(lamp->visible());

    // Set off as the ball came in, from its place; two seconds on it has
    // risen by one, faded.
    EXPECT_FALSE(sign->getComponent<ActionsTest>()->actionHandle().isNull());
    EXPECT_EQ(signAtEntry, V2f(22.5f, 1.5f)) << "no frame had run the action yet";
    EXPECT_NEAR(sign->position().y, 2.5f, 1e-3f);
    EXPECT_TRUE(sign->active());
    EXPECT_NEAR(sign->getComponent<SpriteRenderer>()->blendColor().a, 0.3f, 1e-3f);
    gameStates->shutdown();
}

// Crates and balls carry "useSemipermeability": the soft ledge by the east
// wall holds them from above and lets them through from below; a crate
// whose tag is taken off is stopped from below like any body.
TEST_F(Workshop, TheSoftLedgeHoldsCratesAndBallsFromAboveAndLetsThemUpFromBelow)
{
    GameStateManager* gameStates = enterStartLevel(game);
    ASSERT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.workshop");
    // The vase would land on the ledge too.
    NodeManager::destroy(NodeManager::getNode(Symbolize("vase")), false);
    const float ledgeTop = -5.25f;
    const FixedSymbol useSemipermeability = FixedSymbolize("useSemipermeability");
    struct Case {
        const char* node;
        bool untagged;
        V2f start;
        V2f velocity;
        bool over; // ends above the ledge, or (thrown up) got above it
    };
    const Case cases[] = {
        {"crate4", false, {25.8f, -3.5f}, {0.0f, 0.0f}, true},
        {"ball1", false, {25.8f, -7.0f}, {0.0f, 12.0f}, true},
        {"crate2", true, {25.8f, -7.5f}, {0.0f, 12.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        Node* node = NodeManager::getNode(Symbolize(c.node));
        ASSERT_NE(node, nullptr);
        if (c.untagged)
            node->setPropertyValue("Tagger", "removeTag", &useSemipermeability);
        EXPECT_EQ(node->hasAnyTags(1ull << 60), !c.untagged);
        auto* body = node->getComponent<Box2dBody>();
        body->setPosition(c.start);
        body->setVelocity(c.velocity);
        body->setAngularVelocity(0.0f);
        body->setAngle(0.0f);
        float highest = c.start.y;
        {
            // After each tick of two seconds of frames.
            StepWatch watch([&](const std::string& step) {
                if (step == "tick done")
                    highest = std::max(highest, body->position().y);
            });
            FrameDriver::frames(2 * 60);
        }
        if (c.velocity.y > 0.0f) {
            EXPECT_EQ(highest > ledgeTop + 0.5f, c.over) << highest;
        }
        if (c.over) {
            EXPECT_GT(body->position().y, ledgeTop) << "held on top";
        }
        // Out of the way of the next case.
        body->setPosition(V2f(-5.0f + 3.0f * float(&c - cases), 0.0f));
        body->setVelocity(V2f(0.0f, 0.0f));
    }
    gameStates->shutdown();
}

// A wide window (16:9, the tracker's zoom 1.5: a 40 x 22.5 view) and the
// camera following the player's bird round a circle of radius 10 about the
// level's middle, then with the bird near the level's corners and far
// beyond them: the view stays inside the level's frame and reaches each of
// its sides; where the bird is below the level, the bottom row of the
// picture is the level's earth, never what lies under or beside it.
TEST_F(Workshop, TheCameraFollowingTheBirdNeverShowsOutsideTheLevel)
{
    Singleton<RenderContext>::instance()->setWindowSize(V2u(64, 36));
    GameStateManager* gameStates = enterStartLevel(game);
    ASSERT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.workshop");
    Camera2D* camera = manager->getCamera("camera1");
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(camera->worldFrame(), V4f(-30.0f, -17.0f, 60.0f, 34.0f));
    EXPECT_EQ(camera->constraints().min, V2f(-30.0f, -17.0f));
    EXPECT_EQ(camera->constraints().max, V2f(30.0f, 17.0f));
    // No shake: the view is where tracking puts it. The tremor repeats no
    // more, and the shake the level started with runs out (at most 0.8 s).
    NodeManager::getNode(Symbolize("tremor"))->getComponent<ShakeCamera>()->setActive(false);
    FrameDriver::frames(60);
    // The camera's node follows the bird in the frame's stages; here it is
    // placed by hand, at rest (the zoom at rest, 1.5), its following off.
    Node* follower = NodeManager::getNode(Symbolize("playerCamera"));
    ASSERT_NE(follower, nullptr);
    follower->getComponent<Follow>()->setActive(false);

    const auto expectInside = [&](const std::string& when) {
        const AxisAlignedBox2<float>& view = camera->bounds();
        EXPECT_NEAR(view.max.x - view.min.x, 40.0f, 1e-3f) << when;
        EXPECT_NEAR(view.max.y - view.min.y, 22.5f, 1e-3f) << when;
        EXPECT_GE(view.min.x, -30.0f - 1e-3f) << when;
        EXPECT_GE(view.min.y, -17.0f - 1e-3f) << when;
        EXPECT_LE(view.max.x, 30.0f + 1e-3f) << when;
        EXPECT_LE(view.max.y, 17.0f + 1e-3f) << when;
    };

    // Once round the circle and a little more, a step a frame.
    V2f lowest(1e9f), highest(-1e9f);
    for (int step = 1; step <= 440; ++step) {
        const float angle = 1.5708f + 0.015f * float(step);
        follower->setPosition(V2f(0.0f, 2.0f) + 10.0f * V2f(std::cos(angle), std::sin(angle)));
        FrameDriver::frame();
        expectInside("at step " + std::to_string(step));
        lowest = glm::min(lowest, camera->position());
        highest = glm::max(highest, camera->position());
    }
    EXPECT_NEAR(lowest.x, -10.0f, 1e-3f);
    EXPECT_NEAR(highest.x, 10.0f, 1e-3f);
    EXPECT_NEAR(lowest.y, -5.75f, 1e-3f);
    EXPECT_NEAR(highest.y, 5.75f, 1e-3f);

    // The bird placed by hand near the corners and beyond.
    struct Case {
        V2f bird;
        V2f view; // the view's centre
        bool below; // the bird is below what the view may show
    };
    const Case cases[] = {
        {{3.0f, -2.0f}, {3.0f, -2.0f}, false},
        {{0.0f, -8.0f}, {0.0f, -5.75f}, true},
        {{-25.0f, -12.0f}, {-10.0f, -5.75f}, true},
        {{25.0f, -12.0f}, {10.0f, -5.75f}, true},
        {{-100.0f, -100.0f}, {-10.0f, -5.75f}, true},
        {{100.0f, 100.0f}, {10.0f, 5.75f}, false},
        {{-40.0f, 30.0f}, {-10.0f, 5.75f}, false},
    };
    for (const Case& c : cases) {
        const std::string when = "bird at " + std::to_string(c.bird.x) + ", " + std::to_string(c.bird.y);
        follower->setPosition(c.bird);
        FrameDriver::frame();
        expectInside(when);
        EXPECT_NEAR(camera->position().x, c.view.x, 1e-3f) << when;
        EXPECT_NEAR(camera->position().y, c.view.y, 1e-3f) << when;
        if (!c.below)
            continue;
        // The soil's browns (red above green above blue); below the level's
        // earth the distant hills would show, and the sky past its sides.
        // A few pixels may be taken by wind specks.
        FrameDriver::frame(true);
        int soil = 0;
        for (int x = 0; x < 64; ++x) {
            const int red = channel(x, 0, 0), green = channel(x, 0, 1), blue = channel(x, 0, 2);
            soil += red >= green && green >= blue && red - blue >= 30;
        }
        EXPECT_GE(soil, 56) << when;
    }
    gameStates->shutdown();
}

// A level's frame comes from its configuration: one without a positive,
// finite width and height bounds no camera, and says so in the log.
TEST_F(Workshop, AWorldFrameWithoutAreaLeavesTheCameraUnbounded)
{
    GameStateManager* gameStates = enterStartLevel(game);
    ASSERT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.workshop");
    Camera2D* camera = manager->getCamera("camera1");
    ASSERT_NE(camera, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const V4f frames[] = {{-30.0f, -17.0f, 0.0f, 34.0f}, {-30.0f, -17.0f, 60.0f, -34.0f},
                          {nan, -17.0f, 60.0f, 34.0f},   {-30.0f, -17.0f, inf, 34.0f},
                          {3e38f, -17.0f, 3e38f, 34.0f}};
    for (const V4f& frame : frames) {
        SCOPED_TRACE(std::to_string(frame.x) + " " + std::to_string(frame.y) + " " + std::to_string(frame.z) + " " +
                     std::to_string(frame.w));
        camera->setConstraints({{-1.0f, -1.0f}, {1.0f, 1.0f}});
        camera->setWorldFrame(frame);
        KRN::Test::LogCapture log;
        KorrinGames::GameLevel::keepCamerasInTheirWorldFrames();
        EXPECT_EQ(camera->constraints().min, V2f(-3.4028235e38f));
        EXPECT_EQ(camera->constraints().max, V2f(3.4028235e38f));
        EXPECT_NE(log.text().find("camera camera1: worldFrame "), std::string::npos) << log.text();
        EXPECT_NE(log.text().find(" is no area; the camera is not bounded"), std::string::npos) << log.text();
    }
    camera->setWorldFrame(V4f(-5.0f, 2.0f, 10.0f, 4.0f));
    KorrinGames::GameLevel::keepCamerasInTheirWorldFrames();
    EXPECT_EQ(camera->constraints().min, V2f(-5.0f, 2.0f));
    EXPECT_EQ(camera->constraints().max, V2f(5.0f, 6.0f));
    gameStates->shutdown();
}

} // namespace

namespace {

// Frames of the loop for about that much time (one at least), the last one
// drawn.
void menuFrames(float seconds)
{
    FrameDriver::frames(std::max(0, int(std::lround(seconds * 60.0f)) - 1));
    FrameDriver::frame(true);
}

// The pixels of the top and bottom rows, above and below the option labels,
// have the main menu's panel colour (0.12 0.16 0.3, opaque): the panel (120
// pixels high) covers the whole 64 x 64 screen. The settings panel's first
// option lies at the top centre, so for it only the sides count.
bool menuPanelAtCentre(bool middleColumn = true)
{
    for (int y : {1, 62})
        for (int x : {1, 32, 62})
            if ((middleColumn || x != 32) &&
                (std::abs(channel(x, y, 0) - 31) > 3 || std::abs(channel(x, y, 1) - 41) > 3 ||
                 std::abs(channel(x, y, 2) - 77) > 3))
                return false;
    return true;
}

class WorkshopMenus : public Workshop {
protected:
    // The game in play mode: the pause opens the game's main menu, not the editor's.
    void startInPlayMode()
    {
        Singleton<PackageManager>::instance()->loadAll();
        Singleton<PackageManager>::instance()->activateMaster(false);
        Singleton<SavegameManager>::instance()->setUser(FixedSymbolize(System::username().c_str()));
        startGame(game);
    }
    // Frames for that much real time (the menus run on it), the last drawn.
    static void menuFrame(float seconds) { menuFrames(seconds); }
};
class TitleScreen : public Workshop {};

} // namespace

TEST_F(WorkshopMenus, StartSlidesTheMainMenuInAndCircleGoesBackFromTheSettings)
{
    startInPlayMode();
    InputManager* input = Singleton<InputManager>::instance();
    ASSERT_NE(KorrinGames::GameLevel::current(), nullptr);
    auto menus = [] { return &KorrinGames::GameLevel::current()->menuMachine(); };
    auto frame = [&](float seconds) { menuFrame(seconds); };
    auto press = [&](Joy::Button button) {
        input->setThrottled(false);
        input->setGamepadButton(0, button, true);
        input->setGamepadButton(0, button, false);
    };
    frame(0.0f);
    EXPECT_FALSE(menuPanelAtCentre());

    press(Joy::Start);
    frame(0.1f);
    EXPECT_FALSE(menuPanelAtCentre()) << "still sliding in";
    frame(0.06f);
    EXPECT_TRUE(menuPanelAtCentre()) << channel(32, 1, 0) << " " << channel(32, 1, 1) << " " << channel(32, 1, 2);
    Node* settingsOption = Node::find(FindSymbol("mainMenu.knobgroup.settings"));
    ASSERT_NE(settingsOption, nullptr);

    frame(0.3f); // the list takes input
    const Color4f before = settingsOption->getComponent<LocalizedLabel>()->blendColor();
    for (int i = 0; i < 4; ++i) {
        press(Joy::DpadRight);
        frame(0.25f);
    }
    frame(0.1f);
    EXPECT_NE(settingsOption->getComponent<LocalizedLabel>()->blendColor(), before) << "highlighted";

    press(Joy::Cross);
    frame(0.0f);
    EXPECT_EQ(menus()->currentStateName(), Symbolize("settingsMenu"));
    frame(0.2f);
    EXPECT_TRUE(Node::find(FindSymbol("settingsMenu"))->active());
    EXPECT_FALSE(Node::find(FindSymbol("mainMenu"))->active());

    press(Joy::Circle);
    frame(0.2f);
    EXPECT_EQ(menus()->currentStateName(), Symbolize("mainMenu"));
    EXPECT_TRUE(menuPanelAtCentre());

    press(Joy::Start);
    frame(0.2f);
    EXPECT_EQ(menus()->currentStateName(), Symbolize("connectingState"));
    EXPECT_FALSE(Singleton<Korrin>::instance()->paused());
    // The other cases run without an input manager and start with no frame time.
    Singleton<InputManager>::destroyInstance();
}

// The title screen, through the window's key events: Escape does not pause
// it, and the list's third option loads the workshop through its level exit.
TEST_F(TitleScreen, EscapeLeavesTheTitleAndItsListLoadsTheChosenLevel)
{
    Singleton<PackageManager>::instance()->loadAll();
    Singleton<PackageManager>::instance()->activateMaster(false);
    Singleton<SavegameManager>::instance()->setUser(FixedSymbolize(System::username().c_str()));
    GameStateManager* gameStates = startGame(game);
    InputManager* input = Singleton<InputManager>::instance();
    input->init();
    // Its descriptor's kind finds the game level it became.
    gameStates->loadLevel(FixedSymbolize("Menu"), FixedSymbolize("sp_startscreen"));
    ASSERT_STREQ(gameStates->currentStateName().c_str(), "GameLevel.sp_startscreen");
    FrameDriver::frame(); // the list's activation, at the end of the frame
    auto frame = [](float seconds) { menuFrames(seconds); };
    auto key = [&](sf::Keyboard::Key code) {
        input->setThrottled(false);
        input->eventSource()->handleEvent(KRN::Test::keyEvent(code, true), 64);
        input->eventSource()->handleEvent(KRN::Test::keyEvent(code, false), 64);
        input->eventSource()->endOfEvents();
    };
    frame(0.0f);
    EXPECT_NEAR(channel(1, 1, 0), 89, 3);
    EXPECT_NEAR(channel(1, 1, 1), 51, 3);
    EXPECT_NEAR(channel(1, 1, 2), 25, 3);
    // The list spreads its options over its menu's height: the last one,
    // "OPTIONS" (white), lies 20 pixels below the centre, over the board.
    int white = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            white += channel(x, y, 0) > 200 && channel(x, y, 1) > 200 && channel(x, y, 2) > 200;
    EXPECT_GT(white, 30) << "the last option's text";

    key(sf::Keyboard::Escape);
    frame(0.2f);
    EXPECT_FALSE(Singleton<Korrin>::instance()->paused()) << "the title screen is never paused";
    EXPECT_EQ(KorrinGames::GameLevel::current()->menuMachine().currentStateName(), Symbolize("connectingState"));
    EXPECT_FALSE(Node::find(FindSymbol("menuBackground"))->active());

    frame(0.6f);
    for (int i = 0; i < 2; ++i) {
        key(sf::Keyboard::Down);
        frame(0.3f);
    }
    auto* titleList = Node::find(FindSymbol("titleMenu.list"))->getComponent<List>();
    EXPECT_EQ(titleList->activeNotch, 2) << "the third option, the workshop";
    key(sf::Keyboard::Return);
    frame(0.0f);
    EXPECT_TRUE(Node::find(FindSymbol("titleMenu.workshop"))->getComponent<KorrinGames::LoadLevel>()->loading());
    FrameDriver::frames(37); // 0.61 s
    EXPECT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.workshop");

    input->shutdown();
    Singleton<InputManager>::destroyInstance();
}


// The title screen's knob opens with the level: its five colour slots move
// onto the ring (80 pixels out, slot 0 on top), and pad 1's Cross picks the
// highlighted one; pad 0's Cross, which the title's list answers (Return
// and Space press it too), picks nothing on the knob. Its slider drags
// sideways and snaps back (the dragging itself is PointerHelpersTest's;
// this 64-pixel window cannot reach it).
TEST_F(TitleScreen, ItsKnobLaysOutTheColourSlotsAndItsSliderIsASnapBackSlider)
{
    Singleton<PackageManager>::instance()->loadAll();
    Singleton<PackageManager>::instance()->activateMaster(false);
    GameStateManager* gameStates = startGame(game);
    gameStates->loadLevel(FixedSymbolize("Menu"), FixedSymbolize("sp_startscreen"));
    ASSERT_STREQ(gameStates->currentStateName().c_str(), "GameLevel.sp_startscreen");
    Node* pointer = Node::find(FindSymbol("titleKnobs.menu.pointer"));
    ASSERT_NE(pointer, nullptr);
    Knob* knob = pointer->getComponent<Knob>();
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->notches, 5u);
    EXPECT_EQ(knob->ringSize(), 240.0f);
    FrameDriver::frame(); // "fadeIn", at the end of the frame
    FrameDriver::frames(72);
    const V2f top = Node::find(FindSymbol("titleKnobs.menu.slot0"))->position();
    EXPECT_NEAR(top.x, 0.0f, 1e-3f);
    EXPECT_NEAR(top.y, 80.0f, 1e-3f);
    EXPECT_FALSE(knob->locked());
    FrameDriver::frame();
    EXPECT_EQ(knob->activeNotch(), 0);
    InputEvents::OnGamepadButtonPressed.emit(0, Joy::Cross);
    EXPECT_EQ(knob->selectedNotch(), -1) << "pad 0 is the list's";
    InputEvents::OnGamepadButtonPressed.emit(1, Joy::Cross);
    EXPECT_EQ(knob->selectedNotch(), 0);

    Node* slider = Node::find(FindSymbol("titleKnobs.slider"));
    ASSERT_NE(slider, nullptr);
    Dragger* dragger = slider->getComponent<Dragger>();
    ASSERT_NE(dragger, nullptr);
    EXPECT_TRUE(dragger->lockY && dragger->snapBack);
    EXPECT_NE(dragger->touchCamera(), nullptr);
}

// The option texts lie on the panel, deeper in its tree: the label of the
// option at the panel's centre ("editor", white unless highlighted) shows
// over the panel's colour, which still fills the rows above and below it.
TEST_F(WorkshopMenus, TheMainMenuShowsItsOptionTextOverItsPanel)
{
    startInPlayMode();
    InputManager* input = Singleton<InputManager>::instance();
    Node* option = Node::find(FindSymbol("mainMenu.knobgroup.editor"));
    ASSERT_NE(option, nullptr);
    auto* label = option->getComponent<LocalizedLabel>();
    ASSERT_NE(label, nullptr);
    input->setThrottled(false);
    input->setGamepadButton(0, Joy::Start, true);
    input->setGamepadButton(0, Joy::Start, false);
    menuFrame(0.1f);
    menuFrame(0.1f);
    ASSERT_TRUE(menuPanelAtCentre());
    EXPECT_EQ(option->worldPosition(), V2f(0.0f, 0.0f));
    const Color4f text = label->blendColor();
    int textPixels = 0;
    for (int y = 8; y < 56; ++y)
        for (int x = 0; x < 64; ++x)
            textPixels += std::abs(channel(x, y, 0) - int(text.r * 255.0f)) < 30 &&
                          std::abs(channel(x, y, 1) - int(text.g * 255.0f)) < 30 &&
                          std::abs(channel(x, y, 2) - int(text.b * 255.0f)) < 30;
    EXPECT_GT(textPixels, 100) << "the option's text";
    Singleton<InputManager>::destroyInstance();
}

namespace {

// Menu input as the player gives it: keys through the window's event
// source (with the keyboard's gamepad emulation), pad 0's buttons, and
// frames of menu (real) time.
struct MenuPlayer {
    RenderManager* manager;
    InputManager* input;

    void frame(float seconds) const { menuFrames(seconds); }
    void key(sf::Keyboard::Key code) const
    {
        input->setThrottled(false);
        input->eventSource()->handleEvent(KRN::Test::keyEvent(code, true), 64);
        input->eventSource()->handleEvent(KRN::Test::keyEvent(code, false), 64);
        input->eventSource()->endOfEvents();
    }
    void pad(Joy::Button button) const
    {
        input->setThrottled(false);
        input->setGamepadButton(0, button, true);
        input->setGamepadButton(0, button, false);
    }
    // A press, then the quarter second a list waits before its next move.
    void keyStep(sf::Keyboard::Key code) const
    {
        key(code);
        frame(0.25f);
    }
    void padStep(Joy::Button button) const
    {
        pad(button);
        frame(0.25f);
    }
    // Presses the key until the list highlights the option (at most eight
    // times), then selects it.
    void choose(const List* list, int32_t option, sf::Keyboard::Key code) const
    {
        for (int i = 0; i < 8 && list->activeNotch != option; ++i)
            keyStep(code);
        EXPECT_EQ(list->activeNotch, option);
        key(sf::Keyboard::Return);
        frame(0.0f);
    }
};

// The shipped package, played by the login user (play mode).
void activateMasterForThePlayer()
{
    Singleton<PackageManager>::instance()->loadAll();
    Singleton<PackageManager>::instance()->activateMaster(false);
    Singleton<SavegameManager>::instance()->setUser(FixedSymbolize(System::username().c_str()));
}


} // namespace

// The game's start is its title screen. "OPTIONS" slides the settings panel
// in and the title list waits; the panel's apply goes back to the title,
// whose list takes the keys again.
TEST_F(TitleScreen, ItComesFirstAndItsOptionsOpenTheSettingsWhileItsListWaits)
{
    activateMasterForThePlayer();
    GameStateManager* gameStates = Singleton<GameStateManager>::instance();
    gameStates->setGame(&game);
    gameStates->init();
    gameStates->loadGameStates();
    gameStates->changeState(gameStates->defaultState());
    ASSERT_STREQ(gameStates->currentStateName().c_str(), "GameLevel.sp_startscreen");
    InputManager* input = Singleton<InputManager>::instance();
    input->init();
    FrameDriver::frame(); // the list's activation, at the end of the frame
    const MenuPlayer player{manager, input};
    auto menus = [] { return KorrinGames::GameLevel::current()->menuMachine().currentStateName(); };
    auto* titleList = nodeNamed("titleMenu.list")->getComponent<List>();
    player.frame(0.0f);
    EXPECT_NEAR(channel(1, 1, 0), 89, 3) << "the title board";

    player.frame(0.6f);
    player.choose(titleList, 3, sf::Keyboard::Down); // OPTIONS
    EXPECT_EQ(menus(), Symbolize("settingsMenu"));
    player.frame(0.2f);
    player.frame(0.2f);
    EXPECT_TRUE(menuPanelAtCentre(false)) << "the settings panel covers the title";
    EXPECT_FALSE(titleList->inputConnected()) << "the title list waits";
    EXPECT_FALSE(nodeNamed("titleMenu.options")->active()) << "its options hidden under the panel";

    auto* settingsList = nodeNamed("settingsMenu.knobgroup.list")->getComponent<List>();
    player.frame(0.5f);
    player.choose(settingsList, 5, sf::Keyboard::Down); // apply
    EXPECT_EQ(titleList->activeNotch, 3) << "the keys moved the settings, not the title";
    EXPECT_EQ(menus(), Symbolize("connectingState"));
    player.frame(0.3f);
    player.frame(0.3f);
    EXPECT_NEAR(channel(1, 1, 0), 89, 3) << "the title again";
    EXPECT_TRUE(titleList->inputConnected());
    EXPECT_TRUE(nodeNamed("titleMenu.options")->active());
    player.keyStep(sf::Keyboard::Up);
    EXPECT_EQ(titleList->activeNotch, 2) << "the title list takes the keys again";

    input->shutdown();
    Singleton<InputManager>::destroyInstance();
}

// In the demo, by keys and then by pad 0: the pause opens the main panel,
// its settings option the settings panel, whose music slider moves down a
// step; back returns to the main panel and resume closes it.
TEST_F(WorkshopMenus, KeysAndThenPadZeroOpenTheSettingsMoveTheMusicSliderGoBackAndResume)
{
    activateMasterForThePlayer();
    startGame(game);
    InputManager* input = Singleton<InputManager>::instance();
    input->init();
    const MenuPlayer player{manager, input};
    Korrin* korrin = Singleton<Korrin>::instance();
    SoundManager* sounds = Singleton<SoundManager>::instance();
    auto menus = [] { return KorrinGames::GameLevel::current()->menuMachine().currentStateName(); };
    auto* mainList = nodeNamed("mainMenu.knobgroup.list")->getComponent<List>();
    auto* settingsList = nodeNamed("settingsMenu.knobgroup.list")->getComponent<List>();
    struct Round {
        const char* name;
        std::function<void()> pause, right, down, left, confirm, back, resume;
    } rounds[] = {
        {"keys", [&] { player.key(sf::Keyboard::Escape); }, [&] { player.keyStep(sf::Keyboard::Right); },
         [&] { player.keyStep(sf::Keyboard::Down); }, [&] { player.keyStep(sf::Keyboard::Left); },
         [&] { player.key(sf::Keyboard::Return); }, [&] { player.key(sf::Keyboard::Escape); },
         [&] { player.key(sf::Keyboard::Escape); }},
        {"pad 0", [&] { player.pad(Joy::Start); }, [&] { player.padStep(Joy::DpadRight); },
         [&] { player.padStep(Joy::DpadDown); }, [&] { player.padStep(Joy::DpadLeft); },
         [&] { player.pad(Joy::Cross); }, [&] { player.pad(Joy::Circle); }, [&] { player.pad(Joy::Start); }},
    };
    player.frame(0.0f);
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.name);
        EXPECT_FALSE(menuPanelAtCentre());
        round.pause();
        player.frame(0.1f);
        player.frame(0.1f);
        EXPECT_TRUE(korrin->paused());
        EXPECT_EQ(menus(), Symbolize("mainMenu"));
        EXPECT_TRUE(menuPanelAtCentre());
        player.frame(0.3f); // the list takes input
        for (int i = 0; i < 6 && mainList->activeNotch != 4; ++i)
            round.right();
        ASSERT_EQ(mainList->activeNotch, 4) << "settings";
        round.confirm();
        player.frame(0.0f);
        EXPECT_EQ(menus(), Symbolize("settingsMenu"));
        player.frame(0.35f);
        for (int i = 0; i < 3; ++i)
            round.down();
        ASSERT_EQ(settingsList->activeNotch, 3) << "the music volume";
        const float music = sounds->musicVolume();
        round.left();
        EXPECT_NEAR(sounds->musicVolume(), music - 0.1f, 1e-4f) << "a step down";
        round.back();
        player.frame(0.2f);
        EXPECT_EQ(menus(), Symbolize("mainMenu"));
        EXPECT_TRUE(korrin->paused());
        EXPECT_TRUE(menuPanelAtCentre());
        player.frame(0.3f);
        round.resume();
        player.frame(0.2f);
        EXPECT_EQ(menus(), Symbolize("connectingState"));
        EXPECT_FALSE(korrin->paused());
        player.frame(0.3f);
        EXPECT_FALSE(menuPanelAtCentre()) << "the panel is gone";
    }
    input->shutdown();
    Singleton<InputManager>::destroyInstance();
}

// The player's bird under its configurable input, through the input
// manager's key table and the named mappings: RIGHT flies it right; SPACE
// runs the flap's phases (the animator ends each) back to "fly", and the
// down-stroke lifts it; "goldify" swaps its wing feathers to the gold skin
// on screen.





TEST_F(Workshop, ItsPlayerFliesByTheArrowsAndComesBackWhereAndHowTheLastRunLeftIt)
{
    using KorrinGames::SingleplayerSession;
    std::filesystem::remove_all(std::string(System::syncPath().c_str()) + "master");
    SavegameManager* saves = Singleton<SavegameManager>::instance();
    saves->setUser(FixedSymbolize(System::username().c_str()));
    Singleton<PackageManager>::instance()->loadAll();
    Singleton<PackageManager>::instance()->activateMaster(false);
    auto player = [] { return NodeManager::getNode(Symbolize("thePlayer")); };
    auto health = [&] {
        float value = -1.0f;
        player()->getPropertyValue("Health", "health", &value);
        return value;
    };

    GameStateManager* gameStates = startGame(game);
    ASSERT_NE(player(), nullptr);
    EXPECT_EQ(SingleplayerSession::getPlayerNode(), player()) << "the mover made it player 0";
    EXPECT_EQ(SingleplayerSession::characterID(0), 0);
    const V2f shipped = player()->position();
    InputManager::setKeyDown(Key::RIGHT, true);
    InputManager::setKeyDown(Key::UP, true);
    FrameDriver::frames(60);
    bool steering = false;
    player()->getPropertyValue("PilotBase", "enabled", &steering);
    EXPECT_TRUE(steering);
    // The bird flies: it turned to the diagonal it is steered along.
    EXPECT_NEAR(player()->getComponent<Box2dBody>()->angle(), 3.1416f / 4.0f, 0.05f);
    InputManager::setKeyDown(Key::RIGHT, false);
    InputManager::setKeyDown(Key::UP, false);
    FrameDriver::frames(30);
    player()->getPropertyValue("PilotBase", "enabled", &steering);
    EXPECT_FALSE(steering) << "released, the pilot idles";
    Symbol birdState;
    player()->getPropertyValue("BirdStateMachine", "currentState", &birdState);
    EXPECT_STREQ(birdState.c_str(), "idleAir") << "and the bird idles in the air";
    const V2f moved = player()->position();
    EXPECT_GT(moved.x, shipped.x + 1.0f);
    EXPECT_GT(moved.y, shipped.y + 1.0f);
    const float hurt = 61.5f;
    player()->setPropertyValue("Health", "health", &hurt);
    gameStates->onQuit();
    gameStates->shutdown();
    Singleton<GameStateManager>::destroyInstance();
    const std::string file = KRN::Test::readFile(SingleplayerSession::progressFilePath());
    EXPECT_NE(file.find("health=\"61.500000\""), std::string::npos) << file;
    EXPECT_NE(file.find("lastLevelName=\"workshop\" lastLevelKind=\"Singleplayer\""), std::string::npos) << file;

    // A new run: the levels are registered, then the session starts afresh
    // and reads the file, then the start level loads, as start-up does.
    gameStates = Singleton<GameStateManager>::instance();
    gameStates->setGame(&game);
    gameStates->init();
    gameStates->loadGameStates();
    SingleplayerSession::init();
    saves->loadProgress();
    EXPECT_STREQ(saves->lastLevelName().c_str(), "workshop");
    EXPECT_STREQ(saves->lastLevelKind().c_str(), "Singleplayer");
    gameStates->changeState(gameStates->defaultState());
    hideTheHud();
    ASSERT_NE(player(), nullptr);
    EXPECT_NEAR(player()->position().x, moved.x, 1e-3f);
    EXPECT_NEAR(player()->position().y, moved.y, 1e-3f);
    EXPECT_FLOAT_EQ(health(), 61.5f);
    // Drawn there: camera1 looks closely at where it came back to.
    Camera2D* camera = manager->getCamera("camera1");
    ASSERT_NE(camera, nullptr);
    camera->setSize(V2f(4.0f, 4.0f));
    camera->setPosition(moved);
    FrameDriver::frame(true);
    EXPECT_NEAR(channel(32, 32, 0), 255, 3);
    EXPECT_NEAR(channel(32, 32, 1), 186, 3);
    EXPECT_NEAR(channel(32, 32, 2), 0, 3);

    // Ctrl+Shift+N: a new game starts from the shipped place at full health.
    InputEvents::OnKeyPressed.emit(Key::N, false, true, true);
    ASSERT_NE(player(), nullptr);
    EXPECT_NEAR(player()->position().x, shipped.x, 1e-3f);
    EXPECT_NEAR(player()->position().y, shipped.y, 1e-3f);
    EXPECT_FLOAT_EQ(health(), 100.0f);

    gameStates->shutdown();
    SingleplayerSession::init();
    Singleton<SavegameManager>::destroyInstance();
}

// The knobs yard: C flies the camera from the west end towards the east, so
// the centre mill's tower moves right on the screen; the clouds ride ten
// units above the camera and the HUD ring counts the bell's charge.
TEST_F(Workshop, CFliesTheCameraOverTheLevelTheCloudsRideAboveAndTheRingCountsTheBellsCharge)
{
    GameStateManager* gameStates = enterStartLevel(game);
    ASSERT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.workshop");
    Node* clouds = NodeManager::getNode(Symbolize("knobsYard.clouds"));
    Node* charge = NodeManager::getNode(Symbolize("knobsYard.charge"));
    ASSERT_NE(clouds, nullptr);
    ASSERT_NE(charge, nullptr);
    u32 notches = 0;
    ASSERT_TRUE(charge->getPropertyValue("ProgressCircle", "notches", &notches));
    EXPECT_EQ(notches, 5u);
    Camera2D* camera = manager->getCamera("camera1");
    ASSERT_NE(camera, nullptr);
    viewTheOrigin(manager);
    FrameDriver::frame(true);
    expectSkyAndCentreMill();
    EXPECT_EQ(clouds->position(), camera->position() + V2f(0.0f, 10.0f));

    InputEvents::OnKeyPressed.emit(Key::C, false, false, false);
    // The flight sets off in the next frame; 2.5 s of game time on (the
    // ball falling through the gate at the start slows the game for a
    // while), it is 15.625 % of the way from x -27 to 25.
    FrameDriver::frame();
    GameClock* gameClock = the<GameClock>();
    const double flown = gameClock->gameTime() + 2.5 - 0.5 * Korrin::TICK_DURATION;
    while (gameClock->gameTime() < flown)
        FrameDriver::frame();
    EXPECT_NEAR(camera->position().x, -27.0f + 52.0f * 0.15625f, 0.05f);
    // Two and a half hits on the bell light two notches once the ring next
    // reads the charge (every tenth of a second); so little leaks meanwhile.
    Node* bell = NodeManager::getNode(Symbolize("timersYard.bell"));
    ASSERT_NE(bell, nullptr);
    const float hits = 2.6f;
    ASSERT_TRUE(bell->setPropertyValue("Capacitor", "charge", &hits));
    FrameDriver::frames(7);
    u32 lit = 0;
    ASSERT_TRUE(charge->getPropertyValue("ProgressCircle", "activeNotches", &lit));
    EXPECT_EQ(lit, 2u);
    FrameDriver::frame(true);
    EXPECT_EQ(clouds->position(), camera->position() + V2f(0.0f, 10.0f));
    // The tower's stone, at x 0 of the world, now some 20 pixels right of the middle.
    EXPECT_FALSE(std::abs(channel(32, 20, 0) - 150) <= 4 && std::abs(channel(32, 20, 2) - 80) <= 4);
    const int column = 32 + int(std::lround(-camera->position().x * 64.0f / 60.0f));
    EXPECT_NEAR(channel(column, 20, 0), 150, 4);
    EXPECT_NEAR(channel(column, 20, 1), 110, 4);
    EXPECT_NEAR(channel(column, 20, 2), 80, 4);
    gameStates->shutdown();
}

// The conditional yard: the ball bouncing through the door makes the door's
// conditional read its store; a second later the bridge comes on when the
// flag was up, else the lamp flashes and the bridge goes; the lever flips
// the flag. The crate's "die" takes its lid and plank at the end of the frame.
TEST_F(Workshop, TheDoorBranchesOnItsStoredFlagAndTheCrateDiesPartByPart)
{
    GameStateManager* gameStates = enterStartLevel(game);
    auto node = [](const char* name) { return NodeManager::getNode(Symbolize(name)); };
    Node* door = node("condYard.door");
    Node* bridge = node("condYard.bridge");
    Node* crate = node("condCrate");
    ASSERT_TRUE(door && bridge && crate && node("condYard.lamp"));
    auto* conditional = door->getComponent<ConditionalEventBool>();
    auto* store = door->getComponent<StoreBool>();
    ASSERT_TRUE(conditional && store);
    EXPECT_NE(conditional->reference(), nullptr) << "the path resolves to the store";
    EXPECT_TRUE(store->value);
    EXPECT_FALSE(bridge->active()) << "off until its first activation";
    auto* lamp = node("condYard.lamp")->getComponent<SpriteRenderer>();
    Node* parts[] = {node("condCrate.lid"), node("condCrate.plank")};

    struct Heard {
        std::vector<double> at;
        std::vector<bool> flag; // the store when heard
        StoreBool* store;
        void on(void*)
        {
            at.push_back(the<GameClock>()->gameTime());
            flag.push_back(store->value);
        }
    } enters{{}, {}, store}, positives{{}, {}, store}, negatives{{}, {}, store};
    struct DieProbe {
        Node* part;
        int calls = 0;
        bool partOnInside = false;
        void on(void*)
        {
            ++calls;
            partOnInside = part->active();
        }
    } die{parts[0]};
    EventManager* events = the<EventManager>();
    events->getEvent(door, "door_onEnter")->connectMethod<Heard, &Heard::on>(&enters);
    events->getEvent(door, "bridgeOn")->connectMethod<Heard, &Heard::on>(&positives);
    events->getEvent(door, "flash")->connectMethod<Heard, &Heard::on>(&negatives);
    events->getEvent(crate, "die")->connectMethod<DieProbe, &DieProbe::on>(&die);

    // Frames of 1/60 s for nine seconds.
    double t = the<GameClock>()->gameTime();
    bool lampSeen = false, partsSeenOff = false, partsBackAfterOff = false;
    size_t storeFlips = 0;
    bool lastFlag = store->value;
    for (int frame = 0; frame < 9 * 60; ++frame) {
        FrameDriver::frame();
        t = the<GameClock>()->gameTime();
        lampSeen = lampSeen || lamp->visible();
        storeFlips += store->value != lastFlag ? 1 : 0;
        lastFlag = store->value;
        const bool partsOff = !parts[0]->active() && !parts[1]->active();
        partsBackAfterOff = partsBackAfterOff || (partsSeenOff && parts[0]->active() && parts[1]->active());
        partsSeenOff = partsSeenOff || partsOff;
    }
    EXPECT_TRUE(conditional->reference() != nullptr);
    // The ball came in again and again; each entry gave one outcome a
    // second later, by the flag at the entry.
    ASSERT_GE(enters.at.size(), 3u);
    EXPECT_GE(storeFlips, 1u) << "the lever flipped the flag";
    // The sends the entries call for: one movable positive send (an entry
    // with the flag up before the pending one went out moves it), one
    // negative send per entry with the flag down.
    std::vector<double> wantPositive, wantNegative;
    double pending = -1.0;
    for (size_t i = 0; i < enters.at.size(); ++i) {
        const double e = enters.at[i];
        if (pending >= 0.0 && pending <= e) {
            wantPositive.push_back(pending);
            pending = -1.0;
        }
        if (enters.flag[i])
            pending = e + 1.0;
        else if (e + 1.0 <= t)
            wantNegative.push_back(e + 1.0);
    }
    if (pending >= 0.0 && pending <= t)
        wantPositive.push_back(pending);
    ASSERT_EQ(positives.at.size(), wantPositive.size());
    ASSERT_EQ(negatives.at.size(), wantNegative.size());
    for (size_t i = 0; i < wantPositive.size(); ++i)
        EXPECT_NEAR(positives.at[i], wantPositive[i], 1.0 / 60.0 + 1e-6) << i;
    for (size_t i = 0; i < wantNegative.size(); ++i)
        EXPECT_NEAR(negatives.at[i], wantNegative[i], 1.0 / 60.0 + 1e-6) << i;
    EXPECT_FALSE(positives.at.empty());
    EXPECT_FALSE(negatives.at.empty());
    EXPECT_TRUE(lampSeen);
    // The bridge shows the later of the last outcomes.
    EXPECT_EQ(bridge->active(), positives.at.back() > negatives.at.back());

    // "die" every four seconds: the parts were still on inside the call, went
    // off at the end of that frame and came back with "revive".
    EXPECT_EQ(die.calls, 2);
    EXPECT_TRUE(die.partOnInside);
    EXPECT_TRUE(partsSeenOff);
    EXPECT_TRUE(partsBackAfterOff);
    // Its box went off with the first "die" and on with the second.
    EXPECT_TRUE(crate->getComponent<SpriteRenderer>()->active());
    EXPECT_FALSE(crate->getComponent<OnOff>()->isOn());
    gameStates->shutdown();
}

// The links yard: the wind's configurator sways the flags by halves, each
// lamp's Random sets its next blink, the music's loops follow its chain and
// the bird's stand-in aims at the mouse.
TEST_F(Workshop, ItsLinksYardFlagsSwayByHalvesItsLampsDrawTheirIntervalsAndItsMusicFollowsAChain)
{
    GameStateManager* gameStates = enterStartLevel(game);
    auto node = [](const char* name) { return NodeManager::getNode(Symbolize(name)); };
    Node* music = node("music");
    ASSERT_NE(music, nullptr);
    ASSERT_NE(music->getComponent<MusicChunkTransitioned>()->boundChain(), nullptr);
    EXPECT_EQ(music->getComponent<MusicChunkTransitioned>()->boundChain()->weights(), (std::vector<float>{1, 3, 3, 1}));

    Pulser* flags[3] = {};
    const char* flagNames[] = {"linksYard.flags.flag1", "linksYard.flags.flag1.flag2",
                               "linksYard.flags.flag1.flag2.flag3"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(node(flagNames[i]), nullptr) << flagNames[i];
        flags[i] = node(flagNames[i])->getComponent<Pulser>();
        EXPECT_EQ(flags[i]->amplitude(), 0.0f);
    }
    Node* lamps[] = {node("linksYard.lamps.lampA"), node("linksYard.lamps.lampB")};
    for (Node* lamp : lamps)
        ASSERT_NE(lamp, nullptr);

    const double start = the<GameClock>()->gameTime();
    double windyAt = -1.0, stillAt = -1.0;
    float intervals[2] = {1.0f, 1.3f};
    int draws = 0;
    for (int frame = 0; frame < 660; ++frame) {
        FrameDriver::frame();
        const double t = the<GameClock>()->gameTime();
        if (windyAt < 0.0 && flags[0]->amplitude() > 0.0f) {
            windyAt = t - start;
            EXPECT_FLOAT_EQ(flags[0]->amplitude(), 0.6f);
            EXPECT_FLOAT_EQ(flags[1]->amplitude(), 0.3f);
            EXPECT_FLOAT_EQ(flags[2]->amplitude(), 0.15f);
        } else if (windyAt > 0.0 && stillAt < 0.0 && flags[0]->amplitude() == 0.0f) {
            stillAt = t - start;
            EXPECT_EQ(flags[2]->amplitude(), 0.0f);
        }
        for (int i = 0; i < 2; ++i) {
            const float interval = lamps[i]->getComponent<RepeatedEventSender>()->interval();
            if (interval == intervals[i])
                continue;
            ++draws;
            intervals[i] = interval;
            EXPECT_EQ(interval, lamps[i]->getComponent<Random>()->randomFloat());
            EXPECT_GE(interval, 0.4f);
            EXPECT_LE(interval, 2.0f);
        }
    }
    EXPECT_NEAR(windyAt, 7.0, 0.05);
    EXPECT_NEAR(stillAt - windyAt, 3.0, 0.05);
    EXPECT_GE(draws, 8);

    // Over the mouse: the stand-in's target is the world point under it.
    Node* bird = node("linksYard.birdStandIn");
    ASSERT_NE(bird, nullptr);
    Singleton<InputManager>::instance()->updateMousePosition(V2i(10, 50), false);
    FrameDriver::frame();
    const V2f under = manager->defaultCam()->screenToWorld(V2f(10.0f, 50.0f));
    EXPECT_NEAR(bird->getComponent<MouseDirection>()->targetPosition().x, under.x, 1e-3f);
    EXPECT_NEAR(bird->getComponent<MouseDirection>()->targetPosition().y, under.y, 1e-3f);
    Singleton<InputManager>::destroyInstance();
    gameStates->shutdown();
}

// The timers yard: the thirty-second countdown under the title board starts
// with the level and again at each alarm; its bar shrinks with the time left
// and pulses through the last three seconds. The bouncy ball drops onto the
// bell, whose capacitor rings it once enough hits come close together; each
// alarm throws the ball up again.
TEST_F(Workshop, ItsCountdownBarShrinksAndPulsesAndTheBouncingBallRingsTheBell)
{
    GameStateManager* gameStates = enterStartLevel(game);
    Node* countdown = NodeManager::getNode(Symbolize("timersYard.countdown"));
    Node* bell = NodeManager::getNode(Symbolize("timersYard.bell"));
    Node* ball = NodeManager::getNode(Symbolize("timersYard.bouncer"));
    ASSERT_NE(countdown, nullptr);
    ASSERT_NE(bell, nullptr);
    ASSERT_NE(ball, nullptr);
    auto* timer = countdown->getComponent<Timer>();
    auto* bar = countdown->getComponent<SpriteRenderer>();
    auto* pulser = countdown->getComponent<Pulser>();
    ASSERT_NE(timer, nullptr);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(pulser, nullptr);
    EXPECT_TRUE(timer->running());
    EXPECT_FLOAT_EQ(timer->getTimeLeft(), 30.0f);
    EXPECT_FALSE(pulser->active());
    struct Rings {
        std::vector<double> at;
        void on(void*) { at.push_back(Singleton<GameClock>::instance()->gameTime()); }
    } rings, alarms;
    EventManager* events = the<EventManager>();
    events->getEvent(bell, "charged")->connectMethod<Rings, &Rings::on>(&rings);
    events->getEvent(Symbolize("alarm"))->connectMethod<Rings, &Rings::on>(&alarms);

    // Frames of 1/60 s for 32 seconds of game time (the ball falling
    // through the gate at the start slows the game for a while).
    const double t0 = the<GameClock>()->gameTime();
    const double end = t0 + 32.0 - 0.5 * Korrin::TICK_DURATION;
    std::vector<double> pulsing;
    bool tenSecondsSeen = false;
    float highestBefore = -1e9f, highestAfter = -1e9f;
    for (double t = t0; t < end;) {
        FrameDriver::frame();
        t = the<GameClock>()->gameTime();
        if (pulser->active())
            pulsing.push_back(t - t0);
        // The ball's highest in the last ten seconds before the alarm, and after it.
        if (!alarms.at.empty())
            highestAfter = std::max(highestAfter, ball->position().y);
        else if (t > t0 + 20.0)
            highestBefore = std::max(highestBefore, ball->position().y);
        if (!tenSecondsSeen && t >= t0 + 10.0 - 0.5 * Korrin::TICK_DURATION) {
            tenSecondsSeen = true;
            EXPECT_NEAR(bar->size().x, 400.0f * 20.0f / 30.0f, 1.0f);
            EXPECT_EQ(bar->size().y, 4.0f);
        }
    }
    ASSERT_EQ(alarms.at.size(), 1u);
    EXPECT_NEAR(alarms.at[0] - t0, 30.0, 0.02);
    ASSERT_FALSE(pulsing.empty());
    EXPECT_NEAR(pulsing.front(), 27.0, 0.05);
    EXPECT_NEAR(pulsing.back(), 30.0, 0.05);
    // Started again: two seconds in, and the ball, come to rest on the bell,
    // thrown up again.
    EXPECT_NEAR(timer->getTimeLeft(), 28.0f, 0.05f);
    EXPECT_LT(highestBefore, -10.0f);
    EXPECT_GT(highestAfter, -10.0f);
    // Rung before the alarm, by the ball's first bounces alone.
    ASSERT_GE(rings.at.size(), 1u);
    EXPECT_LT(rings.at[0] - t0, 30.0);
    EXPECT_LT(bell->getComponent<Capacitor>()->currentCharge(), 5.0f);
    // The gate's time scaler waits, switched off, till a ball enters the gate.
    auto* slow = NodeManager::getNode(Symbolize("gate"))->getComponent<TimeScaler>(Symbolize("slow"));
    ASSERT_NE(slow, nullptr);
    EXPECT_FALSE(slow->active());
    EXPECT_FLOAT_EQ(slow->factor(), 0.5f);
    gameStates->shutdown();
}
