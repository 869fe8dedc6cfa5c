// Colour editing in the meadow: the tinted windmill's sails take a swatch's
// colour, the pinwheels turn their hue under the colour tool.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"

#include "components/rendering/RenderBase2D.h"
#include "core/NodeManager.h"
#include "ui/korred/inspector/editors/ColorSelectors.h"
#include "ui/korred/modes/colour/ColorToolController.h"
#include "ui/korred/modes/select/GraphicalEditorController.h"
#include "widgets/Controls/NumericTextBox.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class ColourYard : public ToolkitYardLevel {};

} // namespace

// Both halves work the panels by direct calls instead of mouse and keys, and read the result from
// the renderers' blend colours, not from pixels.
TEST_F(ColourYard, TheMeadowsSailsTakeASwatchAndItsPinwheelsTurnTheirHue)
{
    loadLevel("meadow");
    GUIManager* gui = the<GUIManager>();
    gui->init();
    gui->setActive(true);
    WidgetManager* widgets = the<WidgetManager>();

    Node* blades = NodeManager::getNode(Symbolize("tintMill.blades"));
    ASSERT_TRUE(blades);
    auto* select = dynamic_cast<Widgets::Controllers::GraphicalEditorController*>(widgets->modePanel(Mode::Select));
    ASSERT_TRUE(select);
    gui->objectSelection().selectObject(blades);
    // The panel has to have taken up the selection made just above before its first swatch can be
    // edited.
    ASSERT_FALSE(select->swatch(0)->IsDisabled());
    select->swatch(0)->SetPropertyValue("1 0.5 0 1");
    // The change handler is called by hand, with the swatch itself as sender, once the new text is
    // in it.
    select->onChangeBlendcolor(select->swatch(0));
    auto* sails = blades->getComponent<RenderBase2D>();
    ASSERT_TRUE(sails);
    EXPECT_NEAR(sails->blendColor().g, 0.5f, 1e-4f);

    std::vector<Node*> pinwheels;
    for (const char* name : {"pinwheels.pinwheelRed", "pinwheels.pinwheelGreen", "pinwheels.pinwheelBlue"}) {
        Node* node = NodeManager::getNode(Symbolize(name));
        // Stops a null from entering the list, whose first node is dereferenced at the end.
        ASSERT_TRUE(node) << name;
        pinwheels.push_back(node);
    }
    // Drops the blades, so that the tool holds three original colours and not four.
    gui->objectSelection().clear();
    gui->objectSelection().addObjects(pinwheels);
    gui->setEditorMode(Mode::ColorTool);
    auto* tool = dynamic_cast<Widgets::Controllers::ColorToolController*>(widgets->modePanel(Mode::ColorTool));
    ASSERT_TRUE(tool);
    tool->onSelectionChanged(nullptr);
    ASSERT_EQ(tool->originalColors().size(), 3u);
    tool->slider(Widgets::Controllers::ColorToolController::Hue)->SetValue(0.5f);
    // Red turned half a turn is cyan-ish.
    const V4f red = pinwheels[0]->getComponent<RenderBase2D>()->blendColor();
    // A pure red (1, 0, 0) turned by 0.5 becomes (0, 1, 1); left unturned, it would fail all three
    // bounds.
    EXPECT_LT(red.r, 0.5f);
    EXPECT_GT(red.g, 0.5f);
    EXPECT_GT(red.b, 0.5f);
}
