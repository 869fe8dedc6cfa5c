// Materials without shaders: the element, the id pool and clones. The shader
// side is in Material_gl_test.cpp.
#include "graphics/MaterialManager.h"

#include "GraphicsTestSupport.h"
#include "core/Enum.h"
#include "core/PropertyManager.h"
#include "graphics/RenderMask.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace KRN;

namespace {

class MaterialTest : public testing::Test {
protected:
    // GoogleTest calls this once, before the first test of the suite, and not for each test.
    static void SetUpTestSuite() { KRN::Test::registerMaterialStartUp(); }

    // The manager is a singleton that outlives the fixture, so materials left loaded would change
    // the names and counts the next test sees.
    void TearDown() override { manager->unloadAll(); }

    // The caller owns the result, or passes it on as request does. The element is gone on return,
    // so the definition must not point into it.
    Material::Def* defFrom(const char* xml)
    {
        KRN::Test::XmlElement element(xml);
        return manager->createDefFromXml(element.get());
    }

    // Only queues the material; processRequests loads it. The scope is set after the request
    // through the same pointer, so this depends on the manager keeping that definition object and
    // not reading the scope earlier.
    void request(const char* name, const char* scope, const char* xml)
    {
        Material::Def* def = defFrom(xml);
        manager->requestResource(FixedSymbolize(name), def);
        def->scope = FixedSymbolize(scope);
    }

    Material* find(const char* name) { return manager->getIfLoaded(FixedSymbolize(name)); }

    // The material must be loaded, since find's result is used unchecked. The element from getXML
    // belongs to the caller, hence the unique_ptr.
    std::string xmlOf(const char* name)
    {
        std::unique_ptr<TiXmlElement> element(manager->getXML(FixedSymbolize(name), find(name)->def()));
        return KRN::Test::attributesOf(element.get());
    }

    MaterialManager* manager = Singleton<MaterialManager>::instance();
};

// Each material field in the element differs from its default, so a field that was not read cannot
// pass by luck. The attributes a_first and u_tint are not fields and must survive as parameters.
TEST_F(MaterialTest, ElementLoadsAndSavesBackEqual)
{
    const char* xml = R"(<material name="glow" shader="glowShader" srcBlendFactor="one"
        dstBlendFactor="1 - src color" enableBlending="false" textureScale="2.0 0.5" wrapMode="repeat"
        lineWidth="3.0" rtt="true" a_first="some text" u_tint="1 0 0 1"/>)";
    request("glow", "level", xml);
    manager->processRequests();
    Material* material = find("glow");
    ASSERT_NE(material, nullptr);
    EXPECT_FALSE(material->enableBlending);
    EXPECT_EQ(material->srcBlendFactor, 1u);
    // 769 is GL_ONE_MINUS_SRC_COLOR, the value behind the label "1 - src color"; 10497 below is
    // GL_REPEAT.
    EXPECT_EQ(material->dstBlendFactor, 769u);
    EXPECT_EQ(material->textureScale, V2f(2.0f, 0.5f));
    EXPECT_EQ(material->wrapMode, 10497u);
    EXPECT_EQ(material->lineWidth, 3.0f);
    EXPECT_TRUE(material->rtt);

    // Compares text, so the spelling of numbers counts too: 3.0 must come back as 3.0.
    KRN::Test::XmlElement original(xml);
    EXPECT_EQ(xmlOf("glow"), KRN::Test::attributesOf(original.get()));
}

TEST_F(MaterialTest, OnlyNameAndShaderGiveTheDefaults)
{
    request("plain", "level", R"(<material name="plain" shader="someShader" pointSize="4"/>)");
    manager->processRequests();
    Material* material = find("plain");
    ASSERT_NE(material, nullptr);
    EXPECT_TRUE(material->enableBlending);
    // Ordinary alpha blending: 770 is GL_SRC_ALPHA and 771 GL_ONE_MINUS_SRC_ALPHA. The wrap mode
    // 0x2900 is GL_CLAMP.
    EXPECT_EQ(material->srcBlendFactor, 770u);
    EXPECT_EQ(material->dstBlendFactor, 771u);
    EXPECT_EQ(material->textureScale, V2f(1, 1));
    EXPECT_EQ(material->wrapMode, 0x2900u);
    EXPECT_EQ(material->lineWidth, 1.0f);
    EXPECT_FALSE(material->rtt);
    EXPECT_EQ(material->pointSize, 4.0f);
    // Neither the shader nor "defaultShader" is loaded: no shader, no parameters.
    EXPECT_EQ(material->shader(), nullptr);
    EXPECT_TRUE(material->parameters().empty());
    // The shader name is kept in the definition; pointSize is never written.
    EXPECT_EQ(xmlOf("plain"), "name=plain\nshader=someShader\n");
}

