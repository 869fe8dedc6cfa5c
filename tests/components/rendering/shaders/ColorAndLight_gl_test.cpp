// The post-processing parameter components write into "pp_colorandlight"
// of the global resources; the picture goes through it and is read back.
#include "components/rendering/RenderingTest.h"

#include "components/rendering/shaders/ColorTemperature.h"
#include "components/rendering/shaders/ConfigurePostprocessing.h"
#include "components/rendering/shaders/Exposure.h"
#include "components/rendering/shaders/HueShiftLigthness.h"
#include "components/rendering/shaders/Noise.h"
#include "components/rendering/shaders/TonemapFilmic.h"
#include "graphics/Material.h"
#include "graphics/MaterialManager.h"
#include "graphics/RenderChain.h"
#include "graphics/Shader.h"

#include <cmath>
#include <limits>

using namespace KRN;
using KRN::Test::RenderingGL;

namespace {

// Checks when five post-processing components push their values into one shared material, and when
// a switched-off component or an inactive node holds them back. The fixture fills the parameters
// with the sentinel -7 before each test, so a value still at -7 afterwards shows that no write
// took place. Tests load a node from XML, drive the component through its setters or its active
// switch, and compare the parameters. Since the material outlives each test, TearDown has to put
// usable values back. The last test renders through the material and checks the resulting pixel
// instead.
constexpr float Untouched = -7.0f;

// The float parameters that SetUp marks and TearDown restores. Each name must exist in the
// material as a float, because value() dereferences the lookup unchecked. "shiftColor" is a V3f
// and is handled through shift().
const char* const FloatParameters[] = {"exposure", "offset", "gamma", "applyHSL", "saturation", "ligthness",
                                       "noiseFactor", "noiseStrength", "filmicTMShoulderStrength",
                                       "filmicTMLinearStrength", "filmicTMLinearAngle", "filmicTMToeStrength",
                                       "filmicTMToeNumerator", "filmicTMToeDenominator", "filmicTMLinearWhitePoint",
                                       "tonemap"};

class ColorAndLightGL : public RenderingGL {
protected:
    void SetUp() override
    {
        RenderingGL::SetUp();
        // Looked up after the base SetUp. The assertion keeps the test body from running with a
        // null material, but gtest still calls TearDown.
        material = Singleton<MaterialManager>::instance()->getIfLoaded(FixedSymbolize("pp_colorandlight"));
        ASSERT_NE(material, nullptr);
        for (const char* name : FloatParameters)
            *value(name) = Untouched;
        *shift() = V3f(Untouched);
    }

    void TearDown() override
    {
        // What the material declares, for the tests after this one.
        if (!material) {
            // Reached when SetUp's assertion failed, or when a test cleared the pointer and did
            // not get the material back. There are no parameters to restore then, but the base
            // class still has to clean up.
            RenderingGL::TearDown();
            return;
        }
        for (const char* name : FloatParameters)
            *value(name) = 0.0f;
        // Must follow the zeroing loop, which covers these four names too.
        for (const char* name : {"exposure", "gamma", "saturation", "ligthness"})
            *value(name) = 1.0f;
        *shift() = V3f(1.0f);
        // Path and sprite node factory are global state as well: tests here set paths 1 and 2, and
        // one installs a factory lambda.
        manager->setPostProcessingPath(0);
        RenderChain::spriteNodes() = {};
        RenderingGL::TearDown();
    }

    // Looks the parameter up on each call, so it follows the pointer when a test reloads the
    // material.
    float* value(const char* name) const { return material->parameter(FixedSymbolize(name))->valueAs<float>(); }
    V3f* shift() const { return material->parameter(FixedSymbolize("shiftColor"))->valueAs<V3f>(); }

    // Builds a one-component node whose tag is the type's registered name and returns that
    // component, or null if loading fails. The flag sets the node's active attribute, not the
    // component's, so attributes of exposure="3" with false give an inactive node holding an
    // Exposure whose own switch is not mentioned.
    template <class T>
    T* component(const char* attributes, bool nodeActive = true)
    {
        const std::string xml = std::string("<node name=\"grade\" active=\"") + (nodeActive ? "true" : "false") +
                                "\"><" + T::_info.name.c_str() + " " + attributes + "/></node>";
        Node* node = load(xml.c_str());
        return node ? node->getComponent<T>() : nullptr;
    }

