// The editor's Levels pop-up over the game flow: the level and package lists,
// the "New Level" and "New Scene" dialogs, saving into a new package and
// publishing to the store.
#include "gameflow/FlowFixture.h"

#include "Korrin/Korrin.h"
#include "common/FakeStore.h"
#include "common/FrameDriver.h"
#include "common/TestSupport.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/geometry/Path.h"
#include "core/ConfigurationManager.h"
#include "core/NodeManager.h"
#include "core/NodeUtils.h"
#include "core/PropertyManager.h"
#include "core/PropertyText.h"
#include "core/PropertyTypes.h"
#include "core/GameClock.h"
#include "networking/SteamClient.h"
#include "platform/os/File.h"
#include "platform/os/System.h"
#include "platform/window/RenderContext.h"
#include "ui/korred/modes/ObjectSelection.h"
#include "ui/korred/root/GUIManager.h"
#include "ui/korred/root/ToolbarHandler.h"
#include "ui/korred/root/WidgetManager.h"
#include "widgets/Controls/Button.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/ListBox.h"
#include "widgets/Controls/MenuItem.h"
#include "widgets/Controls/RadioButtonController.h"
#include "widgets/Controls/TextBox.h"
#include "widgets/Controls/WindowControl.h"

#include <gmock/gmock.h>

#include <functional>

#include <sys/stat.h>

namespace KRN::Test {
namespace {

using Widgets::Controls::Layout::TableRow;

class EditorLevels : public FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RenderContext* window = the<RenderContext>();
        window->setHeadless(true);
        window->setWindowSize(V2u(1280, 1024));
        gui = the<GUIManager>();
        gui->init();
        widgets = the<WidgetManager>();
    }
    void TearDown() override
    {
        gui->setActive(false);
        Singleton<GUIManager>::destroyInstance();
        // The loop's wall clock is the real one again, and the game's clock
        // starts from zero for the next case, as after the program's end.
        FrameDriver::stop();
        the<GameClock>()->reset();
        FlowTest::TearDown();
    }

    // The project's level template "plot" (of kind "Garden" unless its
    // descriptor says otherwise) and the level "home" to start in.
    void writeTemplateAndHome(const std::string& descriptor = R"(<root><kind value="Garden"/><envs value=""/></root>)")
    {
        write("levels/templates/plot.desc.xml", descriptor);
        write("levels/templates/plot.objects.xml", R"(<root><node name="plotMarker"/></root>)");
        writeLevel("home", "Level", R"(<node name="house"/>)");
        m_gameStates->loadGameStates();
        m_gameStates->loadLevel(FixedSymbolize("Level.home"));
    }

    // Ends, as it goes, the editor, the level and the physics' world in
    // that order: a body needs the world while its level is loaded.
    struct PhysicsWorld {
        GUIManager* gui;
        GameStateManager* gameStates;
        ~PhysicsWorld()
        {
            gui->setActive(false);
            gameStates->shutdown();
            Box2dManager::shutdown();
        }
    };
    // The level "home" of these nodes, loaded in the physics' world with
    // the editor on.
    PhysicsWorld loadPhysicsLevel(const char* nodes)
    {
        Box2dManager::init();
        writeLevel("home", "Level", nodes);
        m_gameStates->loadGameStates();
        m_gameStates->loadLevel(FixedSymbolize("Level.home"));
        gui->setActive(true);
        return PhysicsWorld{gui, m_gameStates};
    }
    // The named node's element in the saved level "home", or null.
    static const TiXmlElement* savedNode(const TiXmlDocument& saved, const char* name)
    {
        const TiXmlElement* node = saved.RootElement() ? saved.RootElement()->FirstChildElement("node") : nullptr;
        while (node && std::string(node->Attribute("name") ? node->Attribute("name") : "") != name)
            node = node->NextSiblingElement("node");
        return node;
    }

