// Guards the engine's link: component types, enums and actions register from
// static initialisers of source files that nothing else references, which a
// static library drops unless it is linked whole. This program references
// none of the component code itself, so it sees only what the whole-archive
// link brought in.
//
// Keep it that way: check engine classes here through the property registry
// (their saved properties), not through the component classes or the
// component manager, whose files would pull the base class in by reference.
#include "base/Initializer.h"
#include "actions/Action.h"
#include "core/PropertyManager.h"
#include "base/Singleton.h"

#include <gtest/gtest.h>

using namespace KRN;

// A plain TEST without the fixture of the other component tests, because that fixture's helpers
// work through component classes and the component manager.
TEST(StaticRegistration, TheComponentBaseRegistersItsPropertiesAtStartUp)
{
    // Stands first in the test body so that the test also works alone under a filter or in
    // shuffled order. In a full run the call is repeated by each test in the same process, so
    // repeating it must stay harmless.
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    // A property is looked up by its full name. "Component.name" belongs to the live class and
    // "Component::Def.name" to its Def; they are separate keys, so finding one does not show that
    // the other was registered.
    for (const char* full : {"Component.name", "Component.active", "Component::Def.name", "Component::Def.active"}) {
        // The check below fails on the same source line whichever name is missing, so the trace
        // puts the name into the failure message.
        SCOPED_TRACE(full);
        // EXPECT rather than ASSERT lets the loop go on after a miss, so one run lists the missing
        // names together. If a class misses all its names, its source file was probably not
        // linked; if it misses one of several, that property was probably renamed.
        EXPECT_NE(properties->get(full), nullptr);
    }
}