    Material* material = nullptr;
};

// Which live changes reach the material while the component is off.
TEST_F(ColorAndLightGL, SettersWriteOnlyUnderTheirGuard)
{
    struct Case {
        const char* className;
        const char* property;
        // The material's name for the value, which can differ from the property's: applyFactor
        // ends up in "tonemap".
        const char* parameter;
        // True where the setter writes regardless of the component's active state.
        bool writesWhileOff;
    };
    // TonemapFilmic is mixed: its curve setters write while off, but applyFactor does not, so
    // changing it cannot turn the tonemapping back on.
    const Case cases[] = {
        {"Exposure", "exposure", "exposure", false},
        {"Exposure", "offset", "offset", false},
        {"Exposure", "gamma", "gamma", false},
        {"HueShiftLigthness", "saturation", "saturation", true},
        {"HueShiftLigthness", "ligthness", "ligthness", true},
        {"Noise", "noiseFactor", "noiseFactor", false},
        {"Noise", "noiseStrength", "noiseStrength", false},
        {"TonemapFilmic", "shoulderStrength", "filmicTMShoulderStrength", true},
        {"TonemapFilmic", "linearStrength", "filmicTMLinearStrength", true},
        {"TonemapFilmic", "linearAngle", "filmicTMLinearAngle", true},
        {"TonemapFilmic", "toeStrength", "filmicTMToeStrength", true},
        {"TonemapFilmic", "toeNumerator", "filmicTMToeNumerator", true},
        {"TonemapFilmic", "toeDenimonator", "filmicTMToeDenominator", true},
        {"TonemapFilmic", "linearWhitePoint", "filmicTMLinearWhitePoint", true},
        {"TonemapFilmic", "applyFactor", "tonemap", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + "." + c.property);
        const std::string xml = std::string("<node name=\"grade\"><") + c.className + "/></node>";
        Node* node = load(xml.c_str());
        ASSERT_NE(node, nullptr);
        // Found by class name because the type varies from case to case, which rules out the
        // templated getter.
        Component* component =
            ComponentManager::getComponent(ComponentManager::typeSafe(c.className), node->components());
        ASSERT_NE(component, nullptr);
        // On: every setter writes, even past the hint's maximum.
        const float big = 25000.0f, half = 0.5f;
        ASSERT_TRUE(node->setPropertyValue(c.className, c.property, &big));
        EXPECT_EQ(*value(c.parameter), 25000.0f);
        // Switching off can itself write, as Exposure does with 1, so the sentinel goes in after
        // this call. Set earlier, it would be overwritten and the guard check below would compare
        // the wrong value.
        component->setActive(false);
        *value(c.parameter) = Untouched;
        ASSERT_TRUE(node->setPropertyValue(c.className, c.property, &half));
        // For Exposure.exposure the parameter goes 25000, then -7, and stays -7; for
        // HueShiftLigthness.saturation the last step gives 0.5.
        EXPECT_EQ(*value(c.parameter), c.writesWhileOff ? 0.5f : Untouched);
        // The next case loads a node of the same name, so this one goes first.
        NodeManager::destroy(node, false);
    }
}

TEST_F(ColorAndLightGL, SwitchingOnAndOffWritesTheActivationValues)
{
    struct Case {
        const char* className;
        const char* attributes;
        // The first list is checked after loading and again after switching back on, the second
        // after switching off. Untouched in the second list means that switching off must leave
        // that parameter alone.
        std::vector<std::pair<const char*, float>> on, off;
    };
    const Case cases[] = {
        {"Exposure", R"(exposure="2" offset="0.1" gamma="1.5")",
         {{"exposure", 2.0f}, {"offset", 0.1f}, {"gamma", 1.5f}},
         {{"exposure", 1.0f}, {"offset", 0.0f}, {"gamma", 1.0f}}},
        {"HueShiftLigthness", R"(saturation="0.5" ligthness="1.25")",
         {{"applyHSL", 1.0f}, {"saturation", 0.5f}, {"ligthness", 1.25f}},
         {{"applyHSL", 0.0f}, {"saturation", 0.0f}, {"ligthness", 0.0f}}},
        {"Noise", R"(noiseFactor="0.3" noiseStrength="0.6")", {{"noiseFactor", 0.3f}},
         {{"noiseFactor", 0.0f}, {"noiseStrength", Untouched}}},
        {"TonemapFilmic", R"(applyFactor="0.8")", {{"tonemap", 0.8f}},
         {{"tonemap", 0.0f}, {"filmicTMShoulderStrength", Untouched}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        const std::string xml = std::string("<node name=\"grade\"><") + c.className + " " + c.attributes + "/></node>";
        Node* node = load(xml.c_str());
        ASSERT_NE(node, nullptr);
        Component* component =
            ComponentManager::getComponent(ComponentManager::typeSafe(c.className), node->components());
        for (const auto& [name, v] : c.on)
            EXPECT_FLOAT_EQ(*value(name), v) << name << " at level load";
        // Wipes what loading wrote, so the values checked next can come only from switching off.
        for (const char* name : FloatParameters)
            *value(name) = Untouched;
        component->setActive(false);
        for (const auto& [name, v] : c.off)
            EXPECT_FLOAT_EQ(*value(name), v) << name << " switched off";
        // Exposure's parameter has gone 2, -7, 1 by now; reading 2 again shows that activation
        // rewrites the stored value.
        component->setActive(true);
        for (const auto& [name, v] : c.on)
            EXPECT_FLOAT_EQ(*value(name), v) << name << " switched on";
        NodeManager::destroy(node, false);
    }
}

TEST_F(ColorAndLightGL, ComponentsOnAnInactiveNodeWriteOnlyWhatTheirGuardsAllow)
{
    Exposure* exposure = component<Exposure>(R"(exposure="3")", false);
    ASSERT_NE(exposure, nullptr);
    EXPECT_EQ(*value("exposure"), Untouched) << "nothing at level load";
    exposure->setExposure(4.0f);
    EXPECT_EQ(*value("exposure"), Untouched) << "stored only";
    // The component's own switch is enough: nothing here activates the node, yet the stored 4 is
    // written.
    exposure->setActive(true);
    EXPECT_EQ(*value("exposure"), 4.0f);

    TonemapFilmic* tonemap = component<TonemapFilmic>(R"(toeDenimonator="0.45" applyFactor="0.7")", false);
    ASSERT_NE(tonemap, nullptr);
    EXPECT_FLOAT_EQ(*value("filmicTMToeDenominator"), 0.45f) << "the curve is written";
    EXPECT_EQ(*value("tonemap"), Untouched) << "the factor is not";

    HueShiftLigthness* hsl = component<HueShiftLigthness>("", false);
    ASSERT_NE(hsl, nullptr);
    hsl->setLigthness(2.0f);
    EXPECT_EQ(*value("ligthness"), 2.0f);
    // Accepts the sentinel as well as 0; what matters is that the HSL step is not turned on.
    EXPECT_NE(*value("applyHSL"), 1.0f);
}

TEST_F(ColorAndLightGL, ColourTemperatureLooksTheTableUp)
{
    // Entries are 100 K apart starting at 1000 K, so the index is (kelvin - 1000) / 100: 5000 K is
    // entry 40, and 6550 K gives 55.5, the mean of entries 55 and 56.
    const auto& table = ColorTemperature::TABLE;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float kelvin;
        V3f colour;
    };
    // Temperatures below or above the table take the first or last entry, and NaN takes the first.
    const Case cases[] = {
        {5000.0f, V3f(1.0f, 0.7792f, 0.6180f)},
        {1050.0f, (table[0] + table[1]) * 0.5f},
        {500.0f, table[0]},
        {50000.0f, table[390]},
        {nan, table[0]},
        {6550.0f, (table[55] + table[56]) * 0.5f},
    };
    ColorTemperature* temperature = component<ColorTemperature>("");
    ASSERT_NE(temperature, nullptr);
    EXPECT_EQ(*shift(), V3f(1.0f, 0.7792f, 0.6180f)) << "the default 5000 K at level load";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kelvin);
        temperature->setKelvin(c.kelvin);
        for (int i = 0; i < 3; ++i) {
            // Interpolation rounds, hence the small tolerance per channel.
            EXPECT_NEAR((*shift())[i], c.colour[i], 1e-6f);
            EXPECT_NEAR(temperature->color()[i], c.colour[i], 1e-6f);
        }
    }
    // The clamping applies to the lookup, not to the stored temperature.
    temperature->setKelvin(500.0f);
    EXPECT_EQ(temperature->kelvin(), 500.0f) << "stored unclamped";

