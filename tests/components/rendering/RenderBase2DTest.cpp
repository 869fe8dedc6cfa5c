// The renderer base without a GL context: camera masks, colours and what a
// save writes, the node's blendable mark, reactivation.
#include "RenderingTest.h"

#include "core/EventManager.h"
#include "core/PropertyManager.h"

#include <tinyxml.h>

#include <memory>

using namespace KRN;
using KRN::Test::RenderingTest;

namespace {

// With camera1 alone, a node in view gives 1, the bit of camera index 0. Being invisible wins over
// everything else, even over a UI layer, while a UI layer or needsCamera="false" passes over the
// position test and gives all cameras.
TEST_F(RenderingTest, CameraMaskFollowsVisibilityLayerAndNeedsCamera)
{
    ASSERT_NE(loadCameras(), nullptr);
    struct Case {
        const char* xml;
        u32 mask;
    };
    // Nodes without a position lie at the origin, inside the view; 500 is far beyond its edge at
    // 32.
    const Case cases[] = {
        {R"(<node name="seen"><SpriteRenderer/></node>)", 1u},
        {R"(<node name="hidden"><SpriteRenderer visible="false"/></node>)", 0u},
        {R"(<node name="far" position="500 0"><SpriteRenderer/></node>)", 0u},
        // Far from every camera, yet in all of them.
        {R"(<node name="ui" position="500 0" layer="UI 1"><SpriteRenderer/></node>)", RenderManager::AllCameras},
        {R"(<node name="free" position="500 0"><SpriteRenderer needsCamera="false"/></node>)",
         RenderManager::AllCameras},
        {R"(<node name="hiddenUI" layer="UI 1"><SpriteRenderer visible="false"/></node>)", 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        auto* sprite = loadRenderer<SpriteRenderer>(c.xml);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->isInCameraMask(), c.mask);
    }
}

TEST_F(RenderingTest, CameraMaskHasTheBitOfEachCameraThatSeesTheNode)
{
    // The second camera is configured before loadCameras, which reads these settings.
    configure("camera2", "used", "true");
    configure("camera2", "size", "64 64");
    configure("camera2", "position", "1000 0");
    ASSERT_NE(loadCameras(), nullptr);
    // The masks below are 1 shifted by the camera's index, so they hold only with this numbering.
    ASSERT_EQ(manager->getCamera("camera1")->index(), 0u);
    ASSERT_EQ(manager->getCamera("camera2")->index(), 1u);

    // The node lies at the centre of camera2 and out of sight of camera1: 1 << 1 = 2. At 500
    // neither camera sees the node and the mask is 0.
    EXPECT_EQ(loadRenderer<SpriteRenderer>(R"(<node name="a" position="1000 0"><SpriteRenderer/></node>)")
                  ->isInCameraMask(),
              2u);
    EXPECT_EQ(loadRenderer<SpriteRenderer>(R"(<node name="b"><SpriteRenderer/></node>)")->isInCameraMask(), 1u);
    EXPECT_EQ(loadRenderer<SpriteRenderer>(R"(<node name="c" position="500 0"><SpriteRenderer/></node>)")
                  ->isInCameraMask(),
              0u);
}

// The factor widens the view for the one call: 60 lies beyond 32 but within 64, while 70 lies
// beyond both.
TEST_F(RenderingTest, ScaledCameraMaskTakesANodeHalfAViewOutside)
{
    ASSERT_NE(loadCameras(), nullptr);
    // The view is x -32 to 32; doubled it reaches 64 on each side.
    auto* near = loadRenderer<SpriteRenderer>(R"(<node name="near" position="60 0"><SpriteRenderer/></node>)");
    auto* far = loadRenderer<SpriteRenderer>(R"(<node name="far" position="70 0"><SpriteRenderer/></node>)");
    EXPECT_EQ(near->isInCameraMask(), 0u);
    EXPECT_EQ(near->isInCameraMask(2.0f), 1u);
    // Asked again with factor 1 after the doubled call, the answer is that of the plain call, so
    // the factor is not remembered.
    EXPECT_EQ(near->isInCameraMask(1.0f), 0u);
    EXPECT_EQ(far->isInCameraMask(2.0f), 0u);
}

// A renderer holds two colours. "alpha" changes only the live one, so the saved colour still has
// alpha 1 after the live one drops to 0.3.
TEST_F(RenderingTest, LiveAlphaIsWhatASaveWritesAndTheSavedColourKeepsItsAlpha)
{
    auto* sprite = loadRenderer<SpriteRenderer>(R"(<node name="s"><SpriteRenderer blendColor="1 0.5 0.25 1"/></node>)");
    ASSERT_NE(sprite, nullptr);
    PropertyBase* alpha = sprite->getProperty("alpha");
    ASSERT_NE(alpha, nullptr);
    alpha->setString(sprite, "0.3");
    EXPECT_EQ(sprite->blendColor(), Color4f(1.0f, 0.5f, 0.25f, 0.3f));
    EXPECT_EQ(sprite->savedBlendColor(), Color4f(1.0f, 0.5f, 0.25f, 1.0f));
    // Write-only: reading gives no text.
    std::string text = "unchanged";
    alpha->getString(sprite, text);
    EXPECT_TRUE(text.empty() || text == "unchanged") << text;

    // The caller owns the definition. It takes its colour from the live value, alpha 0.3 included,
    // not from the saved one.
    std::unique_ptr<Component::Def> def(sprite->createDef());
    EXPECT_EQ(static_cast<RenderBase2D::Def*>(def.get())->blendColor, Color4f(1.0f, 0.5f, 0.25f, 0.3f));

    // "blendColor" writes both.
    sprite->getProperty("blendColor")->setString(sprite, "0 1 0 0.75");
    EXPECT_EQ(sprite->blendColor(), Color4f(0.0f, 1.0f, 0.0f, 0.75f));
    EXPECT_EQ(sprite->savedBlendColor(), Color4f(0.0f, 1.0f, 0.0f, 0.75f));
}

// The child has no renderer of its own and gets the mark from its parent's colour. No frame or
// update runs before the checks, so the marks must be there as soon as loading ends.
TEST_F(RenderingTest, AlphaBelowOneMakesTheNodeAndItsChildrenBlendableAtCreation)
{
    Node* root = load(R"(<node name="r"><SpriteRenderer blendColor="1 1 1 0.5"/><node name="child"/></node>)");
    Node* opaque = load(R"(<node name="o"><SpriteRenderer/></node>)");
    EXPECT_TRUE(root->blendable());
    EXPECT_TRUE(root->getChild(Symbolize("child"), false)->blendable());
    EXPECT_FALSE(opaque->blendable());
}

TEST_F(RenderingTest, LayerZIsReadFromFilesButNeverWrittenAndIsNotClamped)
{
    Node* node = load(R"(<node name="s"><SpriteRenderer layerZ="3" size="2 2"/></node>)");
    auto* sprite = node->getComponent<SpriteRenderer>();
    EXPECT_FLOAT_EQ(sprite->layerZ(), 3.0f);
    // Set well above the value from the file, to show that it comes back unchanged.
    sprite->setLayerZ(20.0f);
    EXPECT_FLOAT_EQ(sprite->layerZ(), 20.0f);

    std::unique_ptr<Component::Def> def(sprite->createDef());
    // The class name is filled in by hand before saving; the element is looked up by that name
    // below.
    def->className = sprite->className();
    TiXmlElement parent("node");
    ASSERT_TRUE(Component::saveDefToXml(def.get(), &parent, nullptr, false));
    const TiXmlElement* written = parent.FirstChildElement("SpriteRenderer");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->Attribute("layerZ"), nullptr);
    // The size proves that attributes were written at all, so the missing layerZ is not just the
    // result of an empty element.
    EXPECT_STREQ(written->Attribute("size"), "2.0 2.0");
}

