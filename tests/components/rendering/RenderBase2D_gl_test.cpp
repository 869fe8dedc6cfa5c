// The renderer base with the global resources: materials by name, the
// private copy of a material, the transparent pass, reactivation.
#include "RenderingTest.h"

#include "graphics/MaterialManager.h"
#include "graphics/Renderer.h"

#include <tinyxml.h>

#include <algorithm>

using namespace KRN;
using KRN::Test::RenderingGL;
using Pixel = std::array<int, 4>;

namespace {

// Runs sprites through material changes, the transparent pass and reactivation on a live GL
// context, checking both the render key a sprite ends up with and the pixels on the screen. Tests
// load a node from XML, change its sprite, then compare renderInfo and renderMask with the
// material manager's entries, or draw and sample single pixels. The lookup by name does not load
// anything, so a null result serves as proof that a material copy is gone. Registration can run
// apart from drawing, which lets a test look into the camera's buckets before the faces are used
// up.
Material* material(const char* name) { return Singleton<MaterialManager>::instance()->getIfLoaded(FindFixedSymbol(name)); }

TEST_F(RenderingGL, EmptyMaterialNameKeepsTheMaterialAndAnUnknownOneGivesTheDefault)
{
    auto* sprite = loadRenderer<SpriteRenderer>(R"(<node name="s"><SpriteRenderer material="font"/></node>)");
    ASSERT_NE(sprite, nullptr);
    ASSERT_STREQ(sprite->material().c_str(), "font");
    // An empty symbol is ignored rather than treated as unknown, so neither the name nor the id
    // moves.
    sprite->setMaterial(Symbol());
    EXPECT_STREQ(sprite->material().c_str(), "font");
    EXPECT_EQ(sprite->renderInfo().materialId, material("font")->id());

    // The sprite takes over the fallback's own name and does not remember the one asked for.
    sprite->setMaterial(Symbolize("noSuchMaterial"));
    EXPECT_STREQ(sprite->material().c_str(), "defaultMaterial");
    const Material* fallback = material("defaultMaterial");
    EXPECT_EQ(sprite->renderInfo().materialId, fallback->id());
    // The id is held twice, in the render info and packed into the mask, and both must follow a
    // material change.
    EXPECT_EQ(RenderMask::getMaskValue(sprite->renderMask(), RenderMask::MaterialId), fallback->id());
    // A program name past the key's width saturates (GL names grow over a
    // process's contexts); the renderer binds by the material's true program.
    EXPECT_EQ(RenderMask::getMaskValue(sprite->renderMask(), RenderMask::ShaderId),
              std::min(fallback->shader()->program(), RenderMask::maxCount[RenderMask::ShaderId]));
    // Positions only: the mask's vertex format follows the shader.
    EXPECT_EQ(RenderMask::getVertexSize(sprite->renderMask()), 3u);
    // Render data is looked up by mask, so the changed mask must already have an entry to put
    // vertices in.
    EXPECT_NE(manager->getRenderData(sprite->renderMask()), nullptr);
}

TEST_F(RenderingGL, ACustomMaterialIsNamedByMaterialNodeAndSlotAndLivesUntilReset)
{
    Node* root = load(R"(<node name="root"><node name="a"/></node>)");
    Node* a = root->getChild(Symbolize("a"), false);
    // The full node name becomes part of the copy's name below, so it is pinned first.
    ASSERT_STREQ(a->fullName().c_str(), "root.a");
    // A sprite of node root.a in pool slot 12.
    SpriteRenderer* sprite = nullptr;
    std::vector<Component*> others;
    // Sprites in other slots are kept alive until slot 12 turns up, since a freed slot could be
    // handed out again. The limit of 100 ends the search, and the assertion after it reports a
    // failure.
    for (int i = 0; i < 100 && !sprite; ++i) {
        Component* c = a->addComponent(SpriteRenderer::_info.type);
        ASSERT_NE(c, nullptr);
        if (c->handle.index() == 12)
            sprite = static_cast<SpriteRenderer*>(c);
        else
            others.push_back(c);
    }
    for (Component* c : others)
        a->removeComponent(c, true);
    ASSERT_NE(sprite, nullptr);
    sprite->setMaterial(Symbolize("textured"));
    sprite->createCustomMaterial();

    // Material, full node name and slot are joined by dots: "textured", "root.a" and 12. The
    // sprite still reports the source material's name, while its id is the copy's.
    EXPECT_STREQ(sprite->customMaterial().c_str(), "textured.root.a.12");
    EXPECT_STREQ(sprite->material().c_str(), "textured");
    Material* clone = material("textured.root.a.12");
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->id(), material("textured")->id());
    EXPECT_EQ(sprite->renderInfo().materialId, clone->id());
    EXPECT_EQ(sprite->materialInUse(), clone);
    // Never written into a resources file.
    EXPECT_TRUE(clone->def()->scope.empty());

