// The particle affector types register here, in one place, because their
// order is behaviour: within an update stage the types run in registration
// order, so where two affectors write one field the later type's value stands.
#include "components/particlesystems/ColorAffectors.h"
#include "components/particlesystems/MotionAffectors.h"
#include "components/particlesystems/ParticleAffector.h"
#include "components/particlesystems/SizeAffectors.h"
#include "components/particlesystems/SpeedAffectors.h"

namespace KRN {

KRN_REGISTER_COMPONENT(ParticleAffector)
KRN_REGISTER_COMPONENT(EmissionRateAffector)
KRN_REGISTER_COMPONENT(LinearVelocityAffector)
KRN_REGISTER_COMPONENT(LifetimeAffector)
KRN_REGISTER_COMPONENT(SkipAheadMovementAffector)
KRN_REGISTER_COMPONENT(MovementAffector)
KRN_REGISTER_COMPONENT(VelocityStretchAffector)
KRN_REGISTER_COMPONENT(AlphaFaderAffector)
KRN_REGISTER_COMPONENT(SizeAffector)
KRN_REGISTER_COMPONENT(FadeInOutAffector)
KRN_REGISTER_COMPONENT(ColorFaderAffector)
KRN_REGISTER_COMPONENT(ColorEnvelopeAffector)
KRN_REGISTER_COMPONENT(ColorEnvelopeAffector2)
KRN_REGISTER_COMPONENT(DistanceFrameAffector)
KRN_REGISTER_COMPONENT(AnimationAffector)
KRN_REGISTER_COMPONENT(DistanceAlphaAffector)

} // namespace KRN