TEST_F(RenderingTest, SetLayerZSendsDepthChangedOnTheNode)
{
    Node* node = load(R"(<node name="s"><SpriteRenderer/></node>)");
    struct Counter {
        int calls = 0;
        void on(void*) { ++calls; }
    } counter;
    // The event belongs to this node, so only its own depth changes are counted.
    Event* e = Singleton<EventManager>::instance()->getEvent(node, "depthChanged");
    e->connectMethod<Counter, &Counter::on>(&counter);
    node->getComponent<SpriteRenderer>()->setLayerZ(4.0f);
    EXPECT_EQ(counter.calls, 1);
    // The event holds a pointer to the local counter and has to let go of it before the counter
    // leaves scope.
    e->disconnect(&counter);
}

// The node's changed mark is what makes the next update refresh it, and the update clears it
// again.
TEST_F(RenderingTest, ReactivationMarksTheNodeForTheNextRefresh)
{
    ASSERT_NE(loadCameras(), nullptr);
    Node* node = load(R"(<node name="s"><SpriteRenderer/></node>)");
    auto* sprite = node->getComponent<SpriteRenderer>();
    sprite->setActive(false);
    // Clears the mark left by loading; without this the check after reactivation would prove
    // nothing.
    NodeManager::update();
    ASSERT_FALSE(node->changed());
    sprite->setActive(true);
    EXPECT_TRUE(node->changed());
    // Clears the mark once more, so the second setActive(true) starts from an unmarked node.
    NodeManager::update();
    sprite->setActive(true); // already active: nothing to refresh
    EXPECT_FALSE(node->changed());
}

