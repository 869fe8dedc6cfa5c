#pragma once
// Placeholder for the session's own header (built beside this work): only
// what the node queries and Health read of the session. At the merge the
// session's SingleplayerSession.h and .cpp replace these two files whole.
#include <cstdint>

namespace KRN {
class Node;
}

namespace KorrinGames {

class SingleplayerSession {
public:
    struct ProgressData {
        int32_t lives = 0;
        uint32_t coins = 0;
    };
    static ProgressData progressData;
    // The node of the character player 0 drives, or null.
    static KRN::Node* getPlayerNode();
};

} // namespace KorrinGames