    std::vector<TableRow*> rows(Widgets::Controls::ListBox* list) const
    {
        std::vector<TableRow*> found;
        std::function<void(Widgets::Controls::Base*)> walk = [&](Widgets::Controls::Base* control) {
            for (Widgets::Controls::Base* child : control->GetChildren()) {
                if (auto* row = dynamic_cast<TableRow*>(child))
                    found.push_back(row);
                else
                    walk(child);
            }
        };
        walk(list);
        return found;
    }
    std::vector<std::string> labels(Widgets::Controls::ListBox* list) const
    {
        std::vector<std::string> texts;
        for (TableRow* row : rows(list))
            texts.emplace_back(row->GetText(0));
        return texts;
    }
    static std::string toolTip(TableRow* row)
    {
        auto* label = dynamic_cast<Widgets::Controls::Label*>(row->GetToolTip());
        return label ? std::string(label->GetText()) : std::string();
    }
    Widgets::Controls::Canvas* canvas() const { return widgets->canvas(); }
    // The dialogs of that name on the canvas, queued deletes done.
    int dialogs(const char* name) const
    {
        canvas()->ProcessDelayedDeletes();
        int n = 0;
        std::function<void(Widgets::Controls::Base*)> walk = [&](Widgets::Controls::Base* control) {
            for (Widgets::Controls::Base* child : control->GetChildren()) {
                if (dynamic_cast<Widgets::Controls::WindowControl*>(child) && child->GetName() == name)
                    ++n;
                walk(child);
            }
        };
        walk(canvas());
        return n;
    }
    Widgets::Controls::TextBox* nameBox() const
    {
        std::vector<Widgets::Controls::TextBox*> boxes;
        std::function<void(Widgets::Controls::Base*)> walk = [&](Widgets::Controls::Base* control) {
            for (Widgets::Controls::Base* child : control->GetChildren()) {
                if (auto* box = dynamic_cast<Widgets::Controls::TextBox*>(child))
                    boxes.push_back(box);
                walk(child);
            }
        };
        walk(canvas());
        return boxes.empty() ? nullptr : boxes.back();
    }
    Widgets::Controls::Button* button(const char* text) const
    {
        Widgets::Controls::Button* found = nullptr;
        std::function<void(Widgets::Controls::Base*)> walk = [&](Widgets::Controls::Base* control) {
            for (Widgets::Controls::Base* child : control->GetChildren()) {
                if (auto* b = dynamic_cast<Widgets::Controls::Button*>(child); b && b->GetText() == text)
                    found = b;
                walk(child);
            }
        };
        walk(canvas());
        return found;
    }
    // A frame of the game's loop: due tasks run at its end.
    static void endOfFrame() { FrameDriver::frame(); }
    // The error texts given since the mark, once each.
    std::vector<std::string> errors(size_t from) const
    {
        std::vector<std::string> texts;
        for (const GUIManager::Notification& n : gui->noticesSince(from))
            if (n.level == WarnLevel::Error)
                texts.push_back(n.text);
        return texts;
    }

    GUIManager* gui = nullptr;
    WidgetManager* widgets = nullptr;
};

} // namespace

// Level states named alike but for case appear once, the first registered,
// and the list ignores case; a picked level loads at the end of the frame,
// not inside the GUI's event, and the editor stays on.
TEST_F(EditorLevels, TheLevelListIgnoresCaseAndAPickedLevelLoadsAtTheFramesEnd)
{
    writeLevel("a", "Cave", R"(<node name="cave"/>)");
    writeLevel("b", "pond", R"(<node name="pond"/>)");
    writeLevel("A", "cave", R"(<node name="otherCave"/>)");
    writeLevel("x", "Meadow", R"(<node name="meadow"/>)");
    m_gameStates->loadGameStates();
    // The descriptors are read in byte order of their files: "A" before "a".
    EXPECT_THAT(m_gameStates->levelNames(), testing::ElementsAre(FixedSymbolize("cave.A"), FixedSymbolize("Cave.a"),
                                                                 FixedSymbolize("pond.b"), FixedSymbolize("Meadow.x")));
    m_gameStates->loadLevel(FixedSymbolize("Cave.a"));
    gui->setActive(true);
    EXPECT_THAT(labels(widgets->levelList()), testing::ElementsAre("cave.A", "Meadow.x", "pond.b"));

    TableRow* pond = rows(widgets->levelList())[2];
    pond->OnMouseClickLeft(0, 0, true);
    EXPECT_STREQ(m_gameStates->currentStateName().c_str(), "Cave.a") << "nothing loads inside the event";
    endOfFrame();
    EXPECT_STREQ(m_gameStates->currentStateName().c_str(), "pond.b");
    EXPECT_TRUE(gui->active());
    EXPECT_NE(NodeManager::getNode(Symbolize("pond")), nullptr);
    EXPECT_THAT(labels(widgets->levelList()), testing::ElementsAre("cave.A", "Meadow.x", "pond.b")) << "rebuilt";
}

