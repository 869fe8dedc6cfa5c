// The mouse aim's red line, read back from the test screen: world (0, 0) at
// pixel (32, 32), one world unit per pixel.
#include "components/logic/MouseDirection.h"

#include "components/rendering/RenderingTest.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

using MouseDirectionGL = RenderingGL;

TEST_F(MouseDirectionGL, AVisibleAimDrawsARedLineFromTheNodeToItsTarget)
{
    Node* n = load(R"(<node position="-10 -10"><MouseDirection name="shown" visible="true"/>
        <MouseDirection name="hidden"/></node>)");
    MouseDirection* shown = n->getComponent<MouseDirection>(Symbolize("shown"));
    // From (-10, -10) this direction puts the target at (10, 10), so the line runs from pixel (22,
    // 22) to pixel (42, 42).
    shown->direction = V2f(20.0f, 20.0f);
    n->getComponent<MouseDirection>(Symbolize("hidden"))->direction = V2f(0.0f, 30.0f);
    EXPECT_NEAR(shown->targetPosition().x, 10.0f, 1e-3f);
    EXPECT_NEAR(shown->targetPosition().y, 10.0f, 1e-3f);
    frame();
    // These pixels are world -5, 0 and 5, all between the two ends of the line.
    for (int p : {27, 32, 37}) {
        SCOPED_TRACE(p);
        EXPECT_GT(brightestNear(p, p, 0), 150);
        EXPECT_LT(brightestNear(p, p, 1), 60);
        EXPECT_LT(brightestNear(p, p, 2), 60);
    }
    // If the hidden aim were drawn, it would run from world (-10, -10) to (-10, 20), along pixel
    // column 22 and through row 40. Pixel (45, 45) is world (13, 13), past the target.
    EXPECT_LT(brightestNear(22, 40, 0), 30) << "the hidden aim draws nothing";
    EXPECT_LT(brightestNear(45, 45, 0), 30) << "the line ends at the target";
}

} // namespace