// The body type is asked for under both the live class and the Def, the unique collision group
// under the live class alone.
TEST(StaticRegistration, PhysicsBodiesRegisterTheirPropertiesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    // The names are plain text that the compiler cannot check. Renaming a property therefore still
    // builds, and shows up here as a null lookup until the string is changed as well.
    for (const char* full : {"Box2dBody.bodyType", "Box2dBody::Def.bodyType", "Box2dBody.assignUniqueCollisionGroup"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

// The variants for different value types are separate classes. Finding EventPropertyF32 says
// nothing about EventPropertyBool or EventPropertyV2f, so each listed variant has an entry under
// its own prefix.
TEST(StaticRegistration, PropertyDrivenLogicRegistersItsClassesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    // Keep the comma after each string when adding names. C++ joins neighbouring literals, so
    // leaving out the comma between "OnEvent::Def.event" and "OnEvent::Def.deactivateable" would
    // still compile but look up one long name that does not exist.
    for (const char* full :
         {"OnEvent::Def.event", "OnEvent::Def.deactivateable", "OnEvent.trigger", "EventPropertyBase::Def.path",
          "EventProperty::Def.value", "EventPropertyTransfer::Def.sourcePath", "EventPropertyF32::Def.value",
          "EventPropertyBodyType::Def.value", "EventPropertyBool::Def.negateEvent",
          "EventPropertyV2f::Def.angleVariance", "LinkProperties::Def.sourcePath", "MapPropertiesF32::Def.from",
          "MarkovChainComponent::Def.weights"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

// DelayedEventSenderMultiple and ObjectStateEvent add no property of their own.
TEST(StaticRegistration, EventRoutingRegistersItsClassesAtStartUp)
{
    // Classes without a property of their own cannot be seen through this registry. A missing
    // registration of such a class would not fail this test.
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    // EventDemux and RepeatedEventSender are asked for a Def property and a live one, which covers
    // both of their property sets; the other classes here are represented by their Def alone.
    for (const char* full :
         {"DelayedEventSender::Def.cancelEvent", "RepeatedEventSender::Def.repeatCount", "RepeatedEventSender.start",
          "EventMux::Def.sendEvents", "EventDemux::Def.listenToEvents", "EventDemux.trigger", "EventDelegate::Def.node",
          "ReachedEvent::Def.target", "TrackEvent::Def.eventName"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

// CountdownProgress adds no property of its own.
TEST(StaticRegistration, TimersChargesCounterAndTimeScalerRegisterAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    // Capacitor and CapacitorBipole each bring a Def name and a live name, as does Counter. Timer
    // and TimeScaler are checked through the Def only, so a loss limited to their live properties
    // would pass unnoticed.
    for (const char* full : {"Timer::Def.duration", "Timer::Def.alarmEventName", "Capacitor::Def.chargeEvent",
                             "Capacitor.doCharge", "CapacitorBipole::Def.chargeEventFactors",
                             "CapacitorBipole.actualCharge", "Counter::Def.value", "Counter.count",
                             "TimeScaler::Def.factor"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

// Sizer adds no property of its own; its base's show the spatial family.
TEST(StaticRegistration, SpatialBaseAndRenderersRegisterTheirClassesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    // The base classes are listed next to the concrete renderers because each can go missing on
    // its own: "SpriteRendererBase::Def.texture" may be found while
    // "SpriteRenderer::Def.textureScale" is not.
    for (const char* full :
         {"Spatial2d::Def.size", "Spatial2d.center", "RenderBase2D::Def.material", "RenderBase2D.alpha",
          "SpriteRendererBase::Def.texture", "SpriteRendererBase.autoSize", "SpriteRenderer::Def.textureScale",
          "MovingTextureRenderer::Def.speed", "GradientRenderer::Def.blendcolorBottom", "BitmapFontLabel::Def.text"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

// One saved property per other engine component class built so far.
TEST(StaticRegistration, EngineComponentClassesRegisterTheirPropertiesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    // This is the mixed list for classes that have no group of their own. When adding a class,
    // choose a property which that class itself declares, since an inherited one would say more
    // about the base than about the new class.
    for (const char* full : {"RenderBase2D::Def.layerZ", "SaveProgressOnEvent.event", "SaveProgressOnEvent::Def.event",
                             "UniqueObject::Def.originalPath", "UniqueObjectQuery::Def.ignoreLevel", "UniqueObjectQuery.isStored",
                             "UniqueObjectContainer::Def.capacity", "UniqueObjectContainer.full",
                             "PurgeUniqueObjectContainerOnEvent::Def.event",
                             "ShowUniqueObjectContainerRenderersOnEvent::Def.lightupNodes",
                             "ShowUniqueObjectContainerRenderersOnEvent.pulse", "DispenseUniqueObjectOnEvent::Def.templateName",
                             "DispenseUniqueObjectOnEvent.count", "PurgeUniqueObjectsOnEvent::Def.event",
                             "ActivateCheckpointOnEvent::Def.event"}) {
        // Useful above all in a long list like this one, where several classes have a property
        // with the same last part, such as event.
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

// MusicManager appears with live names alone, while ConfigureMusicManager, a class of its own,
// appears with a Def name. Neither lookup can stand in for the other.
TEST(StaticRegistration, TheSoundComponentsRegisterTheirClassesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    // The three chunk classes each bring a property of their own: loops for MusicChunk,
    // fadeDuration for MusicChunkFaded and transitionsLength for MusicChunkTransitioned.
    for (const char* full :
         {"SoundEvent::Def.sound", "SoundEvent::Def.linkedSoundName", "SoundEvent.playAt", "SoundEventMux::Def.soundPool",
          "SoundPositioner::Def.manualPosition", "DynamicSound::Def.parameterRange",
          "CollisionSound::Def.collisionEventComponent", "PropertyBasedSound::Def.path", "ReverbEffect::Def.wetLevel",
          "FadeGroupVolume::Def.duration", "MuteChannelGroup::Def.activeInPause", "MusicManager.bpm",
          "MusicManager.beatsPerBar", "MusicChunk::Def.loops", "MusicChunk.isPlaying",
          "MusicChunkFaded::Def.fadeDuration", "MusicChunkTransitioned::Def.transitionsLength",
          "ConfigureMusicManager::Def.autoApply"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

// Two unrelated classes share this test. The trace tells which of them failed, so read it before
// looking for the cause in Path or in Box2dFixture.
TEST(StaticRegistration, PathsAndFixturesRegisterTheirClassesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    for (const char* full : {"Path::Def.points", "Path::Def.closed", "Path.recenter", "Box2dFixture::Def.density",
                             "Box2dFixture::Def.excludeMask", "Box2dFixture.addCollisionMask"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

// The stroke and filled path renderers add no property of their own.
TEST(StaticRegistration, SoupPathFanAndCameraTrackerRegisterTheirClassesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    // The faceId of TriangleSoupRenderer is asked for twice, once in the Def and once in the live
    // class, because they are registered under different keys.
    for (const char* full : {"TriangleSoupRenderer::Def.faceId", "TriangleSoupRenderer.faceId",
                             "TriangleFanPathRenderer::Def.flat", "CameraTracker::Def.weight",
                             "CameraTracker::Def.zoomRange", "CameraTracker::Def.camera", "CameraTracker.fadeOutWeight",
                             "CameraTracker.fadeInWeight"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

// Link points, flat, debug, mesh renderers and RenderInCamera add no
// property of their own; their bases' properties stand for them.
TEST(StaticRegistration, FramesDecorationsCurvesAndClonesRegisterTheirClassesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    // Apart from "Bezel.setDirty" these are Def properties, so for the other classes the test
    // shows that their Def is registered and leaves the live side open.
    for (const char* full :
         {"Bezel::Def.textureMargin", "Bezel::Def.padding", "Bezel::Def.autosize", "Bezel.setDirty",
          "TexturedPathRenderer::Def.scale", "TexturedPathRenderer::Def.offset", "TexturedPathRenderer::Def.relativeScale",
          "DecoratedPathRenderer::Def.segmentsize", "DecoratedPathRenderer::Def.density",
          "DecoratedPathRenderer::Def.textureOffset", "DecoratedPathRenderer::Def.texture", "NurbsRenderer::Def.lod",
          "NurbsRenderer::Def.degree", "NurbsRenderer::Def.drawFilledRect", "NurbsRenderer::Def.fillCentered",
          "NurbsRenderer::Def.fillDistance", "RenderClone::Def.original"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

// Finding the properties of Box2dJoint does not prove that the concrete joints were linked. The
// revolute, prismatic, distance, rope and gear joints therefore each have at least one name with
// their own prefix.
TEST(StaticRegistration, JointsRegisterTheirClassesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    for (const char* full : {"Box2dJoint::Def.bodyA", "Box2dJoint::Def.maxMotorForce", "Box2dJoint.recreate",
                             "Box2dRevoluteJoint::Def.motorSpeed", "Box2dRevoluteJoint.jointAngle",
                             "Box2dPrismaticJoint::Def.axisAngle", "Box2dPrismaticJoint.jointTranslation",
                             "Box2dDistanceJoint::Def.frequency", "Box2dRopeJoint::Def.stretchFactor",
                             "Box2dRopeJoint.maxLength", "Box2dGearJoint::Def.ratio"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

// AchievementInfo is represented by a live property alone, and most of its neighbours by a Def
// property; Achievement has one of each.
TEST(StaticRegistration, TheAchievementComponentsRegisterTheirClassesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    for (const char* full :
         {"Achievement::Def.id", "Achievement.achieve", "AchievementStat::Def.persistent", "AchievementEvent::Def.value",
          "AchievementTimer::Def.endEvent", "AchievementInfo.achievementValue", "AchievementReached::Def.condition",
          "AchievementBits::Def.achievementName", "AchievementUniqueStat::Def.templateName"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

// Also holds a check in the other direction: the last lookup must return null. That shows get
// reports an unregistered name as missing; if it returned something for any string, the non-null
// checks in this program would prove nothing.
TEST(StaticRegistration, TheGridsAndTheirResourceRegisterTheirClassesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    for (const char* full :
         {"ForceGrid::Def.cellSize", "ForceGrid.filterCategory", "ForceGridResource::Def.cells",
          "ForceGridResource.forces", "CollisionGrid::Def.excludeMask", "CollisionGrid.refresh",
          "CollisionGrid.debugCellAtCursor", "Terrain::Def.cost", "CollisionGridUpdate::Def.updateDistance",
          "CollisionGridUpdate.apply", "HeightField::Def.columnWidth", "HeightField.ripple"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
    // The collision grid registers no parent class: it has no size.
    EXPECT_EQ(properties->get("CollisionGrid::Def.size"), nullptr);
}

// The widest group, from meshes and pushers to movement, snapping and path shapes. GetPosition is
// represented by its live positionX alone, so that entry is the only sign of the class here.
TEST(StaticRegistration, MotionAndProceduralShapesRegisterTheirClassesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    for (const char* full :
         {"Mesh::Def.dimensions", "Mesh::Def.points", "Mesh.autoCenter", "Box2dPusher::Def.velocity",
          "Box2dMaintainVelocity::Def.velocity", "Box2dPushToPosition::Def.target", "Box2dPushToNode::Def.target",
          "Box2dPullToNode::Def.trigger", "Box2dPuller::Def.forceFactor", "Box2dPushOnEvent::Def.localPosition",
          "Box2dPushOnEvent.push", "Box2dPushAtSpawn::Def.acceleration", "Box2dMagnetTriggered::Def.maxSpeed",
          "ForceField::Def.minVelocity", "Trigger::Def.sendStayEvent", "Trigger.hasIntruders", "MoveTo::Def.moveTo",
          "MoveTo.move", "FollowPath::Def.pathNodeName", "FollowPath.currentSpeed", "Move::Def.moveBy",
          "Rotate::Def.maxSpeed", "Rotate.stop", "MoveBy::Def.duration", "MoveBy.snapBack", "ScaleBy::Def.lockY",
          "Displace::Def.random", "Follow::Def.startEventName", "Follow::Def.inertia", "GetPosition.positionX",
          "Snap::Def.stretchX", "Snap::Def.alignment", "Snap.snap", "NurbsPath::Def.degree", "PiePath::Def.activeWedges",
          "Shaper::Def.detail", "LSystem::Def.axiom", "LSystem.apply"}) {
        // With this many classes in one loop, going on after a miss matters: several names with
        // different prefixes missing together point to the link as a whole, a single one to its
        // own class.
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

// Trigger is also looked up in the motion test, there with sendStayEvent and hasIntruders. If the
// class is dropped, both tests fail for the same reason.
TEST(StaticRegistration, TriggerAreasAndTheirHelpersRegisterTheirClassesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    for (const char* full :
         {"Trigger::Def.reactOnCenter", "Trigger.numNodesInside", "NodeFilter::Def.checkTemplateHierarchy",
          "NodeFilter.excludeNodes", "Tagger::Def.recursive", "Tagger.addTag", "Prioritizer::Def.priorityTags",
          "Prioritizer.resetPriorityTags", "TriggerNotifier::Def.notifyStay", "CameraTriggered::Def.eventDelayTimes",
          "CameraTriggered.insideCamera", "SnapCamera::Def.alignment"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

TEST(StaticRegistration, PathSearchRegistersItsClassesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    // PathfinderDebug is a separate class from Pathfinder and needs its own entry; it has just the
    // Def name useNavigate to show for itself.
    for (const char* full : {"AStar::Def.iterationsPerTick", "AStar.iterations", "Pathfinder::Def.wayCost",
                             "Pathfinder.findPathTo", "PathfinderDebug::Def.useNavigate"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

// CollisionEvent and CollisionEventSpecific are separate prefixes, and each is checked in its Def
// and its live class. The same holds for the other classes in this list.
TEST(StaticRegistration, CollisionReactionsRegisterTheirClassesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    for (const char* full : {"CollisionEvent::Def.squashAngle", "CollisionEvent.event",
                             "CollisionEventSpecific::Def.directionTolerance", "CollisionEventSpecific.direction",
                             "OnCollision::Def.nodes", "OnCollision.lastImpactStrength",
                             "BreakOnCollision::Def.keepActive", "BreakOnCollision.copyComponents",
                             "SoftCollision::Def.semipermeableThreshold", "SoftCollision.numHardCollisions",
                             "MousePicker::Def.frequency", "MousePicker.maxForce"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

TEST(StaticRegistration, NodeAnimationRegistersItsClassesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    // NodeAnimator, AnimationStateMachine and AnimationController each contribute a Def name and a
    // live one, so losing either side of one of them fails the test.
    for (const char* full : {"NodeAnimator::Def.animationName", "NodeAnimator.animationFinished",
                             "NodeAnimator.startRemoteControl", "AnimationStateMachine::Def.allStates",
                             "AnimationStateMachine.currentState", "AnimationController::Def.bundleName",
                             "AnimationController.overrideAnimation"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

// The Ext, FG and OnPath systems are listed beside GpuParticleSystem because their properties
// carry their own prefixes. The reset of GpuLightningPath is likewise a different key from that of
// GpuParticleSystem.
TEST(StaticRegistration, GpuParticlesRegisterTheirClassesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    for (const char* full : {"GpuParticleSystem::Def.shapeNode", "GpuParticleSystem::Def.instanceCount",
                             "GpuParticleSystem::Def.velocityRange", "GpuParticleSystem.reset",
                             "GpuParticleSystemExt::Def.forceGridT", "GpuParticleSystemFG::Def.forceFactor",
                             "GpuParticleSystemFG.forceGridTextureSize", "GpuParticleSystemOnPath::Def.spawnInArea",
                             "GpuParticleSystemOnPath::Def.staticParticles", "GpuLightningPath::Def.target",
                             "GpuLightningPath::Def.subdivisions", "GpuLightningPath.reset"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

TEST(StaticRegistration, PostProcessingParameterComponentsRegisterTheirClassesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    // Spellings such as "ligthness" and "toeDenimonator" are part of the lookup keys. Changing
    // them here without changing the registered names would make these lookups return null.
    for (const char* full : {"Exposure::Def.exposure", "HueShiftLigthness::Def.ligthness", "Noise::Def.noiseFactor",
                             "TonemapFilmic::Def.toeDenimonator", "TonemapFilmic.applyFactor",
                             "ColorTemperature::Def.kelvin", "ColorTemperature.color",
                             "ConfigurePostprocessing::Def.postProcessingPath"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

// Blink in this list is a component with an interval. The action test looks up the same word in
// the action class registry, where it is a different entry.
TEST(StaticRegistration, VisibilityColourAndCameraEffectsRegisterTheirClassesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    for (const char* full :
         {"Show::Def.excludePaths", "Show.hide", "Blink::Def.interval", "Blink.blink", "Flash::Def.keepAlpha",
          "Flash.flash", "Pulser::Def.kind", "Pulser.pulse", "FadeTo::Def.ignoreColor", "FadeTo.fadeBack",
          "DistanceAlpha::Def.deadZoneFactor", "DistanceAlpha::Def.target", "FadeInOut::Def.duration",
          "ShakeCamera::Def.pauseRange", "ShakeCamera.shake", "SimpleCameraShake::Def.magnitude",
          "PointOfInterest::Def.fullWeightFactor", "PointOfInterest::Def.trigger", "PointOfInterest.isInteresting"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

TEST(StaticRegistration, PhysicalRigsRegisterTheirClassesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    // PhysicsRemoteControl and InverseKinemator are checked through one Def property each, so
    // renaming that property removes the only evidence for the class in this test.
    for (const char* full : {"PhysicsAnimator::Def.swayFactor", "PhysicsAnimator.updatePostureTarget",
                             "Box2dJointLimiter::Def.threshold", "Box2dJointLimiter.jam",
                             "PostureKeeper::Def.ripTorqueInfluence", "PostureKeeper.keepPosture",
                             "PhysicsConfigurator::Def.fallOff", "PhysicsConfigurator.overrideMaxForce",
                             "PhysicsRemoteControl::Def.rootVelocityMixFactor", "InverseKinemator::Def.stopAtBranch",
                             "IkTarget::Def.ikNode", "IkTarget.record"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

// ParticleSystem is the one class here with live names as well; renderers and affectors are
// checked by a Def property each.
TEST(StaticRegistration, CpuParticlesRegisterTheirClassesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    // Similar names are different classes: ColorEnvelopeAffector2 does not vouch for
    // ColorEnvelopeAffector, nor DistanceAlphaAffector for the DistanceAlpha component of the
    // visibility test.
    for (const char* full :
         {"ParticleSystem::Def.emissionRate", "ParticleSystem.particleCount", "ParticleSystem.reset",
          "ParticleSystem::Def.forceFactor", "ParticleRendererBase::Def.system", "TexturedParticleRenderer::Def.texture",
          "ParticleRenderer::Def.rotate", "TriangleParticleRenderer::Def.outline",
          "EmissionRateAffector::Def.speedRange", "LinearVelocityAffector::Def.followNodeName",
          "LifetimeAffector::Def.lifetimeRange", "SkipAheadMovementAffector::Def.delay",
          "VelocityStretchAffector::Def.factor", "AlphaFaderAffector::Def.targetAlpha",
          "SizeAffector::Def.targetSize", "FadeInOutAffector::Def.fadeOutDuration", "ColorFaderAffector::Def.baseColor",
          "ColorEnvelopeAffector::Def.intervals", "ColorEnvelopeAffector2::Def.adsrIntervals",
          "DistanceFrameAffector::Def.frameRange", "AnimationAffector::Def.numFrames",
          "DistanceAlphaAffector::Def.falloffFactor"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

// GpuWindStreamsParticleDraw has a live name only, linkedTextures. GpuFluidDraw has a live
// property of the same name, but the prefix makes it another key, so both entries are needed.
TEST(StaticRegistration, TheGpuFluidAndTheWindStreamsRegisterTheirClassesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    for (const char* full :
         {"GpuFluidSimulation::Def.solverFboDim", "GpuFluidSimulation::Def.linkedTextures",
          "GpuFluidSimulation.forceGridTextureSize", "GpuFluidDraw::Def.safeFrame", "GpuFluidDraw.linkedTextures",
          "GpuWindStreamsConfigurator::Def.controlPointCount", "GpuWindStreamsConfigurator.fadeFactor",
          "GpuWindStreamsSimulation::Def.fboDimension", "GpuWindStreamsSimulation.forceGridTextureSize",
          "GpuWindStreamsDraw::Def.safeFrame", "GpuWindStreamsParticleDraw.linkedTextures"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

// Action class records of files that the record registry itself does not
// reference, and the components that run actions.
TEST(StaticRegistration, ActionClassesAndTheActionComponentsRegisterAtStartUp)
{
    // Comes before the record checks too, so the ids below are read as start-up leaves them.
    Initializer::Initialize();
    for (const char* name : {"Blink", "SetAlpha", "MoveNodeTo", "SetNodeColor", "Task", "MoveCameraTo", "FadeSoundVolume"}) {
        SCOPED_TRACE(name);
        const Actions::ActionClass* record = Actions::ActionClass::find(name);
        // ASSERT here because the next line reads through the pointer. A missing record ends the
        // whole test, so the remaining actions and the property loop below are not checked in that
        // run.
        ASSERT_NE(record, nullptr);
        // Being found is not enough: the id must differ from u32(-1), which is 4294967295, the
        // largest 32-bit value.
        EXPECT_NE(record->id, u32(-1));
    }
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    // The components that run actions are looked up in the property registry, which is separate
    // from the action records above; one can be complete while the other lacks entries.
    for (const char* full : {"EventAction::Def.event", "EventAction.realtime", "ActionsTest::Def.moveBy", "ActionsTest.stop"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

TEST(StaticRegistration, ConfiguratorsAndValueComponentsRegisterTheirClassesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    // MarkovChainComponent is checked here by its live nextIndex, and by its Def weights in the
    // property-driven logic test. A loss of both points to the class, a loss of one to that
    // property set.
    for (const char* full :
         {"PropertyConfiguratorBase::Def.path", "PropertyConfigurator::Def.value", "PropertyConfiguratorBool::Def.value",
          "PropertyConfiguratorF32::Def.fallOff", "PropertyConfiguratorBase.stopAtChildConfigurator", "Random::Def.range",
          "Random.randomize", "MarkovChainComponent.nextIndex", "ControllerInfo::Def.id", "ControllerInfo.axis27",
          "MouseDirection::Def.maxDistance", "MouseDirection.targetPositionUI"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

TEST(StaticRegistration, SpawnersRegisterTheirClassesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    // SpawnerBase has a Def and a live name, while Spawner, SpawnOnEvent and SpawnAtCollision each
    // add one Def property of their own. Found base properties alone would not show that these
    // three were linked.
    for (const char* full : {"SpawnerBase::Def.templateName", "SpawnerBase.spawn", "Spawner::Def.initialDelay",
                             "SpawnOnEvent::Def.once", "SpawnAtCollision::Def.collisionEventComponent"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}

TEST(StaticRegistration, PerceptionAndNavigationRegisterTheirClassesAtStartUp)
{
    Initializer::Initialize();
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    // WayPoint and WayPointRenderer are separate entries, as are Navigate and Router. Navigate is
    // the one class here whose live side is checked as well, through targetReached.
    for (const char* full : {"WorldView::Def.visibleRange", "Observer::Def.triggers", "Navigate::Def.useRouter",
                             "Navigate.targetReached", "Router::Def.wayPointDropAngle", "WayPoint::Def.neighbours",
                             "WayPointRenderer::Def.exclusiveGroup"}) {
        SCOPED_TRACE(full);
        EXPECT_NE(properties->get(full), nullptr);
    }
}