    // Off means a white tint, which leaves the picture's colour unchanged.
    temperature->setActive(false);
    EXPECT_EQ(*shift(), V3f(1.0f));
    EXPECT_EQ(temperature->color(), V3f(1.0f));
    temperature->setKelvin(5000.0f);
    EXPECT_EQ(*shift(), V3f(1.0f)) << "ignored while off";
    EXPECT_EQ(temperature->color(), V3f(1.0f));
    // The kelvin set while off was stored after all: without it, activation would look up the
    // earlier 500 K and give entry 0.
    temperature->setActive(true);
    EXPECT_EQ(*shift(), V3f(1.0f, 0.7792f, 0.6180f));

    *shift() = V3f(Untouched);
    ColorTemperature* inactive = component<ColorTemperature>("kelvin=\"3000\"", false);
    ASSERT_NE(inactive, nullptr);
    EXPECT_EQ(*shift(), V3f(Untouched)) << "nothing from an inactive one";
}

TEST_F(ColorAndLightGL, TheTemperatureTableKeepsItsReferencesAndItsShape)
{
    const auto& table = ColorTemperature::TABLE;
    const std::pair<int, V3f> listed[] = {
        {0, {1.0f, 0.0401f, 0.0f}},       {5, {1.0f, 0.1515f, 0.0f}},       {9, {1.0f, 0.2272f, 0.0f}},
        {10, {1.0f, 0.2484f, 0.0061f}},   {15, {1.0f, 0.3577f, 0.0640f}},   {20, {1.0f, 0.4589f, 0.1483f}},
        {25, {1.0f, 0.5515f, 0.2520f}},   {30, {1.0f, 0.6354f, 0.3684f}},   {35, {1.0f, 0.7111f, 0.4919f}},
        {40, {1.0f, 0.7792f, 0.6180f}},   {45, {1.0f, 0.8403f, 0.7437f}},   {50, {1.0f, 0.8952f, 0.8666f}},
        {55, {1.0f, 0.9445f, 0.9853f}},   {56, {0.9917f, 0.9458f, 1.0f}},   {60, {0.9102f, 0.9000f, 1.0f}},
        {70, {0.7644f, 0.8139f, 1.0f}},   {80, {0.6693f, 0.7541f, 1.0f}},   {90, {0.6033f, 0.7106f, 1.0f}},
        {110, {0.5187f, 0.6519f, 1.0f}},  {140, {0.4493f, 0.6007f, 1.0f}},  {190, {0.3928f, 0.5565f, 1.0f}},
        {240, {0.3642f, 0.5331f, 1.0f}},  {290, {0.3471f, 0.5188f, 1.0f}},  {340, {0.3357f, 0.5091f, 1.0f}},
        {390, {0.3277f, 0.5022f, 1.0f}},
    };
    for (const auto& [i, colour] : listed)
        EXPECT_EQ(table[size_t(i)], colour) << "entry " << i;
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        // Each colour is scaled so that its largest channel is exactly 1.
        EXPECT_EQ(std::max({table[i].r, table[i].g, table[i].b}), 1.0f);
        // Red is the full channel up to entry 55 (6500 K), and blue from entry 56 (6600 K) on.
        if (i <= 55) {
            EXPECT_EQ(table[i].r, 1.0f);
        }
        if (i <= 9) {
            EXPECT_EQ(table[i].b, 0.0f);
        }
        if (i >= 56) {
            EXPECT_EQ(table[i].b, 1.0f);
        }
        if (i > 0) {
            EXPECT_LE(table[i].r, table[i - 1].r);
            EXPECT_GE(table[i].b, table[i - 1].b);
            // Green climbs to its peak at entry 56 and falls from there, while red never rises and
            // blue never falls.
            if (i <= 56) {
                EXPECT_GE(table[i].g, table[i - 1].g);
            } else {
                EXPECT_LE(table[i].g, table[i - 1].g);
            }
        }
        EXPECT_LE(table[i].g, 0.9458f);
    }
}