// Shipped packages first, then subscribed ones, then the user's own, each
// pass in the registry's order; of the shipped ones only the game's own, not
// the test levels' package.
TEST_F(EditorLevels, ThePackageListRunsFromShippedToSubscribedToOwnPackages)
{
    PackageManager* packages = the<PackageManager>();
    packages->clear();
    auto add = [&](const char* name, const char* friendly, bool editable, uint64_t workshopId, bool core = false) {
        Package p;
        p.name = FixedSymbolize(name);
        p.friendlyName = FixedSymbolize(friendly);
        p.username = FixedSymbolize(editable || workshopId ? "tester" : "");
        p.dataFolder = FixedSymbolize((m_root + "/data/Tarnvale/").c_str());
        p.editable = editable;
        p.workshopId = workshopId;
        p.core = core;
        packages->addPackage(p);
    };
    add("aMine", "Mine", true, 0);
    add("bSubscribed", "Subscribed", false, 42);
    add("master", "Tarnvale", false, 0);
    add("yards", "Tarnvale yards", false, 0, true);
    widgets->refreshPackageList();
    std::vector<std::pair<std::string, std::string>> shown;
    for (TableRow* row : rows(widgets->packageList()))
        shown.emplace_back(std::string(row->GetText(0)) + " " + row->GetName(), toolTip(row));
    EXPECT_THAT(shown, testing::ElementsAre(std::pair<std::string, std::string>("Tarnvale master", "Built-in package"),
                                            std::pair<std::string, std::string>("Subscribed bSubscribed",
                                                                                "Package by tester"),
                                            std::pair<std::string, std::string>("Mine aMine", "Package by tester")));
}

// "New Level" with a name: Return in the name box and "Ok" alike copy the
// template's files into the package and load "<kind>.<name>" at the end of
// the frame. A descriptor without a kind, or one that does not load, names
// the state by the template; no level of that name is known, so none loads.
TEST_F(EditorLevels, ANewLevelFromTheTemplateLoadsUnderItsDescriptorsKind)
{
    struct Case {
        const char* descriptor;
        bool byReturn;
        const char* state;
        bool loads;
    };
    const Case cases[] = {
        {R"(<root><kind value="Garden"/><envs value=""/></root>)", true, "Garden.mylevel", true},
        {R"(<root><kind value="Garden"/><envs value=""/></root>)", false, "Garden.mylevel", true},
        {R"(<root><envs value=""/></root>)", false, "plot.mylevel", false},
        {R"(<root><kind value="Garden"/>)", true, "plot.mylevel", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.descriptor) + (c.byReturn ? " by Return" : " by Ok"));
        File::remove(path("levels/mylevel.desc.xml").c_str());
        File::remove(path("levels/mylevel.objects.xml").c_str());
        m_package->levels.clear();
        writeTemplateAndHome(c.descriptor);
        gui->setActive(true);
        widgets->onToolbarButtonToggled("NewLevel", true);
        ASSERT_EQ(dialogs("New Level"), 1);
        auto* kinds = dynamic_cast<Widgets::Controls::RadioButtonController*>(
            canvas()->FindChildByName("levelKindSelector", true));
        ASSERT_NE(kinds, nullptr);
        EXPECT_EQ(kinds->GetSelectedName(), "plot");
        Widgets::Controls::TextBox* name = nameBox();
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->GetText(), "Levelname");
        name->SetText("mylevel");
        if (c.byReturn)
            name->onReturnPressed.Call(name);
        else
            button("Ok")->onPress.Call(button("Ok"));
        EXPECT_EQ(dialogs("New Level"), 0);
        EXPECT_EQ(NodeManager::getNode(Symbolize("plotMarker")), nullptr) << "nothing loads inside the event";
        EXPECT_EQ(read("levels/mylevel.objects.xml"), R"(<root><node name="plotMarker"/></root>)");
        EXPECT_THAT(m_package->levels, testing::Contains(FixedSymbolize("mylevel")));
        endOfFrame();
        if (c.loads) {
            EXPECT_STREQ(m_gameStates->currentStateName().c_str(), c.state);
            EXPECT_NE(NodeManager::getNode(Symbolize("plotMarker")), nullptr);
            EXPECT_TRUE(gui->active());
        } else {
            EXPECT_NE(log().find(std::string("There is no level ") + c.state + " to load"), std::string::npos);
        }
        gui->setActive(false);
    }
}

