// Start-up binds the window, time-scale and debug-stage keys of the
// configuration store, and values from "Options.xml" take effect there.
#include "KorrinFixture.h"

#include "common/TestSupport.h"
#include "components/box2d/Box2dManager.h"
#include "core/ConfigurationManager.h"
#include "core/PropertyManager.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"
#include "platform/window/RenderContext.h"

#include <string>

using namespace KRN;
using KRN::Test::KorrinTest;

namespace {

// Runs whole engine start-ups against an options file that each test writes first, or leaves out,
// and then looks at the live objects, the store's entries, the log and the file itself. The file
// has to be in place before start(), because start-up is what reads it. Step observers look inside
// start-up where the order of binding matters. The file is removed before and after each test, so
// no test sees another's options.
class KorrinConfigurationTest : public KorrinTest {
protected:
    void SetUp() override
    {
        KorrinTest::SetUp();
        // The per-user folder the game's pre-initialisation selects.
        System::setProjectName("Tarnvale", "Tarnvale");
        // The path depends on the project name, and the base set-up has just dropped the cached
        // paths, so the name has to be set before this call. The game's preInit sets the same name
        // again during start-up, which keeps both on one file.
        options = ConfigurationManager::userConfigPath();
        ASSERT_FALSE(options.empty());
        File::remove(options.c_str());
    }

    void TearDown() override
    {
        // Shut-down comes first, so that the removal also takes away anything written to the file
        // up to then.
        KorrinTest::TearDown();
        File::remove(options.c_str());
    }

    static ConfigurationManager* config() { return Singleton<ConfigurationManager>::instance(); }

    // timeScale and debugStageActive as each of the steps began.
    struct Seen {
        // No accepted time scale is negative, so a step that was never observed leaves -1 and
        // fails the comparisons with 1.0 and 0.5.
        float timeScale = -1.0f;
        bool debugStage = false;
    };
    std::string options;
};

} // namespace

TEST_F(KorrinConfigurationTest, OptionsValuesForTimeScaleAndDebugStageTakeEffectWhenTheRuntimeKeysAreBound)
{
    KRN::Test::writeFile(options, "<root>\n"
                                  "\t<debug>\n\t\t<debugStageActive value=\"true\" />\n\t</debug>\n"
                                  "\t<runtime>\n\t\t<timeScale value=\"0.5\" />\n\t</runtime>\n"
                                  "</root>\n");
    Seen atBinding, afterBinding;
    Korrin::setStepObserver([&](const char* step) {
        // The observer is called as a step begins, so the binding step shows the values before any
        // key is bound, and the start of initStructs, a later step, shows what binding did. Other
        // steps are ignored.
        Seen* seen = std::string(step) == "bind runtime configuration" ? &atBinding
                     : std::string(step) == "KorrinGame::initStructs"  ? &afterBinding
                                                                        : nullptr;
        if (seen) {
            seen->timeScale = korrin->timeScale();
            seen->debugStage = korrin->debugStageActive();
        }
    });
    start();

    // Still the defaults, although the file already says 0.5 and true: binding is what carries the
    // values over to the application object.
    EXPECT_EQ(atBinding.timeScale, 1.0f);
    EXPECT_FALSE(atBinding.debugStage);
    EXPECT_EQ(afterBinding.timeScale, 0.5f);
    EXPECT_TRUE(afterBinding.debugStage);

    frame(0.02);
    // A frame of 0.02 s is below the longest step allowed, so only the time scale shortens it: 0.5
    // * 0.02 = 0.01 s.
    EXPECT_NEAR(korrin->dt(), 0.5 * 0.02, 1e-9);
    // Unchanged values are the user's still, and written back as they were.
    ASSERT_TRUE(config()->saveUserConfig());
    EXPECT_EQ(KRN::Test::readFile(options), "<root>\n"
                                            "\t<debug>\n\t\t<debugStageActive value=\"true\" />\n\t</debug>\n"
                                            "\t<runtime>\n\t\t<timeScale value=\"0.5\" />\n\t</runtime>\n"
                                            "</root>\n");
}