TEST_F(ColorAndLightGL, AMaterialWithoutTheParametersTakesNoWrite)
{
    // Without "pp_colorandlight" the default material, which declares none of them, stands in.
    Singleton<MaterialManager>::instance()->unload(FixedSymbolize("pp_colorandlight"));
    // The old pointer must not be used after unloading; null also makes TearDown skip the restore
    // if an assertion ends the test early.
    material = nullptr;
    Exposure* exposure = component<Exposure>(R"(exposure="2")");
    ColorTemperature* temperature = component<ColorTemperature>("");
    ASSERT_TRUE(exposure && temperature);
    EXPECT_TRUE(exposure->bound());
    EXPECT_STREQ(exposure->boundMaterial()->name().c_str(), "defaultMaterial");
    // These calls have no parameter to write to; the stored exposure must still change and survive
    // switching off.
    exposure->setExposure(3.0f);
    temperature->setKelvin(2000.0f);
    exposure->setActive(false);
    EXPECT_EQ(exposure->exposure(), 3.0f);
    // Brings the material back for TearDown and for later tests.
    ASSERT_TRUE(KRN::Test::loadGlobalResources());
    material = Singleton<MaterialManager>::instance()->getIfLoaded(FixedSymbolize("pp_colorandlight"));
    ASSERT_NE(material, nullptr);
}