// An empty, non-plain or taken name is one Error notice each: nothing is
// copied and nothing loads. Two presses open two dialogs; a confirmation
// closes the first.
TEST_F(EditorLevels, ARefusedOrTakenNameCreatesNothingAndEachPressOpensADialog)
{
    writeTemplateAndHome();
    const std::string homeObjects = read("levels/home.objects.xml");
    gui->setActive(true);
    for (const char* name : {"", "../x", "home"}) {
        SCOPED_TRACE(name);
        const size_t mark = gui->noticeMark();
        widgets->onToolbarButtonToggled("NewLevel", false);
        nameBox()->SetText(name);
        button("Ok")->onPress.Call(button("Ok"));
        EXPECT_THAT(errors(mark), testing::ElementsAre(std::string("cannot create level ") + name));
        EXPECT_EQ(dialogs("New Level"), 0);
        endOfFrame();
        EXPECT_STREQ(m_gameStates->currentStateName().c_str(), "Level.home");
    }
    EXPECT_EQ(read("levels/home.objects.xml"), homeObjects) << "not copied over";
    EXPECT_FALSE(File::exists(path("x.objects.xml").c_str()));
    EXPECT_FALSE(File::exists(path("levels/.objects.xml").c_str()));
    EXPECT_THAT(m_package->levels, testing::ElementsAre(FixedSymbolize("home")));

    widgets->onToolbarButtonToggled("NewLevel", true);
    widgets->onToolbarButtonToggled("NewLevel", false);
    EXPECT_EQ(dialogs("New Level"), 2);
    Widgets::Controls::TextBox* second = nameBox();
    second->SetText("late");
    second->onReturnPressed.Call(second);
    EXPECT_EQ(dialogs("New Level"), 1);
    endOfFrame();
    EXPECT_STREQ(m_gameStates->currentStateName().c_str(), "Garden.late");
}

// Saving in a shipped package without a save user asks for a package name;
// "mine" makes a user package of it, active without a reload, with the
// level's files and the editor's start level. A copy that fails is an Error
// and leaves the shipped package active.
TEST_F(EditorLevels, SavingInAShippedPackageAsksForANewPackageAndSavesThere)
{
    writeTemplateAndHome();
    makeShipped();
    gui->setActive(true);
    ASSERT_NE(widgets->packagesButton(), nullptr);
    EXPECT_TRUE(widgets->packagesButton()->Hidden()) << "no package of the player's own yet";
    widgets->clearNewPackageNameRequests();
    widgets->onToolbarButtonPressed("Save");
    EXPECT_EQ(widgets->pendingNewPackageNameRequests(), 1);
    ASSERT_EQ(dialogs("New Scene"), 1);
    Widgets::Controls::TextBox* name = nameBox();
    EXPECT_EQ(name->GetText(), "new scene name");

    // A file where the user's packages go: no copy can be made.
    const std::string userPackages = userPath("packages");
    removeTree(userPackages);
    writeFile(userPackages, "in the way");
    const size_t mark = gui->noticeMark();
    name->SetText("mine");
    button("Save")->onPress.Call(button("Save"));
    EXPECT_EQ(dialogs("New Scene"), 0);
    EXPECT_THAT(errors(mark), testing::ElementsAre("cannot create package mine"));
    EXPECT_EQ(the<PackageManager>()->activePackage(), m_package);
    File::remove(userPackages.c_str());

    // The name box has the focus: what the user types replaces the proposal.
    widgets->onToolbarButtonPressed("Save");
    ASSERT_TRUE(nameBox()->HasFocus());
    for (wchar_t c : std::wstring(L"mine"))
        canvas()->InputCharacter(c);
    EXPECT_EQ(nameBox()->GetText(), "mine");
    nameBox()->onReturnPressed.Call(nameBox());
    Package* mine = the<PackageManager>()->activePackage();
    ASSERT_NE(mine, m_package);
    EXPECT_TRUE(mine->editable);
    EXPECT_EQ(std::string(mine->friendlyName.c_str()), "mine");
    EXPECT_STREQ(m_gameStates->currentStateName().c_str(), "Level.home") << "not reloaded";
    EXPECT_TRUE(File::exists((std::string(mine->dataFolder.c_str()) + "levels/home.objects.xml").c_str()));
    ConfigurationManager* config = the<ConfigurationManager>();
    EXPECT_EQ(config->getValue<std::string>(config->getEntry("customStartKind", "editor")), "Level");
    EXPECT_EQ(config->getValue<std::string>(config->getEntry("customStartLevel", "editor")), "home");
    // The player's package can be switched back to from now on.
    EXPECT_FALSE(widgets->packagesButton()->Hidden());
    EXPECT_THAT(labels(widgets->packageList()), testing::Contains("mine"));
}