TEST_F(MaterialTest, UnknownLabelsReadAsZeroWithoutNewNames)
{
    // Taken before the element is read. An unknown label must be looked up without being added to
    // the symbol table, or text from files would make the table grow.
    const size_t names = FixedSymbolCount();
    std::unique_ptr<Material::Def> def(defFrom(R"(<material srcBlendFactor="not a factor 9x"
        dstBlendFactor="src alpha" wrapMode="mirror twice 7q"/>)"));
    EXPECT_EQ(def->srcBlendFactor, 0u);
    EXPECT_EQ(def->dstBlendFactor, 770u);
    EXPECT_EQ(def->wrapMode, 0u);
    EXPECT_EQ(FixedSymbolCount(), names);
    // Asks about the name without creating it; FixedSymbolize here would add the very symbol whose
    // absence is being checked.
    EXPECT_FALSE(IsFixedSymbol("not a factor 9x"));
}

// Requested as b then A but saved as A then b, so the output follows the names. The global
// material c is left out, and a line width is written just for b, where it differs from the
// default.
TEST_F(MaterialTest, SavingAScopeWritesItsMaterialsByName)
{
    request("b", "level", R"(<material shader="s" lineWidth="2"/>)");
    request("A", "level", R"(<material shader="s"/>)");
    request("c", "global", R"(<material shader="s"/>)");
    manager->processRequests();
    TiXmlElement root("root");
    manager->saveToXml(&root, FixedSymbolize("level"));
    std::string all;
    for (const TiXmlElement* e = root.FirstChildElement(); e; e = e->NextSiblingElement())
        all += std::string(e->Value()) + ":" + KRN::Test::attributesOf(e);
    EXPECT_EQ(all, "material:name=A\nshader=s\nmaterial:name=b\nshader=s\nlineWidth=2.0\n");
}

TEST_F(MaterialTest, RequestedAgainIsRebuiltWithANewIdAndGeneration)
{
    request("m", "global", R"(<material shader="s"/>)");
    manager->processRequests();
    Material* first = find("m");
    // Copied by value because the next processRequests replaces the material, after which first
    // must not be used.
    const PoolHandle firstHandle = first->handle;
    EXPECT_TRUE(manager->isValid(firstHandle));
    EXPECT_EQ(manager->material(first->id()), first);

    request("other", "level", R"(<material shader="s"/>)");
    // Same name with another scope and line width: the new definition has to win over the loaded
    // one.
    request("m", "level", R"(<material shader="s" lineWidth="5"/>)");
    manager->processRequests();
    Material* second = find("m");
    ASSERT_NE(second, nullptr);
    // The generation is what makes an old handle invalid even if its id is given out again.
    EXPECT_NE(second->handle.generation(), firstHandle.generation());
    EXPECT_FALSE(manager->isValid(firstHandle));
    EXPECT_TRUE(manager->isValid(second->handle));
    EXPECT_EQ(second->lineWidth, 5.0f);
    EXPECT_STREQ(second->def()->scope.c_str(), "level");
    EXPECT_EQ(manager->materialCount(), 2u);

    const PoolHandle secondHandle = second->handle;
    manager->processRequests(); // nothing requested: both unloaded, their ids free
    EXPECT_EQ(manager->materialCount(), 0u);
    EXPECT_FALSE(manager->isValid(secondHandle));
}

// Freed ids work like a stack: a's id is released by the unload and is the first one handed to c.
TEST_F(MaterialTest, TheMostRecentlyFreedIdComesBackFirst)
{
    request("a", "level", R"(<material/>)");
    request("b", "level", R"(<material/>)");
    manager->processRequests();
    const uint16_t idOfA = find("a")->id();
    manager->unload(FixedSymbolize("a"));
    // A free id yields null, not the material that used to hold it.
    EXPECT_EQ(manager->material(idOfA), nullptr);
    std::unique_ptr<Material::Def> def(defFrom("<material/>"));
    // Loading directly skips the request queue. The test's unique_ptr still owns the definition
    // afterwards.
    Material* c = manager->load(FixedSymbolize("c"), def.get());
    EXPECT_EQ(c->id(), idOfA);
    manager->unload(FixedSymbolize("not loaded")); // changes nothing
    EXPECT_EQ(manager->materialCount(), 2u);
}

TEST_F(MaterialTest, CloneCopiesStateAndDefinitionUnderItsOwnId)
{
    request("source", "level", R"(<material shader="s" srcBlendFactor="one" lineWidth="2" u_value="3"/>)");
    manager->processRequests();
    Material* source = find("source");
    Material* copy = manager->clone(FixedSymbolize("source"), FixedSymbolize("mine"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(find("mine"), copy);
    EXPECT_NE(copy->id(), source->id());
    EXPECT_TRUE(manager->isValid(copy->handle));
    EXPECT_EQ(copy->srcBlendFactor, 1u);
    EXPECT_EQ(copy->lineWidth, 2.0f);
    // The clone has a definition of its own with equal contents, so unloading or changing one does
    // not touch the other's.
    EXPECT_NE(copy->def(), source->def());
    EXPECT_STREQ(copy->def()->scope.c_str(), "level");
    // The shader "s" is not loaded, so the value exists just as text in the definition and must be
    // copied from there.
    EXPECT_EQ(copy->def()->parameters.at(FixedSymbolize("u_value")), "3");

    // A missing source gives null and is not an error.
    EXPECT_EQ(manager->clone(FixedSymbolize("absent"), FixedSymbolize("x")), nullptr);

    // Not requested: the next pass unloads the clone.
    request("source", "level", R"(<material shader="s"/>)");
    manager->processRequests();
    EXPECT_EQ(find("mine"), nullptr);
}

// Properties are found by class and name and then applied to a live material. Enumerated fields
// read back as labels, such as "one", and not as numbers.
TEST_F(MaterialTest, LivePropertiesReadTheMaterial)
{
    request("live", "level", R"(<material wrapMode="clampToEdge" dstBlendFactor="one"/>)");
    manager->processRequests();
    Material* material = find("live");
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    std::vector<PropertyBase*> names;
    properties->getClassProperties(names, "Material::Def");
    std::string order;
    for (PropertyBase* p : names)
        order += std::string(p->name().c_str()) + " ";
    // The list has a fixed order and no pointSize, which agrees with that field not being saved.
    EXPECT_EQ(order, "shader srcBlendFactor dstBlendFactor enableBlending textureScale wrapMode lineWidth rtt ");
    EXPECT_EQ(properties->get("Material", "wrapMode")->toString(material), "clampToEdge");
    EXPECT_EQ(properties->get("Material", "dstBlendFactor")->toString(material), "one");
    properties->get("Material", "lineWidth")->setString(material, "4");
    EXPECT_EQ(material->lineWidth, 4.0f);
    // Empty because no shader is bound.
    EXPECT_EQ(properties->get("Material", "shader")->toString(material), "");
}

// Ids run from 0 to 9999, so 10000 is the first one outside. EXPECT_DEATH runs the call in a child
// process, and this one goes on with its pool intact.
TEST_F(MaterialTest, HandleOutsideThePoolIsFatal)
{
    EXPECT_DEATH(manager->isValid(PoolHandle::make(1, 0, 10000)),
                 "PoolHandle out of range, probably due to an uninitialised handle");
}

TEST_F(MaterialTest, TenThousandMaterialsFitAndOneMoreIsFatal)
{
    // One definition serves all the loads, which works because load leaves ownership with the
    // caller.
    std::unique_ptr<Material::Def> def(defFrom("<material/>"));
    char name[32];
    for (int i = 0; i < 10000; ++i) {
        std::snprintf(name, sizeof name, "m%d", i);
        manager->load(FixedSymbolize(name), def.get());
    }
    EXPECT_EQ(manager->materialCount(), 10000u);
    // Past 2047 the mask's key saturates; the face keeps the true id. The
    // pool is full, so every id up to 9999 is held; which name holds the last
    // one depends on the order earlier runs gave ids back.
    Material* last = manager->material(9999u);
    ASSERT_NE(last, nullptr);
    uint64_t mask = 0;
    RenderMask::setMaterial(mask, last);
    EXPECT_EQ(RenderMask::getMaskValue(mask, RenderMask::MaterialId), 2047u);
    EXPECT_EQ(last->id(), 9999u);
    // The pattern is a regular expression, so the parentheses of the message are escaped. The
    // failing load happens in the child process.
    EXPECT_DEATH(manager->load(FixedSymbolize("oneTooMany"), def.get()), "Pool is full \\(size: 10000\\)");
}

} // namespace
