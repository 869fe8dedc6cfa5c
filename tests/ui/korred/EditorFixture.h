#pragma once

// The editor's manager over the render manager's cameras, without a level:
// camera1 is 256 x 204.8 world units on the 1280 x 1024 window, 0.2 world
// units per pixel at zoom 1.

#include "graphics/DrawingTestSupport.h"

#include "base/Initializer.h"
#include "ui/korred/root/GUIManager.h"

namespace KRN::Test {

class EditorDrawingTest : public DrawingTest {
protected:
    static void SetUpTestSuite()
    {
        DrawingTest::SetUpTestSuite();
        // The modes look up component properties (the path editor the path's
        // points): registered here, not by whichever suite ran first.
        Initializer::Initialize();
        if (!the<PropertyManager>()->get("GUIManager.grid"))
            GUIManager::preMain();
    }

    void SetUp() override
    {
        DrawingTest::SetUp();
        configure("camera1", "used", "true");
        configure("camera1", "size", "256 204.8");
        manager->loadCameras();
    }

    Camera2D* director() const { return manager->directorsCam(); }
};

} // namespace KRN::Test