TEST_F(KorrinConfigurationTest, WithoutOptionsTheRuntimeKeysStartAtTheirDefaultsBoundAndPersistent)
{
    // Both values differ from the defaults, so finding 1.0 and false after start-up shows that
    // binding wrote them and did not merely leave the object alone.
    korrin->setTimeScale(3.0f);
    korrin->setDebugStageActive(true);
    start();

    EXPECT_EQ(korrin->timeScale(), 1.0f);
    EXPECT_FALSE(korrin->debugStageActive());
    struct Case {
        const char* key;
        const char* group;
        const char* property;
    };
    for (const Case& c : {Case{"timeScale", "runtime", "Korrin.timeScale"},
                          Case{"debugStageActive", "debug", "Korrin.debugStageActive"}}) {
        ConfigurationManager::Entry* entry = config()->getEntry(c.key, c.group);
        ASSERT_NE(entry, nullptr) << c.key;
        ASSERT_NE(entry->binding(), nullptr) << c.key;
        // The binding must hold the very property object the manager has registered, and below it
        // this application object, or a change in the store would end up elsewhere.
        EXPECT_EQ(entry->binding()->property, Singleton<PropertyManager>::instance()->get(c.property)) << c.key;
        EXPECT_EQ(entry->binding()->object, korrin) << c.key;
        EXPECT_TRUE(entry->persistent()) << c.key;
        EXPECT_TRUE(entry->show()) << c.key;
        EXPECT_TRUE(entry->scope().empty()) << c.key;
    }
    // Start-up made the options file.
    EXPECT_EQ(KRN::Test::readFile(options), "<root />\n");
}

TEST_F(KorrinConfigurationTest, ATimeScaleSetThroughTheStoreIsLiveAndSavedToOptions)
{
    start();
    ConfigurationManager::Entry* entry = config()->getEntry("timeScale", "runtime");
    // The entry is bound, so setting it in the store goes through the property to the
    // application's own setter at once, without a restart or another frame.
    config()->setValue(entry, 0.25f);
    EXPECT_EQ(korrin->timeScale(), 0.25f);
    config()->setValue(entry, -1.0f); // the setter's limit holds
    EXPECT_EQ(korrin->timeScale(), 1.0f);
    // Set again because the -1 before it left the live value at 1.0; the file is to show a value
    // that differs from the default.
    config()->setValue(entry, 0.25f);
    ASSERT_TRUE(config()->saveUserConfig());
    // Only this group is searched for, with its tabs, so other groups in the saved file do not
    // matter to the test.
    EXPECT_NE(KRN::Test::readFile(options).find("\t<runtime>\n\t\t<timeScale value=\"0.25\" />\n\t</runtime>\n"),
              std::string::npos)
        << KRN::Test::readFile(options);
}

TEST_F(KorrinConfigurationTest, AMalformedOptionsFileIsReportedAndStartUpRunsOnTheDefaults)
{
    // The closing tag lacks its final bracket. The 0.5 before it is readable, yet must not take
    // effect: a malformed file is dropped as a whole.
    const std::string broken = "<root><runtime><timeScale value=\"0.5\"/></runtime";
    KRN::Test::writeFile(options, broken);
    start();
    frame(0.02);

    EXPECT_EQ(korrin->timeScale(), 1.0f);
    const std::string log = KRN::Test::readFile(logger.path());
    EXPECT_NE(log.find("Options file '" + options + "' is not well-formed XML"), std::string::npos) << log;
    // Start-up and a frame must leave the damaged file byte for byte as the user had it, not
    // replace it with defaults.
    EXPECT_EQ(KRN::Test::readFile(options), broken);
}

