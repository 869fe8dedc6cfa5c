// The user's brightness settings: configuration, and the post-processing
// material of the global resources they write at each level load.
#include "DrawingGLTest.h"

#include "graphics/Material.h"
#include "graphics/MaterialManager.h"
#include "graphics/Shader.h"
#include "graphics/UserBrightness.h"

using namespace KRN;
using KRN::Test::DrawingGL;

namespace {

class UserBrightnessGL : public DrawingGL {
protected:
    void SetUp() override
    {
        DrawingGL::SetUp();
        material = Singleton<MaterialManager>::instance()->getIfLoaded(FixedSymbolize("pp_colorandlight"));
        ASSERT_NE(material, nullptr);
        brightness = Singleton<UserBrightnessConfig>::instance();
    }

    void TearDown() override
    {
        brightness->onLevelEnded();
        // The material belongs to the global resources and outlives the test, so the values
        // written to it are put back to neutral: 1 for exposure and gamma, 0 for offset.
        // onLevelEnded() comes first so that the settings are unbound from it.
        for (const char* name : {"userExposure", "userGamma"})
            *value(name) = 1.0f;
        *value("userOffset") = 0.0f;
        Singleton<UserBrightnessConfig>::destroyInstance();
        DrawingGL::TearDown();
    }

    // Points at the float stored in the material itself, so a test can plant a value as well as
    // read one.
    float* value(const char* name) const { return material->parameter(FixedSymbolize(name))->valueAs<float>(); }

    Material* material = nullptr;
    UserBrightnessConfig* brightness = nullptr;
};

TEST_F(UserBrightnessGL, StartsNeutralAndTakesTheConfiguration)
{
    brightness->init();
    EXPECT_EQ(brightness->exposure(), 1.0f);
    EXPECT_EQ(brightness->gamma(), 1.0f);
    EXPECT_EQ(brightness->offset(), 0.0f);
    EXPECT_EQ(brightness->boundMaterial(), nullptr);

    brightness->onLevelLoaded();
    ASSERT_EQ(brightness->boundMaterial(), material);
    configure("brightness", "exposure", "1.5");
    EXPECT_EQ(brightness->exposure(), 1.5f);
    EXPECT_EQ(*value("userExposure"), 1.5f) << "written at once while bound";
}

TEST_F(UserBrightnessGL, ValuesChangedBetweenLevelsReachTheNextLevel)
{
    brightness->init();
    brightness->onLevelLoaded();
    brightness->onLevelEnded();
    *value("userExposure") = -7.0f;
    // The -7 planted above is a value no setting here produces, so finding it again proves that
    // setExposure() leaves the material alone between levels.
    brightness->setExposure(2.0f);
    brightness->setGamma(1.2f);
    brightness->setOffset(0.1f);
    EXPECT_EQ(*value("userExposure"), -7.0f) << "stored only";
    // Loading a level binds the material again and writes all three stored values.
    brightness->onLevelLoaded();
    EXPECT_EQ(*value("userExposure"), 2.0f);
    EXPECT_FLOAT_EQ(*value("userGamma"), 1.2f);
    EXPECT_FLOAT_EQ(*value("userOffset"), 0.1f);
}

} // namespace