    // A resource pass that asks for the global materials again keeps it.
    TiXmlDocument document;
    ASSERT_TRUE(KRN::Test::requestGlobalResources(document));
    Singleton<MaterialManager>::instance()->processRequests();
    EXPECT_EQ(material("textured.root.a.12"), clone);
    // The other managers work off their requests too, so the pass is complete before the sprite is
    // changed again.
    Singleton<TextureManager>::instance()->processRequests();
    Singleton<TextureAtlasManager>::instance()->processRequests();
    Singleton<FontManager>::instance()->processRequests();
    Singleton<ShaderManager>::instance()->processRequests();

    // Selecting the material again drops the copy.
    sprite->setMaterial(Symbolize("textured"));
    EXPECT_TRUE(sprite->customMaterial().empty());
    EXPECT_EQ(material("textured.root.a.12"), nullptr);
    EXPECT_EQ(sprite->renderInfo().materialId, material("textured")->id());
}

TEST_F(RenderingGL, FreeingARendererDropsItsCustomMaterial)
{
    Node* node = load(R"(<node name="n"><SpriteRenderer material="textured"/></node>)");
    auto* sprite = node->getComponent<SpriteRenderer>();
    sprite->createCustomMaterial();
    // The name is taken by value now, because the sprite is gone after the destroy.
    const FixedSymbol name = sprite->customMaterial();
    ASSERT_FALSE(name.empty());
    ASSERT_NE(Singleton<MaterialManager>::instance()->getIfLoaded(name), nullptr);
    NodeManager::destroy(node, false);
    EXPECT_EQ(Singleton<MaterialManager>::instance()->getIfLoaded(name), nullptr);
}

// Alpha 0.5 blends the sprite over what lies behind it although its
// transparent key is 0; alpha 1 with key 0 covers it.
TEST_F(RenderingGL, ALiveAlphaBelowOneDrawsInTheTransparentPass)
{
    // World x -10 is pixel 22 and x 10 is pixel 42, the centres sampled below.
    Node* half = load(R"(<node name="half" layer="front" position="-10 0">)"
                      R"(<SpriteRenderer texture="white" size="8 8" blendColor="1 1 1 0.5"/></node>)");
    Node* full = load(R"(<node name="full" layer="front" position="10 0">)"
                      R"(<SpriteRenderer texture="white" size="8 8"/></node>)");
    EXPECT_TRUE(half->blendable());
    auto* halfSprite = half->getComponent<SpriteRenderer>();
    auto* fullSprite = full->getComponent<SpriteRenderer>();
    // With the key cleared on both sprites, their alpha is what still tells them apart.
    halfSprite->setTransparent(false);
    fullSprite->setTransparent(false);

    registerFrame();
    size_t transparent = 0, opaque = 0;
    for (const auto& [key, faces] : camera->renderer()->buckets())
        for (const FaceInfo& face : faces) {
            // Both faces carry 0 in the key, yet isTransparent must split them one to one.
            EXPECT_EQ(RenderMask::getMaskValue(face.mask, RenderMask::Transparent), 0u);
            ++(Renderer::isTransparent(face) ? transparent : opaque);
        }
    EXPECT_EQ(transparent, 1u);
    EXPECT_EQ(opaque, 1u);

    // A red backdrop on the main layer, behind both sprites. It is added after the faces were
    // counted.
    box(V2f(-20, -10), V2f(20, 10), V4f(1, 0, 0, 1), Layer::Main);
    drawFrame();
    const Pixel blended = at(22, 32);
    // White at 0.5 over red: red is 0.5 + 0.5 = 1, or 255; green and blue are 0.5 + 0, about 128.
    EXPECT_NEAR(blended[0], 255, 2);
    EXPECT_NEAR(blended[1], 128, 3);
    EXPECT_NEAR(blended[2], 128, 3);
    EXPECT_EQ(at(42, 32), (Pixel{255, 255, 255, 255}));
}

TEST_F(RenderingGL, AReactivatedRendererDrawsAtItsNodesNewPlace)
{
    Node* node = load(R"(<node name="n" layer="main"><SpriteRenderer texture="white" size="4 4"/></node>)");
    auto* sprite = node->getComponent<SpriteRenderer>();
    const Pixel white{255, 255, 255, 255}, black{0, 0, 0, 255};
    frame();
    EXPECT_EQ(at(32, 32), white);

    sprite->setActive(false);
    // Moved while the sprite is off, by more than its width of 4, so the old and new places do not
    // overlap.
    node->setPosition(V2f(10, 0));
    frame();
    EXPECT_EQ(at(32, 32), black);
    EXPECT_EQ(at(42, 32), black);

    sprite->setActive(true);
    frame();
    // Black at the old place rules out geometry kept from before the move.
    EXPECT_EQ(at(32, 32), black);
    EXPECT_EQ(at(42, 32), white);
}

} // namespace
