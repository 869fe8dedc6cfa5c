#include "Tarnvale/player/PlayableCharacter.h"

#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/levels/DuskraceLevel.h"
#include "components/box2d/Box2dBody.h"
#include "core/Node.h"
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

void PlayableCharacter::acquireStartPosition()
{
    auto* level = dynamic_cast<DuskraceLevel*>(GameLevel::current());
    KRN::Node* start = level ? level->startPositionNode(this) : nullptr;
    if (!start || !owner())
        return;
    const KRN::V2f position = start->pivotWorldPosition();
    if (KRN::Box2dBody* body = owner()->getComponent<KRN::Box2dBody>())
        body->setModelPosition(position);
    else
        owner()->setPosition(position);
}

} // namespace KorrinGames
