#include "Tarnvale/player/PlayableCharacter.h"

#include "Tarnvale/SingleplayerSession.h"
#include "core/PropertyTypes.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(PlayableCharacter)

void PlayableCharacter::declareProperties(KRN::ComponentProperties<PlayableCharacter>& p)
{
    p.field<KRN::PropertyType::Color4f>("color", &PlayableCharacter::m_color, &Def::color);
    p.field("characterID", &PlayableCharacter::m_characterID, &Def::characterID, "min=0 max=4");
}

void PlayableCharacter::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Component::init(data, stage);
    // The session refuses (and logs) an id outside its five slots.
    if (stage == KRN::InitStage::Created)
        SingleplayerSession::setCharacterColor(m_characterID, m_color, owner());
}

} // namespace KorrinGames
