// Keyframe animations and bundles: reading definition elements, bundle files
// and their composite names and index, saving and reading back, the request
// pass, and keyframe editing. No GL context is needed.
#include "graphics/Animation.h"
#include "graphics/AnimationManager.h"

#include "GraphicsTestSupport.h"
#include "components/animation/NodeAnimator.h"
#include "core/Enum.h"
#include "core/PropertyManager.h"
#include "core/SceneResourceSource.h"
#include "platform/os/File.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <map>
#include <string>
#include <vector>

using namespace KRN;

namespace {

using Keyframe = Animation::Keyframe;

// Stands for the scene loader: every scope's animation folder lies in a
// package folder and a resource folder of the test's own.
class FakeScenes : public SceneResourceSource {
public:
    explicit FakeScenes(std::string root) : root(std::move(root)) {}

    // The animation manager sees a folder path with a trailing slash and appends the file name to
    // it. package() and resources() below build the same paths, so a file a test writes through
    // them lies where the manager looks for it. If the layout changes here, it has to change in
    // both helpers too.
    std::string resourcePath(FixedSymbol scope, FixedSymbol kind, bool packageFolder) const override
    {
        EXPECT_STREQ(kind.c_str(), "animation");
        // Kept on both calls into this class, so that a test can compare the symbol the manager
        // passed with one interned later. The member is mutable because this method is const.
        lastKind = kind;
        return root + (packageFolder ? "/package/" : "/resources/") + scope.c_str() + "/animations/";
    }
    bool reloadResources(FixedSymbol kind) override
    {
        // Stored as text, not as a symbol, so the record stays readable after the fixed names have
        // been cleared.
        reloads.push_back(kind.c_str());
        lastKind = kind;
        return true;
    }

    // An empty file name gives the folder itself with its trailing slash, which the restart test
    // compares with animationFolder().
    std::string package(const char* scope, const std::string& file) const
    {
        return root + "/package/" + scope + "/animations/" + file;
    }
    std::string resources(const char* scope, const std::string& file) const
    {
        return root + "/resources/" + scope + "/animations/" + file;
    }

    std::string root;
    std::vector<std::string> reloads;
    mutable FixedSymbol lastKind;
};

// Six elements, so a loaded bundle makes seven names with its own. Between them they cover one
// node in two states, a node name with a point in it, an animator name and last state, a missing
// node name, and a "tail" without keyframes that loads but is dropped on saving.
const char* const BirdBundle = R"(<root>
	<animation state="fly" nodeName="wing" loopAt="0" frameRate="12">
		<keyframe rotation="0.5" />
		<keyframe index="6" rotation="-0.5" position="1 2" />
	</animation>
	<animation state="fly" nodeName="wing.tip">
		<keyframe position="0 3" />
	</animation>
	<animation state="fly" nodeName="eye" animatorName="blink" lastState="idle" type="Sprite">
		<keyframe frame="2" blendColor="1 0.5 0 1" texture="eyes" />
	</animation>
	<animation state="idle" nodeName="wing" type="Physics">
		<keyframe target="0.25" mtf="" />
	</animation>
	<animation state="idle" type="Property">
		<keyframe path=".:Sprite/alpha" value="0.5" event="blinked" />
	</animation>
	<animation state="glide" nodeName="tail" />
</root>
)";

// Gives a test its own manager and fake scene loader. The usual path is request(), which queues a
// definition, then processRequests(), which loads it, then find() to look at the result.
class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The start-up steps are called by hand here. The tests read kinds by their labels and
        // look the enum up by Animation::EnumId, so both have to run before the first definition
        // is read.
        Enum::preMain();
        Animation::preMain();
        scenes = std::make_unique<FakeScenes>(KRN::Test::makeTempDir("animations"));
        manager = Singleton<AnimationManager>::instance();
        manager->init();
        // The manager gets a plain pointer; the fixture goes on owning the fake.
        manager->setSceneSource(scenes.get());
    }

    void TearDown() override
    {
        // The source is detached while the fake is still alive. The unique_ptr frees it only after
        // this method, when the fixture itself is destroyed.
        manager->setSceneSource(nullptr);
        Singleton<AnimationManager>::destroyInstance();
    }

    // The caller owns the definition. The XML element is gone once this returns, yet the tests go
    // on reading the definition, so it must hold nothing that points into the element.
    Animation::Def* defOf(const char* xml) const
    {
        KRN::Test::XmlElement element(xml);
        return manager->createDefFromXml(element.get());
    }

    // What the scene loader does with an "animation" element of a resource file.
    void request(const char* scope, const char* xml)
    {
        KRN::Test::XmlElement element(xml);
        Animation::Def* def = manager->createDefFromXml(element.get());
        // The element needs a "name" attribute: TinyXML returns null for a missing one, and that
        // would go straight into FixedSymbolize().
        const char* name = element.get()->Attribute("name");
        manager->requestResource(FixedSymbolize(name), def);
        // Set after the request was queued and on the same object. The pass must therefore read
        // the scope from this definition, and later than this line, to find the right folder.
        def->scope = FixedSymbolize(scope);
    }

    // Uses getIfLoaded() because get() answers with "defaultAnimation" for an unknown name once
    // that is loaded, which would hide a missing animation.
    Animation* find(const char* name) const { return manager->getIfLoaded(FixedSymbolize(name)); }

    std::vector<std::string> loadedNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : manager->resources())
            names.push_back(entry.first.c_str());
        // Sorted so that the comparisons do not depend on the order in which the manager keeps its
        // resources.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::unique_ptr<FakeScenes> scenes;
    // Borrowed from the singleton; valid from SetUp() until TearDown() destroys the instance.
    AnimationManager* manager = nullptr;
};