// A level file that cannot be replaced (a read-only folder, a full disk):
// "Save" and Ctrl+S each give one Error naming it, the file keeps what it
// held, and the save reports failure.
TEST_F(EditorLevels, AFailedSaveIsOneErrorNamingTheFileAndKeepsTheOldFile)
{
    writeTemplateAndHome();
    gui->setActive(true);
    const std::string level = path("levels/home.objects.xml");
    const std::string before = read("levels/home.objects.xml");
    ASSERT_FALSE(before.empty());
    // The atomic write's temporary file cannot be made: even a root user
    // cannot write this file.
    ASSERT_TRUE(File::createDir(File::atomicTempPath(level.c_str()).c_str()));
    chmod(path("levels").c_str(), 0555);

    size_t mark = gui->noticeMark();
    widgets->onToolbarButtonPressed("Save");
    std::vector<std::string> failed = errors(mark);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(gui->noticeMark(), mark + 1) << "given once";
    EXPECT_NE(failed[0].find("home.objects.xml"), std::string::npos) << failed[0];
    EXPECT_EQ(read("levels/home.objects.xml"), before);

    mark = gui->noticeMark();
    EXPECT_FALSE(m_gameStates->saveCurrentLevel());
    EXPECT_EQ(errors(mark), failed) << "the same error again";
    EXPECT_EQ(gui->noticeMark(), mark + 1) << "given once";

    chmod(path("levels").c_str(), 0755);
    removeTree(File::atomicTempPath(level.c_str()));
    mark = gui->noticeMark();
    EXPECT_TRUE(m_gameStates->saveCurrentLevel());
    EXPECT_TRUE(errors(mark).empty());
}

// Texts the Inspector's rows refuse leave the saved level with the values
// still in force: the position taken before the letters typed after it, no
// zero scale on the slab's body, no number beyond the world in its path.
TEST_F(EditorLevels, ASaveAfterRefusedInputWritesTheValuesStillInForce)
{
    const PhysicsWorld world = loadPhysicsLevel(R"(<node name="slab" position="1 2" rotation="0.5">
        <Path points="-2 -1, 2 -1, 2 1, -2 1"/><Box2dBody bodyType="static"/><Box2dFixture/></node>)");
    Node* slab = NodeManager::getNode(Symbolize("slab"));
    ASSERT_NE(slab, nullptr);
    ASSERT_TRUE(slab->isPhysical());
    Component* path = slab->getComponent<Path>();
    ASSERT_NE(path, nullptr);
    PropertyManager* properties = the<PropertyManager>();
    auto edit = [&](const char* name, const char* text) {
        NodeUtils::setPropertyDef(properties->get("Node", name), slab, properties->get("Node::Def", name),
                                  slab->savedDef(), text);
    };
    edit("position", "3 4");
    edit("position", "abc xyz");
    edit("scale", "0 0");
    edit("scale", "");
    edit("rotation", "nan");
    NodeUtils::setPropertyDef(path->getProperty("points"), path, properties->get("Path::Def.points"), path->def(),
                              "0 0, 1e30 0, 1 1");
    ASSERT_TRUE(m_gameStates->saveCurrentLevel());

    TiXmlDocument saved;
    saved.Parse(read("levels/home.objects.xml").c_str());
    const TiXmlElement* node = savedNode(saved, "slab");
    ASSERT_NE(node, nullptr) << read("levels/home.objects.xml");
    EXPECT_STREQ(node->Attribute("position"), "3.0 4.0");
    EXPECT_EQ(node->Attribute("scale"), nullptr) << "the scale in force is the default one";
    ASSERT_NE(node->Attribute("rotation"), nullptr);
    EXPECT_FLOAT_EQ(std::stof(node->Attribute("rotation")), 0.5f);
    const TiXmlElement* points = node->FirstChildElement("Path");
    ASSERT_NE(points, nullptr);
    EXPECT_STREQ(points->Attribute("points"), "-2.0 -1.0, 2.0 -1.0, 2.0 1.0, -2.0 1.0");
}

