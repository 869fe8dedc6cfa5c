// The kernel's node operations that move nodes, or edit renderers, cameras
// and properties, do so through the edits the actions layer installs: a
// program without them stops with a report that names them, instead of
// doing nothing.
#include "common/ComponentSupport.h"
#include "core/Node.h"
#include "core/NodeServices.h"
#include "core/NodeUtils.h"

#include <gtest/gtest.h>

#include <functional>

namespace KRN::Test {

namespace {

class NodeUtilsDeathTest : public ::testing::Test {
protected:
    void SetUp() override { startComponents(16); }
    void TearDown() override { releaseComponents(); }
};

} // namespace

TEST_F(NodeUtilsDeathTest, MovingOrEditingANodeWithoutTheActionsLayerIsFatalAndNamesWhatIsMissing)
{
    Node* node = loadNode(R"(<node name="tilted" rotation="0.5" scale="2 1" shear="0.25 0"/>)");
    ASSERT_NE(node, nullptr);
    // The tables of edits the actions layer installs, each with what a
    // report says an operation does through it.
    struct Service {
        void (*clear)();
        const char* report;
    };
    const Service transformEdits{[] { NodeServices::transformEdits() = {}; },
                                 " moves nodes through the transform edits of the actions layer "
                                 ".NodeServices::transformEdits., and none are installed"};
    const Service nodeEdits{[] { NodeServices::nodeEdits() = {}; },
                            " works through the node edits of the actions layer .NodeServices::nodeEdits., and none "
                            "are installed"};
    const struct {
        const char* operation;
        const Service& needs;
        std::function<void()> run;
    } cases[] = {
        {"NodeUtils::resetNode", transformEdits, [node] { NodeUtils::resetNode(node); }},
        {"NodeUtils::bake", transformEdits, [node] { NodeUtils::bake(node, false); }},
        {"NodeUtils::setNodePosition", transformEdits,
         [node] { NodeUtils::setNodePosition(node, V2f(1.0f, 2.0f), true, false); }},
        {"NodeUtils::setNodeColor", nodeEdits,
         [node] { NodeUtils::setNodeColor(node, V4f(1.0f, 0.0f, 0.0f, 1.0f)); }},
        {"NodeUtils::setNodeAlpha", nodeEdits, [node] { NodeUtils::setNodeAlpha(node, 0.5f); }},
        {"NodeUtils::getCamera", nodeEdits, [node] { NodeUtils::getCamera(node); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        EXPECT_DEATH(
            {
                c.needs.clear();
                c.run();
            },
            std::string(c.operation) + c.needs.report);
    }
    // This program has the layer: the same reset moves the node.
    NodeUtils::resetNode(node);
    EXPECT_EQ(node->rotation(), 0.0f);
    EXPECT_EQ(node->scale(), V2f(1.0f, 1.0f));
    EXPECT_EQ(node->shear(), V2f(0.0f, 0.0f));
}

} // namespace KRN::Test
