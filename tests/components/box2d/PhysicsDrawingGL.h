#pragma once

// Drawing under Xvfb (see DrawingGL) with "camera1" loaded and an empty
// physics world, for the debug views of the world and of its queries.

#include "graphics/DrawingGLTest.h"

#include "components/box2d/Box2dManager.h"
#include "core/Enum.h"

namespace KRN::Test {

class PhysicsDrawingGL : public DrawingGL {
protected:
    void SetUp() override
    {
        DrawingGL::SetUp();
        ASSERT_NE(loadCameras(), nullptr);
        Enum::getOrCreate("CollisionCategory", 71);
        Box2dManager::init();
    }
    void TearDown() override
    {
        Box2dManager::shutdown();
        Box2dManager::setPhysicsScale(1.0f);
        DrawingGL::TearDown();
    }
};

} // namespace KRN::Test
