#pragma once

// A case of a director that runs action sequences: the notices it gives
// (those that start with its class name), the action manager, the events
// heard with the real time of the frame they came in, and the level's
// overlays, window and camera its sequences reach.
#include "games/Tarnvale/environment/EnvironmentFixture.h"

#include "actions/ActionManager.h"
#include "core/Notices.h"
#include "graphics/RenderManager.h"
#include "platform/window/RenderContext.h"

#include <string>
#include <vector>

namespace KorrinGames::Test {

class DirectorTest : public EnvironmentTest {
protected:
    explicit DirectorTest(const char* director) : m_director(director) {}

    void SetUp() override
    {
        EnvironmentTest::SetUp();
        notices.clear();
        noticePrefix = m_director;
        m_previous = KRN::Notices::subscribe(&hearNotice);
        the<KRN::ActionManager>()->init();
        ears.onHear = [this](const std::string& name, void* payload) {
            heard.push_back({name, now});
            onHeard(name, payload);
        };
    }
    void TearDown() override
    {
        the<KRN::ActionManager>()->killAll();
        the<KRN::ActionManager>()->advance(0.0f, 0.0f);
        KRN::Notices::subscribe(m_previous);
        the<KRN::GameClock>()->setTimeScaleFactor(KRN::GameClock::NO_TIME_SCALE_REQUEST);
        EnvironmentTest::TearDown();
        if (Singleton<KRN::RenderManager>::exists())
            the<KRN::RenderManager>()->unloadCameras();
    }
    // Each event heard, after it is noted down.
    virtual void onHeard(const std::string&, void*) {}

    // The level's "deathOverlay" (under "hud") and "finalFadeOutScreen",
    // each holding content, and camera1 over a 1280 x 720 window.
    static KRN::Camera2D* levelCompanions(const std::string& content = "")
    {
        load(R"(<node name="hud"><node name="deathOverlay">)" + content + "</node></node>");
        load(R"(<node name="finalFadeOutScreen">)" + content + "</node>");
        KRN::RenderContext* window = Singleton<KRN::RenderContext>::instance();
        window->setHeadless(true);
        window->setWindowSize(KRN::V2u(1280, 720));
        return the<KRN::RenderManager>()->addCamera("camera1", true);
    }

    // When the event first came, or -1.
    double when(const char* name) const
    {
        for (const Heard& h : heard)
            if (h.name == name)
                return h.time;
        return -1.0;
    }
    int count(const char* name) const
    {
        int n = 0;
        for (const Heard& h : heard)
            n += h.name == name;
        return n;
    }

    struct Heard {
        std::string name;
        double time;
    };
    EnvironmentEars ears;
    std::vector<Heard> heard;
    // Real time, advanced by the case's frames.
    double now = 0.0;
    static inline std::vector<std::string> notices;

private:
    static void hearNotice(KRN::WarnLevel::Levels, const char* text, KRN::Node*)
    {
        if (std::string(text).rfind(noticePrefix, 0) == 0)
            notices.emplace_back(text);
    }

    static inline std::string noticePrefix;
    const char* m_director;
    KRN::Notices::Subscriber m_previous = nullptr;
};

} // namespace KorrinGames::Test