// Values typed into the Inspector's rows come back from a save and a load
// as they were typed: the file holds every float in the digits it needs to
// read back the same (a rotation in radians), whatever digits the row shows.
TEST_F(EditorLevels, TypedValuesComeBackFromASaveAndALoadAsTyped)
{
    struct Case {
        const char* property;
        const char* text;
        const char* shown;
    };
    const Case cases[] = {{"rotation", "30", "30.0"},
                          {"rotation", "33.3", "33.3"},
                          {"position", "0.1 -0.1", "0.1 -0.1"},
                          {"position", "12.3456789 0.0001234", "12.346 0.0"}};
    PropertyManager* properties = the<PropertyManager>();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + c.text);
        const PhysicsWorld world = loadPhysicsLevel(R"(<node name="crate" position="1 2">
            <Path points="-1 -1, 1 -1, 1 1, -1 1"/><Box2dBody bodyType="static"/><Box2dFixture/></node>)");
        Node* crate = NodeManager::getNode(Symbolize("crate"));
        ASSERT_NE(crate, nullptr);
        PropertyBase* live = properties->get("Node", c.property);
        ASSERT_EQ(NodeUtils::setPropertyDef(live, crate, properties->get("Node::Def", c.property), crate->savedDef(),
                                            c.text),
                  "");
        const float rotation = crate->rotation();
        const V2f position = crate->position();
        ASSERT_TRUE(m_gameStates->saveCurrentLevel());

        m_gameStates->loadLevel(FixedSymbolize("Level.home"));
        crate = NodeManager::getNode(Symbolize("crate"));
        ASSERT_NE(crate, nullptr);
        EXPECT_EQ(crate->rotation(), rotation);
        EXPECT_EQ(crate->position(), position);
        EXPECT_EQ(crate->savedDef()->rotation, rotation);
        EXPECT_EQ(live->toString(crate), c.shown) << read("levels/home.objects.xml");
    }
}

// A group keeps its name ("group", then "group_001") through a save and a
// load, and its nodes stay in it.
TEST_F(EditorLevels, AGroupKeepsItsNameThroughASaveAndALoad)
{
    const PhysicsWorld world = loadPhysicsLevel(R"(<node name="a" position="0 0"/><node name="b" position="2 0"/>
        <node name="c" position="10 0"/><node name="d" position="12 0"/>)");
    ObjectSelection& s = gui->objectSelection();
    for (const char* pair : {"ab", "cd"}) {
        s.clear();
        s.addObject(NodeManager::getNode(Symbolize(std::string(1, pair[0]).c_str())));
        s.addObject(NodeManager::getNode(Symbolize(std::string(1, pair[1]).c_str())));
        s.mergeSelection();
    }
    ASSERT_TRUE(m_gameStates->saveCurrentLevel());
    m_gameStates->loadLevel(FixedSymbolize("Level.home"));
    for (const char* path : {"group.a", "group.b", "group_001.c", "group_001.d"})
        EXPECT_NE(NodeManager::getNode(Symbolize(path)), nullptr) << path << "\n" << read("levels/home.objects.xml");
}