TEST_F(AnimationTest, DefinitionsStartFromTheDefaults)
{
    std::unique_ptr<Animation::Def> def(defOf("<animation name=\"a\" />"));
    EXPECT_EQ(def->type, Animation::Transformation);
    EXPECT_EQ(def->loopAt, -1);
    EXPECT_EQ(def->frameRate, 30.0f);
    // The default is the word "any", not an empty name, and it shows up as such in the composite
    // names of bundle animations.
    EXPECT_STREQ(def->lastState.c_str(), "any");
    EXPECT_TRUE(def->state.empty());
    EXPECT_TRUE(def->bundle.empty());
    EXPECT_TRUE(def->keyframes.empty());
    EXPECT_TRUE(def->scope.empty());
    // No element gives no definition, rather than one filled with the defaults.
    EXPECT_EQ(manager->createDefFromXml(nullptr), nullptr);

    // Sets the attributes to values that differ from the defaults, so one that was not read cannot
    // pass by luck. 12.5 has an exact float form, which allows the plain comparison.
    std::unique_ptr<Animation::Def> full(defOf(
        "<animation frameRate=\"12.5\" loopAt=\"2\" type=\"Physics\" state=\"fly\" lastState=\"idle\" "
        "nodeName=\"wing\" animatorName=\"flapper\" bundle=\"bird\" childTransformationOffset=\"3 4\" />"));
    EXPECT_EQ(full->frameRate, 12.5f);
    EXPECT_EQ(full->loopAt, 2);
    EXPECT_EQ(full->type, Animation::Physics);
    EXPECT_STREQ(full->state.c_str(), "fly");
    EXPECT_STREQ(full->lastState.c_str(), "idle");
    EXPECT_STREQ(full->nodeName.c_str(), "wing");
    EXPECT_STREQ(full->animatorName.c_str(), "flapper");
    EXPECT_STREQ(full->bundle.c_str(), "bird");
    EXPECT_EQ(full->childTransformationOffset, V2f(3.0f, 4.0f));
}

