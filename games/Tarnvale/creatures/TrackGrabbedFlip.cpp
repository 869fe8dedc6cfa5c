/*
 * Compares, on each update, the flip state of this node's animation controller with that of the
 * node its Grabber targets, and flips its own when they differ. The tag filter is prepared ahead
 * as a bit mask whenever the tag list is set, while both sibling components are looked up at
 * Created and resolved through refs on each update.
 */
#include "Tarnvale/creatures/TrackGrabbedFlip.h"

#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "components/animation/AnimationController.h"
#include "components/logic/TagBits.h"
#include "core/Node.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(TrackGrabbedFlip)

void TrackGrabbedFlip::declareProperties(KRN::ComponentProperties<TrackGrabbedFlip>& p)
{
    p.accessor<KRN::PropertyType::FixedSymbolArray>("tags", &TrackGrabbedFlip::tags, &TrackGrabbedFlip::setTags,
                                                     &Def::tags);
}

void TrackGrabbedFlip::setTags(const std::vector<KRN::FixedSymbol>& tags)
{
    // The mask is derived from the list and is what update() tests, so the two must change
    // together.
    m_tags = tags;
    m_tagMask = KRN::TagBits::of(m_tags);
}

void TrackGrabbedFlip::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Component::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_tagMask = 0;
    } else if (stage == KRN::InitStage::Created) {
        m_grabber = owner()->getComponent<Grabber>();
        m_controller = owner()->getComponent<KRN::AnimationController>();
    }
}

void TrackGrabbedFlip::update(KRN::UpdateStage::Enum)
{
    Grabber* grabber = m_grabber.get();
    KRN::AnimationController* own = m_controller.get();
    if (!grabber || !own || !grabber->hasTarget())
        return;
    const Grabable* target = grabber->targetGrabable();
    KRN::Node* held = target ? target->owner() : nullptr;
    if (!held || !held->hasAnyTags(m_tagMask))
        return;
    // Looked up afresh on each update, because the held node can be a different one from tick to
    // tick.
    const auto* other = held->getComponent<KRN::AnimationController>();
    if (!other || other->isFlipped() == own->isFlipped())
        return;
    // A flip still running on either side finishes first.
    if (other->flipTarget() != 0.0f || own->flipTarget() != 0.0f)
        return;
    own->flip();
}

} // namespace KorrinGames