TEST_F(ColorAndLightGL, APostProcessingPathOutlivesItsComponent)
{
    // Starts from a known path, so the 1 below can come only from loading the node.
    manager->setPostProcessingPath(0);
    Node* node = load(R"(<node name="pp"><ConfigurePostprocessing active="false" postProcessingPath="1"/></node>)");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(manager->postProcessingPath(), 1u) << "from the Def of an inactive component";
    auto* configure = node->getComponent<ConfigurePostprocessing>();
    // Changing the manager directly shows that the component's getter reads the manager rather
    // than a copy of its own.
    manager->setPostProcessingPath(2);
    EXPECT_EQ(configure->postProcessingPath(), 2u) << "the render manager's path";
    NodeManager::destroy(node, false);
    EXPECT_EQ(manager->postProcessingPath(), 2u);
}

TEST_F(ColorAndLightGL, ThePictureIsTintedByTheColourTemperature)
{
    // A white scene through "pp_colorandlight" with the stock values and 5000 K.
    for (const char* name : FloatParameters)
        *value(name) = 0.0f;
    // With gains of 1 and the other effects at 0, the tint is the only change left in the picture.
    for (const char* name : {"exposure", "gamma", "saturation", "ligthness"})
        *value(name) = 1.0f;
    *value("filmicTMToeDenominator") = 0.3f;
    *value("filmicTMLinearWhitePoint") = 11.2f;
    *shift() = V3f(1.0f);
    // These are not in FloatParameters, so the fixture neither marks nor restores them.
    for (const char* name : {"userExposure", "userGamma"})
        *value(name) = 1.0f;
    *value("userOffset") = 0.0f;
    // Loaded after the tint was reset to white, which would otherwise overwrite the component's
    // colour.
    ASSERT_NE(component<ColorTemperature>(R"(kelvin="5000")"), nullptr);

    // Stands in for a template: ignores the template argument and builds a bare node with a
    // SpriteRenderer, or returns null if that cannot be added.
    RenderChain::spriteNodes().createFromTemplate = [](const char*, const char* name) {
        Node* node = NodeManager::create(name, FixedSymbol());
        node->fromDef(Node::defaultDef());
        node->updatePathName(false);
        return node->addComponent(FixedSymbolize("SpriteRenderer")) ? node : nullptr;
    };
    manager->setPostProcessingMaterials({FixedSymbolize("pp_colorandlight")});
    manager->setPostProcessingPath(0);
    manager->setPostProcessing(true);
    // The chain's nodes have to exist before drawing; the assertion below looks one up by name.
    manager->predraw();
    ASSERT_NE(NodeManager::getNode(Symbolize("pp_camera1_0")), nullptr);
    box(V2f(-30, -30), V2f(30, 30), V4f(1, 1, 1, 1), Layer::Main);
    frame();
    const auto p = at(32, 32);
    EXPECT_NEAR(p[0], 255, 1);
    // White times the tint: 0.7792 * 255 is about 198.7 and 0.6180 * 255 about 157.6, so the
    // tolerance covers rounding to whole bytes.
    EXPECT_NEAR(p[1], 0.7792 * 255, 1.5);
    EXPECT_NEAR(p[2], 0.6180 * 255, 1.5);
    // TearDown resets the path but not this switch.
    manager->setPostProcessing(false);
}

} // namespace
