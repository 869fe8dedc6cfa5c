#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KorrinGames {

// Marks a node as one of the game's playable characters: its slot in the
// single-player session ("characterID", 0 to 4) and its colour, which it
// hands to the session's record of that slot when it is created. The level
// states register it with the session.
class PlayableCharacter : public KRN::Component {
    KRN_COMPONENT(PlayableCharacter, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        KRN::Color4f color{1.0f, 1.0f, 1.0f, 1.0f};
        uint32_t characterID = 0;
    };
    static void declareProperties(KRN::ComponentProperties<PlayableCharacter>& p);

    void init(void* data, KRN::InitStage::Enum stage) override;

    // Moves the node (its body, when it has one) to the pivot of the start
    // node the current gameplay level names for it; nothing without one.
    void acquireStartPosition();

    uint32_t characterID() const { return m_characterID; }
    KRN::Color4f color() const { return m_color; }

private:
    KRN::Color4f m_color{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t m_characterID = 0;
};

} // namespace KorrinGames
