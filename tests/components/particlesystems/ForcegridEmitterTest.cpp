// The Forcegrid emitter shape over a real wind grid: births only where the
// wind is strong enough, carried by it.
#include "components/spatial/GridFixture.h"

#include "components/particlesystems/ParticleSystem.h"
#include "components/spatial/ForceGrid.h"
#include "gameflow/PackageManager.h"
#include "resources/ForceGridResourceManager.h"

#include <cmath>
#include <cstdlib>

using namespace KRN;

namespace {

class ForcegridEmitterTest : public KRN::Test::GridTest {
protected:
    void TearDown() override
    {
        Singleton<ForceGridResourceManager>::destroyInstance();
        Singleton<PackageManager>::instance()->clear();
        GridTest::TearDown();
    }

    // A grid of cells of 6 over a 100 x 80 frame from (-50, -40): strong
    // wind (3, 0) left of x = 0, a breeze (0.5, 0) right of it.
    ForceGrid* windGrid()
    {
        ForceGridResource::Def def;
        def.cells = V2u(166, 166);
        def.scope = FixedSymbolize("level");
        Singleton<ForceGridResourceManager>::instance()->load(FixedSymbolize("staticgrid0"), &def);
        camera(V4f(-50.0f, -40.0f, 100.0f, 80.0f));
        ForceGrid* grid = load(R"(<node name="forceGrid"><ForceGrid cellSize="6"/></node>)")->getComponent<ForceGrid>();
        for (u32 y = 0; y < grid->gridSize().y; ++y)
            for (u32 x = 0; x < grid->gridSize().x; ++x)
                grid->cells()[y * grid->gridSize().x + x].staticForce =
                    grid->cellCenter(x, y).x < 0.0f ? V2f(3.0f, 0.0f) : V2f(0.5f, 0.0f);
        return grid;
    }
};

TEST_F(ForcegridEmitterTest, ParticlesAreBornOnlyInStrongWindAndCarriedByIt)
{
    ForceGrid* grid = windGrid();
    std::srand(3);
    Node* node = load(R"(<node name="gust"><ParticleSystem shape="Forcegrid" size="24 24" emissionRate="300" )"
                      R"(lifetime="0.5" forceFactor="2" mass="1" massRange="0.5" needsCamera="false"/></node>)");
    ParticleSystem* s = node->getComponent<ParticleSystem>();
    ASSERT_EQ(s->forceGrid(), grid);
    s->update(UpdateStage::FrameSimulate);
    for (int i = 0; i < 60; ++i)
        s->update(UpdateStage::TickPostPhysics);
    // About a hundred shares paid; only those falling in the strong half live.
    EXPECT_GT(s->particleCount(), 25);
    EXPECT_LT(s->particleCount(), 75);
    for (i32 i = 0; i < s->particleCount(); ++i) {
        const Particle& p = s->particles()[i];
        const V2f f = grid->getForceAt(p.position, ForceType::combinedForce);
        EXPECT_EQ(f, V2f(3.0f, 0.0f)) << p.position.x;
        EXPECT_GE(p.mass, 0.5f);
        EXPECT_LE(p.mass, 1.5f);
        EXPECT_NEAR(p.velocity.x, 6.0f / p.mass, 1e-4f);
        EXPECT_EQ(p.velocity.y, 0.0f);
        EXPECT_EQ(p.rotation, 0.0f);
    }
    // A threshold below the breeze lets both halves give birth.
    s->forceSpawnThreshold = 0.4f;
    s->reset();
    for (int i = 0; i < 60; ++i)
        s->update(UpdateStage::TickPostPhysics);
    EXPECT_GT(s->particleCount(), 90);
}

} // namespace
