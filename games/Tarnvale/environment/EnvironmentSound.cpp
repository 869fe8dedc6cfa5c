/*
 * Drives a low-pass filter on the master channel group from a count of water entries and leaves.
 * Each event changes the count first and then calls waterLowpass, which reads the present cut-off,
 * drops the running fade and starts a new one towards the muted or the open value. Init makes sure
 * the filter exists and is bypassed, and deInit bypasses it again.
 */
#include "Tarnvale/environment/EnvironmentSound.h"

#include "Korrin/Korrin.h"
#include "actions/ActionManager.h"
#include "actions/CoreActions.h"
#include "actions/SoundActions.h"
#include "audio/SoundManager.h"
#include "core/EventManager.h"
#include "core/Node.h"

namespace KorrinGames {

namespace {

KRN::Symbol masterGroupName() { return KRN::Symbolize("master"); }

// The sound manager's "master" group; null while there is no sound system.
KRN::SoundManager::ChannelGroup* masterGroup()
{
    if (!Singleton<KRN::SoundManager>::exists())
        return nullptr;
    return the<KRN::SoundManager>()->getChannelGroup(masterGroupName());
}

void bypassMasterLowpass()
{
    if (KRN::SoundManager::ChannelGroup* master = masterGroup())
        if (the<KRN::SoundManager>()->getDSPEffect(master, KRN::DSP::Lowpass))
            the<KRN::SoundManager>()->setDSPBypass(master, KRN::DSP::Lowpass, true);
}

} // namespace

void EnvironmentSound::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    switch (stage) {
    case KRN::InitStage::Allocated:
        WaterCounter = 0;
        LowPassAction = KRN::PoolHandle();
        break;
    case KRN::InitStage::Created: {
        KRN::Node* node = owner();
        KRN::EventManager* events = the<KRN::EventManager>();
        // connectMethod takes the handler as a template argument, so each call passes its own
        // small lambda to connect; the helper adds the shared lookup and subscription.
        const auto listen = [&](const char* name, auto connect) {
            KRN::Event* event = events->getEvent(node, name);
            connect(event);
            events->addSubscriber(this, event);
        };
        listen("waterEntered", [this](KRN::Event* e) {
            e->connectMethod<EnvironmentSound, &EnvironmentSound::onWaterEntered>(this);
        });
        listen("waterLeft", [this](KRN::Event* e) {
            e->connectMethod<EnvironmentSound, &EnvironmentSound::onWaterLeft>(this);
        });
        listen("enterSkydive", [this](KRN::Event* e) {
            e->connectMethod<EnvironmentSound, &EnvironmentSound::enterSkydive>(this);
        });
        listen("exitSkydive", [this](KRN::Event* e) {
            e->connectMethod<EnvironmentSound, &EnvironmentSound::exitSkydive>(this);
        });
        // The mix stays unfiltered until water is entered.
        if (KRN::SoundManager::ChannelGroup* master = masterGroup()) {
            KRN::SoundManager* sounds = the<KRN::SoundManager>();
            if (sounds->getDSPEffect(master, KRN::DSP::Lowpass))
                sounds->setDSPBypass(master, KRN::DSP::Lowpass, true);
            else
                sounds->addDSPEffect(master, KRN::DSP::Lowpass, true);
        }
        break;
    }
    default:
        break;
    }
}

void EnvironmentSound::deInit()
{
    if (KRN::Korrin::running())
        bypassMasterLowpass();
    Super::deInit();
}

void EnvironmentSound::onWaterEntered(void*)
{
    ++WaterCounter;
    waterLowpass(true);
}

void EnvironmentSound::onWaterLeft(void*)
{
    --WaterCounter;
    waterLowpass(false);
}

void EnvironmentSound::waterLowpass(bool entered)
{
    KRN::SoundManager::ChannelGroup* master = masterGroup();
    KRN::SoundManager* sounds = master ? the<KRN::SoundManager>() : nullptr;
    // Read before anything changes it, so a reversed fade goes on from where the last one stood:
    // leaving at 5000 Hz fades from 5000 to 22000. Without a sound system the open value stands
    // in.
    const float cutoff = sounds ? sounds->getDSPParameter(master, KRN::DSP::Lowpass, KRN::DSP::Cutoff) : OpenCutoff;
    const float duration = entered ? 0.5f : 0.75f;
    KRN::ActionManager* actions = the<KRN::ActionManager>();
    // Two fades would write the same cut-off. Removing a sequence also drops its closing bypass,
    // which would otherwise switch the filter off after a quick return to the water.
    actions->removeAction(LowPassAction);
    const KRN::Symbol group = masterGroupName();
    KRN::Actions::ActionBase* fade = nullptr;
    // With two overlapping waters, leaving one takes the count from 2 to 1: the mix stays muffled,
    // and the fade aims at 500 Hz again.
    if (WaterCounter > 0) {
        // Just gone under: the filter comes on wide open; the fade still
        // starts from the cut-off read before.
        if (WaterCounter == 1 && entered && sounds) {
            sounds->setDSPParameter(master, KRN::DSP::Lowpass, KRN::DSP::Cutoff, OpenCutoff);
            sounds->setDSPBypass(master, KRN::DSP::Lowpass, false);
        }
        fade = new KRN::Actions::EaseOut(new KRN::Actions::FadeLowpassCutoff(group, duration, MutedCutoff, cutoff), 2.0f);
    } else {
        // The bypass waits for the end of the fade, since switching the filter off at a low
        // cut-off would make the sound jump.
        fade = new KRN::Actions::Sequence(
            {new KRN::Actions::EaseIn(new KRN::Actions::FadeLowpassCutoff(group, duration, OpenCutoff, cutoff), 2.0f),
             new KRN::Actions::BypassLowpass(group, true)});
    }
    LowPassAction = actions->runAction(fade);
}

KRN_REGISTER_COMPONENT(EnvironmentSound)

} // namespace KorrinGames
