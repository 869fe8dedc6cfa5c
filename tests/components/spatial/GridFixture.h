#pragma once

// The physics world with a camera "camera1" over a world frame: what the
// force grid and the collision grid are laid over.

#include "components/box2d/PhysicsFixture.h"

#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/window/RenderContext.h"

namespace KRN::Test {

class GridTest : public PhysicsTest {
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        Singleton<TaskManager>::instance()->init(64);
        RenderContext* window = Singleton<RenderContext>::instance();
        window->setHeadless(true);
        // The camera keeps the window's aspect: 100 x 80 units show whole.
        window->setWindowSize(V2u(100, 80));
    }

    void TearDown() override
    {
        Singleton<RenderManager>::instance()->unloadCameras();
        PhysicsTest::TearDown();
    }

    // "camera1" over the frame (x, y of the lower-left corner, width,
    // height), looking at the frame's centre with a view of viewSize.
    static Camera2D* camera(V4f frame, V2f viewSize = V2f(100.0f, 80.0f))
    {
        Camera2D* c = Singleton<RenderManager>::instance()->addCamera("camera1", true);
        c->setWorldFrame(frame);
        c->setSize(viewSize);
        c->setPosition(V2f(frame.x + frame.z * 0.5f, frame.y + frame.w * 0.5f));
        return c;
    }

    // A static box of the given category from min to max (world units).
    static Node* staticBox(const char* name, V2f min, V2f max, const char* extra = "",
                           const char* category = "environment")
    {
        const V2f c = (min + max) * 0.5f, h = (max - min) * 0.5f;
        const std::string xml = "<node name=\"" + std::string(name) + "\" position=\"" + std::to_string(c.x) + " " +
                                std::to_string(c.y) + "\"><Box2dBody bodyType=\"static\"/><Path points=\"" +
                                corners(h) + "\"/><Box2dFixture collisionCategory=\"" + category +
                                "\" collisionMask=\"player,environment,dynamic\" " + extra + "/></node>";
        return load(xml.c_str());
    }

    // A dynamic box (no gravity) with more components after its fixture.
    static Node* dynamicBox(const char* name, V2f centre, V2f half, const char* components = "",
                            const char* body = "")
    {
        const std::string xml = "<node name=\"" + std::string(name) + "\" position=\"" + std::to_string(centre.x) +
                                " " + std::to_string(centre.y) + "\"><Box2dBody bodyType=\"dynamic\" " + body +
                                "/><Path points=\"" + corners(half) +
                                "\"/><Box2dFixture collisionCategory=\"dynamic\" collisionMask=\"environment\"/>" +
                                components + "</node>";
        return load(xml.c_str());
    }

    static std::string corners(V2f h)
    {
        const std::string x = std::to_string(h.x), y = std::to_string(h.y);
        return "-" + x + " -" + y + ", " + x + " -" + y + ", " + x + " " + y + ", -" + x + " " + y;
    }
};

} // namespace KRN::Test
