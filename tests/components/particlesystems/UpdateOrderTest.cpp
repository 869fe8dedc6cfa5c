// The update order of the affectors that write one field does not follow
// the order in which their classes register (the link's), but the table.
#include "base/Initializer.h"
#include "common/ComponentSupport.h"
#include "components/particlesystems/ColorAffectors.h"
#include "componentsystem/ComponentManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace KRN;
using KRN::Test::shutDownEngine;

namespace {

// Registration order follows the link; the update order is written down.
TEST(ParticleUpdateOrder, TheFadersUpdateInTheWrittenOrderWhicheverRegistersFirst)
{
    auto positionsInStage = [] {
        const std::vector<FixedSymbol> stage = ComponentManager::stageClasses(UpdateStage::FrameAffect);
        auto at = [&](const char* name) {
            return std::find(stage.begin(), stage.end(), FindFixedSymbol(name)) - stage.begin();
        };
        return std::pair{at("AlphaFaderAffector"), at("ColorFaderAffector")};
    };
    auto registerAgain = [](void (*first)(), void (*second)()) {
        shutDownEngine();
        first();
        second();
        Initializer::Initialize(); // the two are registered already: it leaves them
        ComponentManager::init();
        ComponentManager::recreatePools();
    };
    for (bool reversed : {true, false}) {
        SCOPED_TRACE(reversed);
        if (reversed)
            registerAgain(&ColorFaderAffector::preMain, &AlphaFaderAffector::preMain);
        else
            registerAgain(&AlphaFaderAffector::preMain, &ColorFaderAffector::preMain);
        EXPECT_EQ(ColorFaderAffector::_info.type < AlphaFaderAffector::_info.type, reversed);
        const auto [alpha, colour] = positionsInStage();
        const auto size = ptrdiff_t(ComponentManager::stageClasses(UpdateStage::FrameAffect).size());
        ASSERT_LT(colour, size);
        EXPECT_LT(alpha, colour) << "the colour fader's alpha stands";
    }
    EXPECT_TRUE(ComponentManager::isRegistered("ParticleSystem"));
}

} // namespace