// A level loaded with a scale that leaves a body without shape (zero, or
// under the least the physics keeps a shape at) is saved with the nearest
// sound scale, told in a warning naming the node, while the node keeps its
// own. A sound scale too small for the saved digits is written with the
// digits it needs; a node without a body keeps its zero scale.
TEST_F(EditorLevels, ASaveWritesNoScaleThatLeavesABodyWithoutShape)
{
    const PhysicsWorld world = loadPhysicsLevel(R"(
        <node name="flat" scale="0 0"><Path points="-2 -1, 2 -1, 2 1, -2 1"/>
            <Box2dBody bodyType="static"/><Box2dFixture/></node>
        <node name="thin" scale="1 1e-6"><Path points="-2 -1, 2 -1, 2 1, -2 1"/>
            <Box2dBody bodyType="static"/><Box2dFixture/></node>
        <node name="wide" scale="0.0003 1"><Path points="-20 -1, 20 -1, 20 1, -20 1"/>
            <Box2dBody bodyType="static"/><Box2dFixture/></node>
        <node name="plain" scale="0 0"><Path points="-2 -1, 2 -1, 2 1, -2 1"/></node>)");
    Node* flat = NodeManager::getNode(Symbolize("flat"));
    Node* thin = NodeManager::getNode(Symbolize("thin"));
    Node* wide = NodeManager::getNode(Symbolize("wide"));
    ASSERT_TRUE(flat && thin && wide);
    const size_t mark = gui->noticeMark();
    ASSERT_TRUE(m_gameStates->saveCurrentLevel());

    TiXmlDocument saved;
    saved.Parse(read("levels/home.objects.xml").c_str());
    auto scaleOf = [&](const char* name) {
        const TiXmlElement* node = savedNode(saved, name);
        V2f scale(-1.0f, -1.0f);
        if (node && node->Attribute("scale"))
            StringUtils::toType(&scale, PropertyType::V2f, node->Attribute("scale"));
        return scale;
    };
    // Sound as written, and no further from the least than the saved digits.
    for (Node* node : {flat, thin}) {
        SCOPED_TRACE(node->name().c_str());
        const V2f written = scaleOf(node->name().c_str());
        const V2f least = Box2dFixture::leastNodeScale(node);
        EXPECT_EQ(Box2dFixture::soundNodeScale(node, written, V2f(1.0f, 1.0f)), written) << written.x << " " << written.y;
        EXPECT_LE(written.y, least.y + 0.0005f);
        if (node == thin)
            EXPECT_EQ(written.x, 1.0f);
        else
            EXPECT_LE(written.x, least.x + 0.0005f);
    }
    EXPECT_FLOAT_EQ(scaleOf("wide").x, 0.0003f);
    EXPECT_EQ(scaleOf("plain"), V2f(0.0f, 0.0f));
    EXPECT_EQ(flat->scale(), V2f(0.0f, 0.0f)) << "the node keeps its own";
    EXPECT_EQ(flat->savedDef()->scale, V2f(0.0f, 0.0f));

    std::vector<std::string> told;
    for (const GUIManager::Notification& n : gui->noticesSince(mark))
        if (n.level == WarnLevel::Warning)
            told.push_back(n.text);
    ASSERT_EQ(told.size(), 2u) << testing::PrintToString(told);
    EXPECT_EQ(told[0].rfind("flat: the scale 0 0 leaves its body no shape; saved as ", 0), 0u) << told[0];
    EXPECT_EQ(told[1].rfind("thin: the scale 1 1e-06 leaves its body no shape; saved as ", 0), 0u) << told[1];
}

// While the "New Scene" dialog is open, a pop-up asked for (its toolbar
// button's accelerator) stays under the dimmed ground: a click there reaches
// the modal layer, not the pop-up, and the dialog keeps the name box.
TEST_F(EditorLevels, APopUpAskedForUnderAModalDialogTakesNoInput)
{
    writeTemplateAndHome();
    makeShipped();
    gui->setActive(true);
    widgets->onToolbarButtonPressed("Save");
    ASSERT_EQ(dialogs("New Scene"), 1);
    Widgets::Controls::TextBox* name = nameBox();
    ASSERT_TRUE(name->HasFocus());

    for (const char* popUpName : {"Levels", "Settings", "Templates"}) {
        SCOPED_TRACE(popUpName);
        widgets->onToolbarButtonToggled(popUpName, true);
        // Laid out as the next frame's drawing would: without a GL context
        // the editor's update neither draws nor lays out its canvas.
        canvas()->DoThink();
        Widgets::Controls::Base* popUp = widgets->popUp(popUpName);
        ASSERT_NE(popUp, nullptr);
        // It opens, as the toolkit shows it, but under the dialog.
        ASSERT_FALSE(popUp->Hidden());
        const Widgets::Point middle = popUp->LocalPosToCanvas(Widgets::Point(popUp->Width() / 2, popUp->Height() / 2));
        bool inside = false;
        for (Widgets::Controls::Base* c = canvas()->GetControlAt(middle.x, middle.y); c; c = c->GetParent())
            inside = inside || c == popUp;
        EXPECT_FALSE(inside) << "the pop-up takes input over the modal dialog";
        EXPECT_TRUE(name->HasFocus());
        widgets->onToolbarButtonToggled(popUpName, false);
    }
}

// "New Level" is offered only in the user's own packages, decided anew at
// every activation of the editor.
TEST_F(EditorLevels, NewLevelIsHiddenInAShippedPackageAtEveryActivation)
{
    writeTemplateAndHome();
    Widgets::Controls::MenuItem* newLevel = widgets->newLevelButton();
    ASSERT_NE(newLevel, nullptr);
    for (bool shipped : {true, false, true}) {
        m_package->editable = !shipped;
        gui->setActive(true);
        EXPECT_EQ(newLevel->Hidden(), shipped);
        gui->setActive(false);
    }
}