// The transform is worked out in NodeManager::update, so each check comes after one. Element 2 is
// the translation, here the node's position.
TEST_F(RenderingTest, UseNodeTransformOffDrawsInWorldSpace)
{
    Node* node = load(R"(<node name="s" position="5 6"><SpriteRenderer/></node>)");
    auto* sprite = node->getComponent<SpriteRenderer>();
    NodeManager::update();
    EXPECT_EQ(sprite->transform()[2], V2f(5.0f, 6.0f));
    // Changing the property also marks the node, otherwise the update would pass it by and the old
    // transform would stay. Afterwards the transform is the identity, although the node is still
    // at (5, 6).
    sprite->getProperty("useNodeTransform")->setString(sprite, "false");
    EXPECT_TRUE(node->changed());
    NodeManager::update();
    EXPECT_EQ(sprite->transform(), M23f(1.0f));
}

// Abstract types serve only as bases, so the first loop checks just the flag. The concrete ones
// must also derive from both bases and turn up among the renderer pools.
TEST_F(RenderingTest, RenderersAreAbstractUpToTheSpriteAndAllDeriveFromSpatial2d)
{
    for (const char* name : {"Spatial2d", "RenderBase2D", "SpriteRendererBase"})
        EXPECT_TRUE(ComponentManager::isAbstract(ComponentManager::typeSafe(name))) << name;
    for (const char* name : {"SpriteRenderer", "MovingTextureRenderer", "GradientRenderer", "BitmapFontLabel"}) {
        SCOPED_TRACE(name);
        const u32 type = ComponentManager::typeSafe(name);
        EXPECT_FALSE(ComponentManager::isAbstract(type));
        EXPECT_TRUE(ComponentManager::implements(type, ComponentManager::typeSafe("RenderBase2D"), false));
        EXPECT_TRUE(ComponentManager::implements(type, ComponentManager::typeSafe("Spatial2d"), false));
        bool collected = false;
        // A type counts as collected when one pool carries its type id, wherever that pool stands
        // in the list.
        for (const ComponentManager::PoolInfo& p : ComponentManager::rendererPools())
            collected = collected || p.info->type == type;
        EXPECT_TRUE(collected);
    }
    // Checks the direct parent, which the tests for derivation above do not settle.
    EXPECT_STREQ(ComponentManager::getInfoSafe(ComponentManager::typeSafe("RenderBase2D"))->parentName.c_str(),
                 "Spatial2d");
}

} // namespace
