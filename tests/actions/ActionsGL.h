#pragma once

// Actions drawn: the rendering fixture (camera1, 64 x 64 pixels, world
// (0, 0) at pixel (32, 32)) with the action manager.

#include "components/rendering/RenderingTest.h"

#include "actions/ActionManager.h"

namespace KRN::Test {

using Pixel = std::array<int, 4>;

class ActionsGL : public RenderingGL {
protected:
    void SetUp() override
    {
        RenderingGL::SetUp();
        actions = Singleton<ActionManager>::instance();
        actions->init();
    }
    void TearDown() override
    {
        actions->killAll();
        RenderingGL::TearDown();
    }

    ActionManager* actions = nullptr;
};

class NodeActionsGL : public ActionsGL {};
class CameraActionsGL : public ActionsGL {};

} // namespace KRN::Test
