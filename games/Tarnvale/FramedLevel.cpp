/*
 * Starts the demo menus and bounds the cameras after the base state has entered, and stops the
 * menus before the base state exits.
 */
#include "Tarnvale/FramedLevel.h"

#include "Tarnvale/debug/DemoMenuMachine.h"
#include "Korrin/Korrin.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"

#include <cmath>

namespace KorrinGames {

void FramedLevel::onEnter()
{
    KRN::LevelState::onEnter();
    // While the engine is not running the cameras keep the constraints they have; the menus start
    // either way.
    if (KRN::Korrin::_running)
        keepCamerasInTheirWorldFrames();
    DemoMenuMachine::start();
}

void FramedLevel::onExit()
{
    DemoMenuMachine::stop();
    KRN::LevelState::onExit();
}

void FramedLevel::keepCamerasInTheirWorldFrames()
{
    const KRN::FixedSymbol freeCamera = KRN::FixedSymbolize(KRN::Camera2D::DirectorsCamName);
    constexpr float unbounded = 3.4028235e38f;
    for (const auto& [name, camera] : Singleton<KRN::RenderManager>::instance()->cameras()) {
        if (!camera || camera->name() == freeCamera)
            continue;
        const KRN::V4f frame = camera->worldFrame();
        // The far corner is tested too, since finite parts can overflow: x = 3e38 with z = 3e38
        // sums to infinity. NaN fails these tests as well.
        const bool usable = std::isfinite(frame.x) && std::isfinite(frame.y) && std::isfinite(frame.x + frame.z) &&
                            std::isfinite(frame.y + frame.w) && frame.z > 0.0f && frame.w > 0.0f;
        if (!usable) {
            KRN_LOG("camera %s: worldFrame %g %g %g %g is no area; the camera is not bounded", name.c_str(),
                    double(frame.x), double(frame.y), double(frame.z), double(frame.w));
            camera->setConstraints({{-unbounded, -unbounded}, {unbounded, unbounded}});
            continue;
        }
        // Width and height become a far corner: 10 20 100 50 gives the box from (10, 20) to (110,
        // 70).
        camera->setConstraints({{frame.x, frame.y}, {frame.x + frame.z, frame.y + frame.w}});
    }
}

} // namespace KorrinGames