// The dialog offers the project's templates, not the active package's.
TEST_F(EditorLevels, TheTemplatesOfferedAreTheProjectsWhicheverPackageIsActive)
{
    writeTemplateAndHome();
    const std::string other = m_root + "/other/";
    writeFile(other + "levels/templates/elsewhere.desc.xml", R"(<root><kind value="Garden"/><envs value=""/></root>)");
    Package p;
    p.name = FixedSymbolize("other");
    p.dataFolder = FixedSymbolize(other.c_str());
    p.editable = true;
    PackageManager* packages = the<PackageManager>();
    packages->activate(packages->addPackage(p), false);
    ASSERT_EQ(std::string(packages->currentDataFolder().c_str()), other);
    widgets->showNewLevelDialog();
    auto* kinds = dynamic_cast<Widgets::Controls::RadioButtonController*>(
        canvas()->FindChildByName("levelKindSelector", true));
    ASSERT_NE(kinds, nullptr);
    std::vector<std::string> options;
    for (Widgets::Controls::Base* child : kinds->GetChildren())
        options.emplace_back(child->GetName());
    EXPECT_THAT(options, testing::ElementsAre("plot"));
}

namespace {

// The store running, with its publisher answering as the test says.
class EditorWorkshop : public EditorLevels {
protected:
    void SetUp() override
    {
        store = FakeStore::install();
        Singleton<SteamClient>::destroyInstance();
        the<SteamClient>()->init();
        EditorLevels::SetUp();
    }
    void TearDown() override
    {
        EditorLevels::TearDown();
        the<SteamClient>()->shutdown();
        Singleton<SteamClient>::destroyInstance();
        FakeStore::uninstall();
    }
    std::vector<std::string> notes(size_t from) const
    {
        std::vector<std::string> texts;
        for (const GUIManager::Notification& n : gui->noticesSince(from))
            texts.push_back(n.text);
        return texts;
    }
    FakeStore* store = nullptr;
};

} // namespace

// "Publish" hides and disables itself with the note "Uploading to Steam
// Workshop" until "SteamPublished" brings it back with "Upload complete";
// "Browse" opens the workshop's page; "Exit editor" switches the editor off.
TEST_F(EditorWorkshop, PublishWaitsHiddenForTheStoresAnswerAndBrowseOpensTheWorkshop)
{
    writeTemplateAndHome();
    ASSERT_TRUE(the<SteamClient>()->initialised());
    gui->setActive(true);
    Widgets::Controls::MenuItem* publish = widgets->publishButton();
    ASSERT_NE(publish, nullptr);

    size_t mark = gui->noticeMark();
    widgets->onToolbarButtonPressed("Publish");
    EXPECT_TRUE(publish->Hidden());
    EXPECT_TRUE(publish->IsDisabled());
    EXPECT_THAT(notes(mark), testing::Contains("Uploading to Steam Workshop"));
    mark = gui->noticeMark();
    the<EventManager>()->getEvent(Symbolize("SteamPublished"))->emit(nullptr);
    EXPECT_FALSE(publish->Hidden());
    EXPECT_FALSE(publish->IsDisabled());
    EXPECT_THAT(notes(mark), testing::ElementsAre("Upload complete"));

    widgets->onToolbarButtonPressed("Browse");
    ASSERT_FALSE(store->pages.empty());
    EXPECT_NE(store->pages.back().find("/workshop/browse/?appid="), std::string::npos);

    widgets->onToolbarButtonPressed("Quit");
    EXPECT_FALSE(gui->active());
}

// A refused upload (the package's folder cannot be packed) leaves the
// button as it was: the store's own Error is the only notice.
TEST_F(EditorWorkshop, ARefusedUploadLeavesPublishAsItWas)
{
    writeTemplateAndHome();
    gui->setActive(true);
    m_package->dataFolder = FixedSymbolize((m_root + "/nowhere/").c_str());
    const size_t mark = gui->noticeMark();
    widgets->onToolbarButtonPressed("Publish");
    EXPECT_FALSE(widgets->publishButton()->Hidden());
    EXPECT_FALSE(widgets->publishButton()->IsDisabled());
    ASSERT_EQ(notes(mark).size(), 1u);
    EXPECT_EQ(errors(mark).size(), 1u);
    EXPECT_EQ(notes(mark).front().find("Uploading"), std::string::npos);
}

} // namespace KRN::Test
