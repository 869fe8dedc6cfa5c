// Previews: a texture viewer starts on "defaultTexture" and loads what it is
// given through the renderer; a material viewer draws nothing until it is
// named, and keeps its own copy of the name.
#include "widgets/HandlesTestSupport.h"

#include "ui/korred/widget-extensions/Controls/Viewers.h"
#include "widgets/Controls/ImagePanel.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Widgets;

namespace {

using ViewersTest = HandlesTest::HandlesFixture;

TEST_F(ViewersTest, ANewTextureViewerShowsTheDefaultTextureAndLoadsOthers)
{
    auto* viewer = new Controls::TextureViewer(canvas);
    EXPECT_EQ(viewer->GetTexture(), "defaultTexture");
    EXPECT_EQ(viewer->GetImage()->GetImageName().Get(), "defaultTexture");
    EXPECT_EQ(viewer->Width(), 40);
    EXPECT_EQ(viewer->Height(), 40);
    EXPECT_FALSE(viewer->GetMouseInputEnabled());

    viewer->SetTexture("pennant");
    EXPECT_EQ(viewer->GetImage()->GetImageName().Get(), "pennant");
    ASSERT_FALSE(renderer.loadedTextures.empty());
    EXPECT_EQ(renderer.loadedTextures.back()->name.Get(), "pennant");

    Settle();
    EXPECT_EQ(viewer->GetImage()->GetBounds(), Rect(0, 0, 40, 40));
}

TEST_F(ViewersTest, AMaterialViewerDrawsNothingUntilNamedAndKeepsItsOwnName)
{
    auto* viewer = new Controls::MaterialViewer(canvas);
    viewer->SetPos(10, 10);
    Draw();
    EXPECT_TRUE(skin.Of("MaterialTestbild").empty());

    {
        char buffer[32] = "defaultMaterial";
        viewer->SetMaterial(buffer);
        std::strcpy(buffer, "overwritten");
    }
    Draw();
    ASSERT_EQ(skin.Of("MaterialTestbild").size(), 1u);
    EXPECT_EQ(skin.Of("MaterialTestbild")[0].control, viewer);
    EXPECT_EQ(skin.materials.back(), "defaultMaterial");

    viewer->SetMaterial(nullptr);
    Draw();
    EXPECT_TRUE(skin.Of("MaterialTestbild").empty());
}

} // namespace