// Hostile per-user options: window sizes no window can have, time scales
// that would stop or break game time, physics iterations that would freeze
// the game in one step, a physics scale at which contacts stop working and a
// gravity no solver keeps finite are logged, and the defaults stand.
TEST_F(KorrinConfigurationTest, HostileOptionsFallBackToTheDefaults)
{
    // Each file holds one bad value, the one in its name, and is paired with the message expected
    // for it. Window sizes are logged as unsigned 32-bit numbers, so -800 appears as 4294967296 -
    // 800 = 4294966496.
    const struct {
        const char* file;
        const char* logged;
    } cases[] = {
        {"windowSize-100000x100000.xml", "windowSize 100000 100000 is no size a window can have; using 1920 1080"},
        {"windowSize-40000x30000.xml", "windowSize 40000 30000 is no size a window can have; using 1920 1080"},
        {"windowSize--800x-600.xml", "windowSize 4294966496 4294966696 is no size a window can have; using 1920 1080"},
        {"windowSize-0x0.xml", "windowSize 0 0 is no size a window can have; using 1920 1080"},
        {"timeScale-nan.xml", "timeScale nan is no time scale; using 1.0"},
        {"timeScale--1.xml", "timeScale -1.000000 is no time scale; using 1.0"},
        {"timeScale-inf.xml", "timeScale inf is no time scale; using 1.0"},
        {"velocityIterations-200000000.xml", "velocityIterations 200000000 is outside 1 .. 100; keeping 6"},
        {"positionIterations--5.xml", "positionIterations -5 is outside 1 .. 100; keeping 6"},
        {"physicsScale-1e-30.xml", "physicsScale 1e-30 is outside 0.01 .. 100; keeping 0.3"},
        {"gravity-0x-1e30.xml", "gravity y -1e+30 is outside -10000 .. 10000; keeping -32.7"},
    };
    for (const auto& c : cases) {
        KRN::Test::writeFile(options, KRN::Test::readFile(KRN::Test::testDir() + "/Korrin/fixtures/" + c.file));
        start();
        frame(0.02);
        // Every case checks all the settings, not just the one its file spoils, so a bad value
        // that leaks into a neighbouring setting is caught too.
        EXPECT_EQ(korrin->timeScale(), 1.0f) << c.file;
        EXPECT_EQ(Singleton<RenderContext>::instance()->savedWindowSize(), RenderContext::DefaultWindowSize) << c.file;
        EXPECT_EQ(Box2dManager::velocityIterations(), 6) << c.file;
        EXPECT_EQ(Box2dManager::positionIterations(), 6) << c.file;
        EXPECT_FLOAT_EQ(Box2dManager::physicsScale(), 0.3f) << c.file;
        // In the units of the options file: -32.7 times the physics scale of 0.3 is -9.81.
        EXPECT_NEAR(Box2dManager::gravity().y, -32.7f, 1e-3f) << c.file;
        EXPECT_NE(KRN::Test::readFile(logger.path()).find(c.logged), std::string::npos)
            << c.file << "\n"
            << KRN::Test::readFile(logger.path());
        // Each case needs an engine run of its own. The base versions are called by name, so the
        // options file is not removed here; the next case overwrites it. Set-up drops the cached
        // paths, hence the project name once more. After the last case this leaves a fresh
        // application for the fixture's tear-down to shut down.
        KorrinTest::TearDown();
        KorrinTest::SetUp();
        System::setProjectName("Tarnvale", "Tarnvale");
    }
}

// The window registers its properties when it is made; until it does, the
// keys are reported as unbound and start-up goes on. Either way the user's
// values are kept.
TEST_F(KorrinConfigurationTest, TheWindowKeysAreBoundByTheWindowsPropertyNamesBeforeTheWindowOpens)
{
    KRN::Test::writeFile(options, "<root><rendering><verticalSync value=\"false\"/><fullscreen value=\"false\"/>"
                                  "<windowSize value=\"1280 720\"/></rendering></root>");
    // Stays false if the window's step comes before the binding step, and also if it never comes,
    // so the one check below covers both.
    bool windowOpenedAfterBinding = false;
    bool bound = false;
    Korrin::setStepObserver([&](const char* step) {
        if (std::string(step) == "bind window configuration")
            bound = true;
        if (std::string(step) == "RenderContext::init")
            windowOpenedAfterBinding = bound;
    });
    start();
    EXPECT_TRUE(windowOpenedAfterBinding);

    const std::string log = KRN::Test::readFile(logger.path());
    struct Case {
        const char* key;
        const char* value;
    };
    for (const Case& c : {Case{"windowSize", "1280 720"}, Case{"fullscreen", "false"}, Case{"verticalSync", "false"}}) {
        // The store's group and the property's class have different names: key "windowSize" of
        // group "rendering" belongs to property "RenderContext.windowSize".
        const std::string property = std::string("RenderContext.") + c.key;
        ConfigurationManager::Entry* entry = config()->getEntry(c.key, "rendering");
        ASSERT_NE(entry, nullptr) << c.key;
        if (PropertyBase* registered = Singleton<PropertyManager>::instance()->get(property.c_str())) {
            ASSERT_NE(entry->binding(), nullptr) << c.key;
            EXPECT_EQ(entry->binding()->property, registered) << c.key;
            EXPECT_EQ(entry->binding()->object, Singleton<RenderContext>::instance()) << c.key;
            EXPECT_TRUE(entry->persistent()) << c.key;
        } else {
            EXPECT_EQ(entry->binding(), nullptr) << c.key;
            EXPECT_NE(log.find("cannot bind key '" + std::string(c.key) + "' of group 'rendering' to property '" +
                               property + "': no such property"),
                      std::string::npos)
                << log;
        }
        // Checked in both branches: an entry without a binding still has to hold the text from the
        // file.
        EXPECT_EQ(config()->getValue<std::string>(entry), c.value) << c.key;
    }
}
