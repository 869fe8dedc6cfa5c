/*
 * Resolves a node to an input slot by way of its character and the session's player, and a
 * configured label to the number its enum gives it.
 */
#include "Tarnvale/player/InputSlot.h"

#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "core/Enum.h"
#include "core/Node.h"
#include "input/InputManager.h"

namespace KorrinGames::InputSlot {

uint32_t forNode(const KRN::Node* node, uint32_t requested)
{
    const PlayableCharacter* character = node ? node->getComponent<PlayableCharacter>() : nullptr;
    if (requested != None || !character)
        return 0;
    // -1 has to be caught before the cast, since as unsigned it would become a huge player index.
    const int player = SingleplayerSession::playerID(character->characterID());
    return player == -1 ? None : uint32_t(SingleplayerSession::inputID(unsigned(player)));
}

KRN::Controller::Type controllerType(uint32_t slot)
{
    return slot == None ? KRN::Controller::None : the<KRN::InputManager>()->controllerType(unsigned(slot));
}

bool labelValue(int32_t enumId, const std::string& label, int32_t* value)
{
    const KRN::Enum* values = KRN::Enum::get(enumId);
    const KRN::FixedSymbol name = KRN::FindFixedSymbol(label.c_str());
    // On failure *value is left untouched, so the caller has to check the result first.
    if (!values || !name)
        return false;
    const auto found = values->labels().find(name);
    if (found == values->labels().end())
        return false;
    *value = int32_t(found->second);
    return true;
}

} // namespace KorrinGames::InputSlot