TEST_F(AnimationTest, KeyframesReadTheAttributesOfTheirKind)
{
    struct Case {
        const char* xml;
        Keyframe expected;
    };
    // Builds the expected keyframe from the defaults of its kind and changes just what the element
    // should set. As the whole keyframe is compared later, an attribute that leaks in from another
    // kind fails the case as well.
    auto with = [](Animation::Type type, auto change) {
        Keyframe k = Animation::defaultKeyframeOf(type);
        change(k);
        return k;
    };
    const Case cases[] = {
        {"<a><k index=\"4\" position=\"1 2\" scale=\"2 3\" shear=\"0.5 0\" rotation=\"1.5\" target=\"9\" /></a>",
         with(Animation::Transformation,
              [](Keyframe& k) {
                  // The element's target="9" has no line here: it belongs to another kind and must
                  // leave the default alone.
                  k.index = 4;
                  k.position = {1, 2};
                  k.scale = {2, 3};
                  k.shear = {0.5f, 0};
                  k.rotation = 1.5f;
              })},
        // Empty factors read 0, not the default 1; position belongs to another kind.
        {"<a type=\"Physics\"><k target=\"0.25\" mtf=\"\" mvf=\"2\" af=\"\" position=\"5 5\" /></a>",
         with(Animation::Physics,
              [](Keyframe& k) {
                  k.target = 0.25f;
                  k.maxTorqueFactor = 0;
                  k.maxVelocityFactor = 2;
                  k.accelerationFactor = 0;
              })},
        {"<a type=\"Any\"><k mtf=\"3\" /></a>", with(Animation::Physics, [](Keyframe& k) { k.maxTorqueFactor = 3; })},
        {"<a type=\"Sprite\"><k texture=\"eyes\" frame=\"\" visible=\"false\" useKeyColor=\"true\" "
         "blendColor=\"1 0.5 0 1\" event=\"e\" /></a>",
         with(Animation::Sprite,
              [](Keyframe& k) {
                  k.texture = FixedSymbolize("eyes");
                  // An empty frame reads 0, which is not the same as leaving it out: the default
                  // of a sprite keyframe is -1.
                  k.frame = 0;
                  k.visible = false;
                  // The attribute is called useKeyColor in the XML but fills useBlendColor.
                  k.useBlendColor = true;
                  // 0.5 * 255 is 127.5 and rounds up to 128.
                  k.blendColorBytes = {255, 128, 0, 255};
              })},
        {"<a type=\"Property\"><k path=\"/alpha\" value=\"0.5\" event=\"done\" /></a>",
         with(Animation::Property,
              [](Keyframe& k) {
                  k.propertyPath = FixedSymbolize("/alpha");
                  k.propertyValue = FixedSymbolize("0.5");
                  k.event = Symbolize("done");
              })},
        // A label the enum lacks reads as Transformation.
        {"<a type=\"transformation\"><k rotation=\"2\" /></a>",
         with(Animation::Transformation, [](Keyframe& k) { k.rotation = 2; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        std::unique_ptr<Animation::Def> def(defOf(c.xml));
        // An assertion that ends the test, because the next line reads the first keyframe and
        // would be out of range on an empty list.
        ASSERT_EQ(def->keyframes.size(), 1u);
        EXPECT_TRUE(def->keyframes[0] == c.expected);
    }
    // The attribute order does not matter for the kind.
    std::unique_ptr<Animation::Def> late(defOf("<a><k target=\"3\" /><k /></a>"));
    // Neither element sets anything a Transformation keyframe reads, yet both count: a child
    // element makes a keyframe even if it has no attributes.
    EXPECT_EQ(late->keyframes.size(), 2u);
}

TEST_F(AnimationTest, BlendColoursRoundHalfAwayFromZeroIntoBytes)
{
    Keyframe k;
    k.setBlendColor(V4f(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(k.blendColorBytes, (std::array<uint8_t, 4>{255, 128, 0, 255}));
    // Reading divides the bytes by 255, so the colour does not come back exactly: 0.5 was stored
    // as 128 and returns as about 0.502.
    EXPECT_EQ(k.blendColor(), V4f(1.0f, 128.0f / 255.0f, 0.0f, 1.0f));
    k.setBlendColor(V4f(2.0f, -1.0f, 0.002f, 0.998f)); // out of range stops at the ends
    // 2.0 and -1.0 stop at 255 and 0. Of the values in range, 0.002 * 255 is 0.51 and rounds to 1,
    // while 0.998 * 255 is 254.49 and rounds to 254.
    EXPECT_EQ(k.blendColorBytes, (std::array<uint8_t, 4>{255, 0, 1, 254}));
}

TEST_F(AnimationTest, BundleSubAnimationsGetCompositeNamesAndAnIndex)
{
    KRN::Test::writeFile(scenes->resources("project", "bird.xml"), BirdBundle);
    request("project", "<animation name=\"birdAnimations\" bundle=\"bird\" />");
    manager->processRequests();

    Animation* bundle = find("birdAnimations");
    ASSERT_NE(bundle, nullptr);
    EXPECT_FALSE(bundle->persistent());
    // A composite name joins bundle, node name, animator name, last state, state and kind with
    // points. An empty node or animator name drops out together with its point, as in
    // "bird.any.idle.Property"; "bird.eye.blink.idle.fly.Sprite" has all six parts.
    EXPECT_EQ(loadedNames(), (std::vector<std::string>{
                                 "bird.any.idle.Property",
                                 "bird.eye.blink.idle.fly.Sprite",
                                 "bird.tail.any.glide.Transformation",
                                 "bird.wing.any.fly.Transformation",
                                 "bird.wing.any.idle.Physics",
                                 "bird.wing.tip.any.fly.Transformation",
                                 "birdAnimations",
                             }));
    Animation* wing = find("bird.wing.any.fly.Transformation");
    ASSERT_NE(wing, nullptr);
    // No request names a sub-animation, and it is marked persistent, unlike its bundle. Its life
    // still follows the bundle's, as the passes at the end of this test show.
    EXPECT_TRUE(wing->persistent());
    EXPECT_EQ(wing->frameRate(), 12.0f);
    EXPECT_EQ(wing->loopAt(), 0);
    ASSERT_EQ(wing->keyframeCount(), 2u);
    EXPECT_EQ(wing->keyframes()[1].rotation, -0.5f);

    // The index: state, node name, then four lists by kind.
    const Animation::BundleIndex& index = bundle->index();
    const FixedSymbol fly = FixedSymbolize("fly"), idle = FixedSymbolize("idle");
    // These assertions end the test before at() could throw on a missing state or node.
    ASSERT_EQ(index.count(fly), 1u);
    ASSERT_EQ(index.at(fly).count(FixedSymbolize("wing")), 1u);
    const Animation::KindLists& flyWing = index.at(fly).at(FixedSymbolize("wing"));
    // "Any" has the enum value 4 and so has no list of its own; indexing with it would run past
    // the end.
    ASSERT_EQ(flyWing.size(), 4u);
    EXPECT_EQ(flyWing[Animation::Transformation], std::vector<Animation*>{wing});
    EXPECT_TRUE(flyWing[Animation::Physics].empty());
    EXPECT_EQ(index.at(idle).at(FixedSymbolize("wing"))[Animation::Physics],
              std::vector<Animation*>{find("bird.wing.any.idle.Physics")});
    // An animation without a node name is filed under the empty symbol, not left out of the index.
    EXPECT_EQ(index.at(idle).at(FixedSymbol())[Animation::Property],
              std::vector<Animation*>{find("bird.any.idle.Property")});
    EXPECT_EQ(index.at(fly).at(FixedSymbolize("eye"))[Animation::Sprite],
              std::vector<Animation*>{find("bird.eye.blink.idle.fly.Sprite")});

    // A pass that keeps the bundle requested builds it anew; one that does
    // not unloads it with every sub-animation, persistent as they are.
    request("project", "<animation name=\"birdAnimations\" bundle=\"bird\" />");
    manager->processRequests();
    // Still the bundle and its six sub-animations: the second build replaced the first without a
    // clash over the composite names.
    EXPECT_EQ(loadedNames().size(), 7u);
    // A request counts for one pass. Nothing was requested since the last one, so this pass
    // unloads the bundle.
    manager->processRequests();
    EXPECT_TRUE(loadedNames().empty());
}

TEST_F(AnimationTest, ChildTransformationOffsetMovesOnlyTheRootsChildren)
{
    KRN::Test::writeFile(scenes->resources("level", "bird.xml"), BirdBundle);
    request("level", "<animation name=\"b\" bundle=\"bird\" childTransformationOffset=\"10 0\" />");
    manager->processRequests();
    const Animation* wing = find("bird.wing.any.fly.Transformation");
    ASSERT_NE(wing, nullptr);
    // The first wing keyframe gives no position, so the offset is added to (0, 0); the second goes
    // from (1, 2) to (11, 2).
    EXPECT_EQ(wing->keyframes()[0].position, V2f(10.0f, 0.0f));
    EXPECT_EQ(wing->keyframes()[1].position, V2f(11.0f, 2.0f));
    // A node name with a point is deeper in the rig.
    EXPECT_EQ(find("bird.wing.tip.any.fly.Transformation")->keyframes()[0].position, V2f(0.0f, 3.0f));
    // Other kinds have no position to move.
    EXPECT_EQ(find("bird.wing.any.idle.Physics")->keyframes()[0].position, V2f(0.0f, 0.0f));
}

TEST_F(AnimationTest, ThePackageFolderComesFirstAndAMissingBundleIsCreatedEmpty)
{
    KRN::Test::writeFile(scenes->resources("project", "bird.xml"), BirdBundle);
    // The two files of the same name hold different states, so the loaded names tell which one was
    // read. The elements are called "a" and "k" here: the reader goes by their place in the tree,
    // not by their tag.
    KRN::Test::writeFile(scenes->package("project", "bird.xml"),
                         "<root><a state=\"mine\"><k /></a></root>");
    request("project", "<animation name=\"b\" bundle=\"bird\" />");
    File::createDir((scenes->root + "/resources/project/animations").c_str());
    request("project", "<animation name=\"ghost\" bundle=\"ghost\" />");
    manager->processRequests();
    EXPECT_NE(find("bird.any.mine.Transformation"), nullptr);
    // The files are not merged: once the package folder has the bundle, nothing of the one in the
    // resource folder is loaded.
    EXPECT_EQ(find("bird.wing.any.fly.Transformation"), nullptr);

    ASSERT_NE(find("ghost"), nullptr);
    EXPECT_TRUE(find("ghost")->index().empty());
    // The new file goes to the resource folder, not to the package folder, and holds just an empty
    // root.
    EXPECT_EQ(KRN::Test::readFile(scenes->resources("project", "ghost.xml")), "<root />");
    EXPECT_FALSE(File::exists(scenes->package("project", "ghost.xml").c_str()));
}

// Shut-down frees every fixed name; the next start-up in the same process
// interns them anew. Run in a child process: clearing the fixed names pulls
// them out from under the other tests.
TEST_F(AnimationTest, TheKindNameAskedOfTheSceneLoaderOutlivesARestart)
{
    // The child asks for the folder and for a reload once, so that the manager has had the chance
    // to keep the kind's symbol, then clears the fixed names and asks again. A symbol kept from
    // before would differ from the newly interned one, and the child would exit with 1 instead of
    // 0.
    EXPECT_EXIT(
        {
            manager->animationFolder(FixedSymbolize("project"), true);
            manager->reload();
            ClearFixedSymbols();
            const FixedSymbol kind = FixedSymbolize("animation");
            const std::string folder = manager->animationFolder(FixedSymbolize("project"), true);
            const bool folderOk = scenes->lastKind == kind;
            manager->reload();
            const bool reloadOk = scenes->lastKind == kind;
            std::exit(folderOk && reloadOk && folder == scenes->package("project", "") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(AnimationTest, BundleNamesStayInsideTheAnimationFolder)
{
    KRN::Test::LogCapture log;
    // Lies one level above the animation folder, just where "../secret" leads. It is a valid
    // bundle, so following the name would fill the index and show in the checks below.
    KRN::Test::writeFile(scenes->root + "/resources/project/secret.xml", BirdBundle);
    // A step upwards at the start, an absolute path, and steps upwards behind a folder name:
    // "a/../../secret" comes down to "../secret".
    for (const char* bundle : {"../secret", "/tmp/secret", "a/../../secret"}) {
        const std::string xml = std::string("<animation name=\"x\" bundle=\"") + bundle + "\" />";
        request("project", xml.c_str());
        manager->processRequests();
        // The animation itself is still loaded, under its name and with an empty index; just the
        // file behind the bundle name is refused.
        ASSERT_NE(find("x"), nullptr) << bundle;
        EXPECT_TRUE(find("x")->index().empty()) << bundle;
        EXPECT_EQ(loadedNames().size(), 1u) << bundle;
    }
    EXPECT_NE(log.text().find("bundle name '../secret' leaves its folder"), std::string::npos);
    // A subfolder of the animation folder is fine.
    KRN::Test::writeFile(scenes->resources("project", "birds/bird.xml"), BirdBundle);
    request("project", "<animation name=\"x\" bundle=\"birds/bird\" />");
    manager->processRequests();
    // The composite name starts with the whole bundle name, subfolder and slash included.
    EXPECT_NE(find("birds/bird.wing.any.fly.Transformation"), nullptr);
}

TEST_F(AnimationTest, ATakenCompositeNameKeepsTheFirstBundlesAnimation)
{
    KRN::Test::LogCapture log;
    KRN::Test::writeFile(scenes->resources("project", "bird.xml"), BirdBundle);
    request("project", "<animation name=\"first\" bundle=\"bird\" />");
    manager->processRequests();
    Animation* wing = find("bird.wing.any.fly.Transformation");
    ASSERT_NE(wing, nullptr);

    // Loaded directly, without a request: a pass that requests "second" alone would unload
    // "first". The scope has to be set here because request() is not there to do it.
    Animation::Def second;
    second.bundle = FixedSymbolize("bird");
    second.scope = FixedSymbolize("project");
    Animation* other = manager->load(FixedSymbolize("second"), &second);
    ASSERT_NE(other, nullptr);
    // Animations refused for a taken name are not listed in the second bundle's index, so that
    // bundle has nothing of the first one's to free.
    EXPECT_TRUE(other->index().empty());
    EXPECT_EQ(find("bird.wing.any.fly.Transformation"), wing);
    EXPECT_NE(log.text().find("Animation bird.wing.any.fly.Transformation exists already"), std::string::npos);

    // Unloading the second bundle leaves the first one's animations alone.
    manager->unload(FixedSymbolize("second"));
    EXPECT_EQ(find("bird.wing.any.fly.Transformation"), wing);
    // The first bundle and its six sub-animations; "second" itself is gone.
    EXPECT_EQ(loadedNames().size(), 7u);
}

// A bundle named like the composite name of its only, unnamed animation
// ("b" + "." + "any" + "." + "" + "." + "Transformation"): the animation is
// refused with a message instead of replacing the bundle, whose index would
// keep the freed animation.
TEST_F(AnimationTest, ASubAnimationNamedLikeItsBundleIsRefused)
{
    KRN::Test::LogCapture log;
    KRN::Test::writeFile(scenes->resources("level", "b.xml"),
                         KRN::Test::readFile(KRN::Test::testDir() + "/graphics/fixtures/animations/one-unnamed.xml"));
    // The bundle file is "b", while the bundle's own name is what its unnamed animation would get.
    // An empty state keeps its point, unlike an empty node name, hence the two points in a row.
    request("level", "<animation name=\"b.any..Transformation\" bundle=\"b\" />");
    manager->processRequests();
    Animation* bundle = find("b.any..Transformation");
    ASSERT_NE(bundle, nullptr);
    // Tells the bundle from its sub-animation: what stands under the shared name still has the
    // bundle file's name.
    EXPECT_EQ(bundle->bundle(), FixedSymbolize("b"));
    EXPECT_TRUE(bundle->index().empty());
    EXPECT_NE(log.text().find("Animation b.any..Transformation of bundle b.any..Transformation has the bundle's own "
                              "name; it is skipped"),
              std::string::npos)
        << log.text();
    // Saving and unloading go over the loaded animations once more, so a leftover index entry that
    // points to a freed animation would be used here.
    TiXmlElement root("root");
    manager->saveToXml(&root, FixedSymbolize("level"));
    manager->unloadAll();
    EXPECT_TRUE(loadedNames().empty());
}

TEST_F(AnimationTest, UnloadingInAnyOrderLeavesNoDanglingIndexEntries)
{
    KRN::Test::writeFile(scenes->resources("project", "bird.xml"), BirdBundle);
    request("project", "<animation name=\"b\" bundle=\"bird\" />");
    manager->processRequests();
    Animation* bundle = find("b");
    // A sub-animation unloaded on its own leaves its bundle's index.
    manager->unload(FixedSymbolize("bird.wing.any.fly.Transformation"));
    // The entries for the state and the node stay, or at() would throw; just the list within them
    // is emptied.
    EXPECT_TRUE(bundle->index().at(FixedSymbolize("fly")).at(FixedSymbolize("wing"))[0].empty());
    // The bundle and the five remaining sub-animations go together. The one already unloaded must
    // not be freed a second time through its bundle.
    manager->unloadAll();
    EXPECT_TRUE(loadedNames().empty());
}

TEST_F(AnimationTest, ReconfiguringPicksUpAChangedBundleFile)
{
    KRN::Test::writeFile(scenes->resources("project", "bird.xml"), BirdBundle);
    // A bundle can carry keyframes of its own besides those in its file. They come from the
    // element, so the two requests differ in them as well.
    request("project", "<animation name=\"b\" bundle=\"bird\"><keyframe rotation=\"1\" /></animation>");
    manager->processRequests();
    KRN::Test::writeFile(scenes->resources("project", "bird.xml"),
                         "<root><a state=\"fly\" nodeName=\"wing\"><k rotation=\"3\" /></a></root>");
    request("project", "<animation name=\"b\" bundle=\"bird\"><keyframe rotation=\"2\" /></animation>");
    manager->processRequests();
    // The new file holds one animation, so the other five from the first load have to go and not
    // linger under their old names.
    EXPECT_EQ(loadedNames(), (std::vector<std::string>{"b", "bird.wing.any.fly.Transformation"}));
    EXPECT_EQ(find("bird.wing.any.fly.Transformation")->keyframes()[0].rotation, 3.0f);
    EXPECT_EQ(find("b")->keyframes()[0].rotation, 2.0f);
    // The scope comes from the new definition, so the bundle still saves with its project after it
    // was reconfigured.
    EXPECT_STREQ(find("b")->def()->scope.c_str(), "project");
}

// Leaves out scope and childTransformationOffset. snapshot() does not fill them, and the offset is
// already part of the loaded positions.
bool sameAnimation(const Animation::Def& a, const Animation::Def& b)
{
    return a.type == b.type && a.loopAt == b.loopAt && a.frameRate == b.frameRate && a.bundle == b.bundle &&
           a.state == b.state && a.lastState == b.lastState && a.nodeName == b.nodeName &&
           a.animatorName == b.animatorName && a.keyframes == b.keyframes;
}

// What every loaded animation carries, by name.
std::map<std::string, Animation::Def> snapshot(const AnimationManager& manager)
{
    // Holds copies, keyframes included, with plain strings as keys. That lets a snapshot outlive
    // unloadAll(), which frees the animations it was taken from.
    std::map<std::string, Animation::Def> out;
    for (const auto& entry : manager.resources()) {
        const Animation* a = entry.second;
        Animation::Def d;
        d.type = a->type();
        d.loopAt = a->loopAt();
        d.frameRate = a->frameRate();
        d.bundle = a->bundle();
        d.state = a->state();
        d.lastState = a->lastState();
        d.nodeName = a->nodeName();
        d.animatorName = a->animatorName();
        d.keyframes = a->keyframes();
        out[entry.first.c_str()] = d;
    }
    return out;
}

// A keyframe's value finer than three decimals (a recorded pose's) comes
// back whole.
TEST_F(AnimationTest, AnAnimationSavedAndLoadedBackIsEqual)
{
    KRN::Test::writeFile(scenes->resources("project", "bird.xml"), BirdBundle);
    request("project", "<animation name=\"bird\" bundle=\"bird\" childTransformationOffset=\"2 0\" />");
    request("project", R"(<animation name="pulse" frameRate="10" loopAt="1" lastState="idle">
        <keyframe /><keyframe index="5" scale="1.25 1.5" shear="0.125 0" position="-3 4.5" rotation="0.7853982" />
    </animation>)");
    request("project", R"(<animation name="blink" type="Sprite">
        <keyframe texture="eyes" frame="3" visible="false" useKeyColor="true" blendColor="0.2 0.4 0.6 0.8" />
    </animation>)");
    request("project", R"(<animation name="wiggle" type="Physics">
        <keyframe index="2" target="-0.5" mtf="0" mvf="2.5" af="0.125" />
    </animation>)");
    request("project", R"(<animation name="fade" type="Property">
        <keyframe path=".:Sprite/alpha" value="0" event="faded" />
    </animation>)");
    request("level", "<animation name=\"elsewhere\"><keyframe /></animation>");
    manager->processRequests();
    // Taken before saving, so that a change saveToXml() made to the loaded animations would show
    // up as a difference too.
    const auto before = snapshot(*manager);

    TiXmlElement saved("root");
    manager->saveToXml(&saved, FixedSymbolize("project"));
    // Only the scope's own animations, by name; sub-animations live in the bundle file.
    std::vector<std::string> names;
    for (const TiXmlElement* e = saved.FirstChildElement(); e; e = e->NextSiblingElement())
        names.push_back(e->Attribute("name"));
    EXPECT_EQ(names, (std::vector<std::string>{"bird", "blink", "fade", "pulse", "wiggle"}));
    // The bundle's own element keeps only what differs from the defaults.
    EXPECT_EQ(KRN::Test::attributesOf(saved.FirstChildElement()), "name=bird\nbundle=bird\n");
    // The bundle file goes to the package folder, without the sub-animation that has no keyframes.
    const std::string bundleFile = KRN::Test::readFile(scenes->package("project", "bird.xml"));
    EXPECT_EQ(bundleFile.find("tail"), std::string::npos);
    EXPECT_NE(bundleFile.find("\t<animation state=\"fly\" nodeName=\"wing\""), std::string::npos);

    // Read back from what was written: the same animations.
    manager->unloadAll();
    for (const TiXmlElement* e = saved.FirstChildElement(); e; e = e->NextSiblingElement()) {
        // request() takes text, so the saved element is printed and parsed once more, much as a
        // saved resource file would be.
        TiXmlPrinter printer;
        e->Accept(&printer);
        request("project", printer.CStr());
    }
    // The original bird.xml still lies in the resource folder. The saved one is read because the
    // package folder comes first.
    manager->processRequests();
    auto after = snapshot(*manager);
    auto expected = before;
    // Belongs to the scope "level", so saving "project" did not write it and it was not requested
    // again.
    expected.erase("elsewhere");
    expected.erase("bird.tail.any.glide.Transformation");
    // Together with the lookups below this makes the comparison work both ways: nothing missing
    // and nothing extra.
    EXPECT_EQ(after.size(), expected.size());
    for (const auto& [name, def] : expected) {
        SCOPED_TRACE(name);
        // Ends the test on a missing name, since at() would throw on the next line.
        ASSERT_EQ(after.count(name), 1u);
        EXPECT_TRUE(sameAnimation(after.at(name), def));
    }
}

TEST_F(AnimationTest, KeyframeEditingCopiesTheKeyframeBefore)
{
    Animation::Def def;
    def.type = Animation::Sprite;
    Animation a;
    a.fromDef(&def);
    // The first argument is the place in the list, the second the index the new keyframe gets.
    // They are independent: this one is at place 0 with index 7.
    a.addKeyframeAt(0, 7); // no keyframes: the kind's default
    ASSERT_EQ(a.keyframeCount(), 1u);
    EXPECT_EQ(a.keyframes()[0].index, 7);
    EXPECT_EQ(a.keyframes()[0].frame, -1);
    // Frame numbers mark the keyframes, so the result below shows which one a copy was made from.
    a.keyframe(0).frame = 4;
    a.addKeyframeAt(1, 9); // appended, a copy of the one before
    a.keyframe(1).frame = 5;
    a.addKeyframeAt(0, 1); // at the front: a copy of the first
    a.addKeyframeAt(99, 20); // past the end: appended
    std::vector<std::pair<int, int>> got;
    for (const Keyframe& k : a.keyframes())
        got.emplace_back(k.index, k.frame);
    // Front copy {1, 4} from {7, 4}, the two set by hand, and {20, 5} copied from the last one,
    // {9, 5}.
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{1, 4}, {7, 4}, {9, 5}, {20, 5}}));

    a.removeKeyframeAt(1);
    // A place past the end is ignored: just {7, 4} was removed, which leaves the indexes 1, 9 and
    // 20.
    a.removeKeyframeAt(10);
    EXPECT_EQ(a.keyframeCount(), 3u);
    EXPECT_EQ(a.keyframes()[1].index, 9);

    // -1 or a place in the list is valid. With three keyframes that means 0 to 2, counted by place
    // and not by their indexes 1, 9 and 20.
    for (int loopAt : {-1, 0, 2})
    {
        a.setLoopAt(loopAt);
        EXPECT_TRUE(a.validateLoopSettings()) << loopAt;
    }
    // The setter takes the value without complaint; the range is checked in
    // validateLoopSettings().
    a.setLoopAt(3);
    EXPECT_FALSE(a.validateLoopSettings());
}

TEST_F(AnimationTest, TheManagersPropertiesReachTheAnimatorsAndTheSceneLoader)
{
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    PropertyBase* damping = properties->get("AnimationManager", "torqueDampingFactor");
    ASSERT_NE(damping, nullptr);
    // The factor is a static member that outlives this test's manager, so its value is kept here
    // and put back below.
    const float before = NodeAnimator::torqueDampingFactor;
    damping->setString(manager, "0.25");
    EXPECT_EQ(NodeAnimator::torqueDampingFactor, 0.25f);
    std::string text;
    damping->getString(manager, text);
    EXPECT_EQ(text, "0.25");
    NodeAnimator::torqueDampingFactor = before;

    PropertyBase* reload = properties->get("AnimationManager", "reload");
    ASSERT_NE(reload, nullptr);
    // This property is a command: calling it runs the manager's reload(), which hands the kind's
    // name on to the scene loader.
    reload->call(manager);
    EXPECT_EQ(scenes->reloads, std::vector<std::string>{"animation"});

    KRN::Test::LogCapture log;
    // Without a source, reload() logs a message and returns.
    manager->setSceneSource(nullptr);
    manager->reload();
    EXPECT_NE(log.text().find("Animations not reloaded: no scene loader"), std::string::npos);
}

TEST_F(AnimationTest, TheKindsAreRegisteredAtStartUp)
{
    const Enum* kinds = Enum::get(Animation::EnumId);
    ASSERT_NE(kinds, nullptr);
    EXPECT_STREQ(kinds->name().c_str(), "AnimationType");
    EXPECT_EQ(kinds->getValue(FixedSymbolize("Sprite")), 2u);
    EXPECT_STREQ(kinds->getLabel(4).c_str(), "Any");
    EXPECT_STREQ(Animation::typeClass[Animation::Physics].c_str(), "PhysicsAnimator");
    EXPECT_NE(Singleton<PropertyManager>::instance()->get("Animation::Keyframe", "blendColor"), nullptr);
    // An unknown name gives null as long as no "defaultAnimation" is loaded. Once it is, get()
    // returns that one for unknown names.
    EXPECT_EQ(manager->get(FixedSymbolize("nothing")), nullptr);
    Animation::Def def;
    manager->load(FixedSymbolize("defaultAnimation"), &def);
    EXPECT_EQ(manager->get(FixedSymbolize("nothing")), find("defaultAnimation"));
}

} // namespace
