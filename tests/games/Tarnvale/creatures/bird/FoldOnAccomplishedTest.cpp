// Folding on accomplishment: the brain's accomplished state turns into the
// nosedive events of the bird's state machine.
#include "games/Tarnvale/creatures/bird/AiBirdFixture.h"

#include "Tarnvale/creatures/bird/FoldOnAccomplished.h"

namespace KorrinGames::Test {

TEST_F(AiBirdTest, EachChangeOfAccomplishedSendsOneNosediveEventInsideIt)
{
    KRN::Node* node = bird({0.0f, 10.0f}, "<FoldOnAccomplished/>");
    const FoldOnAccomplished* fold = node->getComponent<FoldOnAccomplished>();
    EnvironmentEars ears;
    ears.listen(node, {"enterAccomplished", "exitAccomplished", "enterNosedive", "exitNosedive"});
    // The ears, connected later, hear each brain event first; the answer comes before send returns.
    send(node, "enterAccomplished", nullptr);
    EXPECT_EQ(ears.names, (std::vector<std::string>{"enterAccomplished", "enterNosedive"}));
    send(node, "exitAccomplished", nullptr);
    EXPECT_EQ(ears.names, (std::vector<std::string>{"enterAccomplished", "enterNosedive", "exitAccomplished",
                                                    "exitNosedive"}));
    EXPECT_EQ(ears.payloads[1], fold);
    EXPECT_EQ(ears.payloads[3], fold);
}

} // namespace KorrinGames::Test
