/*
 * Checks how a node's position, rotation, shear and scale become a matrix, world values and
 * bounds, and how a matrix is split back into those parts. The tests build small node trees, set a
 * few parts and compare the results with numbers worked out by hand. Several read a value, change
 * a node above or below and read again, so a cached transform, box or layer that was not refreshed
 * shows up as the old number. Bounds come from Box components; after writing a Box's size the
 * tests mark its node's local box dirty.
 */
#include "core/scene/SceneFixture.h"

#include "gameflow/SavegameManager.h"
#include "math/Math.h"

#include <cmath>

using namespace KRN;
using namespace KRN::Test;

namespace {

// A quarter turn takes (x, y) to (-y, x), so a point on the x axis lands on the y axis.
constexpr float HalfPi = Math<float>::HALF_PI;

// The tolerance is absolute and applies to x and y apart. Exact comparison would fail after a
// turn, because the float sine and cosine of HalfPi are not exactly 1 and 0.
void expectTransformedNear(V2f actual, V2f expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// The matrix the node's local transform gives from the identity.
M23f local(V2f position, float rotation, V2f shear, V2f scale)
{
    Node* n = NodeManager::create("m", FixedSymbolize("level"));
    n->setPosition(position);
    n->setRotation(rotation);
    n->setShear(shear);
    n->setScale(scale);
    M23f m(1.0f);
    n->localTransformation(&m);
    // The node serves this one calculation; m is a value of its own and outlives it.
    NodeManager::destroy(n, false);
    return m;
}

using NodeTransformTest = SceneTest;

} // namespace

TEST_F(NodeTransformTest, ChildKeepsWorldPositionUnderRotatedScaledParent)
{
    Node* parent = node("parent");
    Node* kid = child(parent, "kid");
    parent->setRotation(HalfPi);
    parent->setScale(V2f(2.0f, 2.0f));
    kid->setPosition(V2f(10.0f, 0.0f));
    // The parent's scale doubles (10, 0) to (20, 0) before its rotation turns that to (0, 20).
    expectTransformedNear(kid->worldPosition(), V2f(0.0f, 20.0f));
    EXPECT_NEAR(kid->worldRotation(), HalfPi, 1e-5f);
    expectTransformedNear(kid->worldScale(), V2f(2.0f, 2.0f));

    // The cache follows a later move of the parent.
    parent->setPosition(V2f(5.0f, 5.0f));
    expectTransformedNear(kid->worldPosition(), V2f(5.0f, 25.0f));
    // The point (1, 0) is (11, 0) in the parent's space, (22, 0) scaled, (0, 22) turned and (5,
    // 27) moved. The next check takes the same way back.
    expectTransformedNear(kid->localToGlobal(V2f(1.0f, 0.0f)), V2f(5.0f, 27.0f));
    expectTransformedNear(kid->globalToLocal(V2f(5.0f, 27.0f)), V2f(1.0f, 0.0f));
}

TEST_F(NodeTransformTest, ChildWithoutParentTransformIgnoresItsParent)
{
    Node* parent = node("parent");
    Node* kid = child(parent, "kid");
    kid->setUseParentTransform(false);
    kid->setPosition(V2f(10.0f, 0.0f));
    parent->setRotation(HalfPi);
    parent->setScale(V2f(2.0f, 2.0f));
    parent->setPosition(V2f(-3.0f, 7.0f));
    expectTransformedNear(kid->worldPosition(), V2f(10.0f, 0.0f));
    // Its bounds do not make the parent's either (outside edit mode).
    Singleton<SavegameManager>::instance()->setUser(FixedSymbolize("player"));
    add<Box>(kid)->size = V2f(2.0f, 2.0f);
    kid->setLocalBoundingBoxDirty();
    const AxisAlignedBox2f& box = parent->boundingBox();
    // The parent has no box of its own, so without the kid's its bounds are the single point of
    // its position.
    expectTransformedNear(box.min, V2f(-3.0f, 7.0f));
    expectTransformedNear(box.max, V2f(-3.0f, 7.0f));
    // The manager is a singleton, so a user left set here would still be set for tests that run
    // later.
    Singleton<SavegameManager>::instance()->setUser(FixedSymbol());
}

TEST_F(NodeTransformTest, PivotTakesNoPartInTheTransform)
{
    Node* n = node("n");
    n->setPosition(V2f(1.0f, 2.0f));
    n->setRotation(HalfPi);
    n->setPivot(V2f(3.0f, 0.0f));
    expectTransformedNear(n->worldPosition(), V2f(1.0f, 2.0f));
    // The pivot is turned with the node: (3, 0) becomes (0, 3), and added to the position (1, 2)
    // gives (1, 5).
    expectTransformedNear(n->pivotWorldPosition(), V2f(1.0f, 5.0f));
}

TEST_F(NodeTransformTest, ShearAppliesBetweenRotationAndScale)
{
    const M23f m = local(V2f(0.0f), 0.0f, V2f(0.5f, 0.0f), V2f(1.0f, 2.0f));
    // c1 = scale.y * (c1 + shear.x * c0)
    expectTransformedNear(m[0], V2f(1.0f, 0.0f));
    // c1 starts as (0, 1), becomes (0.5, 1) with the shear and (1, 2) with the scale. Scaling
    // before shearing would give (0.5, 2).
    expectTransformedNear(m[1], V2f(1.0f, 2.0f));
}

TEST_F(NodeTransformTest, SetTransformationGivesBackItsParts)
{
    Node* n = node("n");
    // Scale (-2, 1) with a further half turn would make the same matrix. The checks below pin the
    // split that keeps scale.x positive and puts the mirroring in scale.y.
    n->setTransformation(local(V2f(3.0f, 4.0f), 0.5f, V2f(0.25f, 0.0f), V2f(2.0f, -1.0f)));
    expectTransformedNear(n->position(), V2f(3.0f, 4.0f));
    EXPECT_NEAR(n->rotation(), 0.5f, 1e-5f);
    expectTransformedNear(n->shear(), V2f(0.25f, 0.0f));
    expectTransformedNear(n->scale(), V2f(2.0f, -1.0f));
}

TEST_F(NodeTransformTest, YShearComesBackAsXShear)
{
    const M23f m = local(V2f(0.0f), 0.3f, V2f(0.0f, 0.4f), V2f(1.5f, 1.0f));
    Node* n = node("n");
    n->setTransformation(m);
    // The 2x2 part of the matrix has four numbers, too few to tell two shears, two scales and a
    // rotation apart. The split leaves shear.y at zero, and the other parts take up its effect.
    EXPECT_NEAR(n->shear().y, 0.0f, 1e-6f);
    EXPECT_NE(n->shear().x, 0.0f);
    // Same matrix, other parts.
    M23f again(1.0f);
    n->localTransformation(&again);
    for (int c = 0; c < 3; ++c)
        expectTransformedNear(again[c], m[c]);
}

TEST_F(NodeTransformTest, DegenerateScaleDecomposesWithoutDividingByZero)
{
    struct Case {
        V2f scale;
        float rotation;
    };
    // A zero scale wipes out one column of the matrix, or both. With (0, 1) the rotation can be
    // read only from the second column, with (1, 0) only from the first.
    for (const Case& c : {Case{{0.0f, 1.0f}, 0.7f}, Case{{1.0f, 0.0f}, 0.7f}, Case{{0.0f, 0.0f}, 0.7f}}) {
        Node* n = node("n");
        n->setTransformation(local(V2f(1.0f, 2.0f), c.rotation, V2f(0.0f), c.scale));
        for (float v : {n->position().x, n->position().y, n->rotation(), n->shear().x, n->shear().y, n->scale().x,
                        n->scale().y})
            EXPECT_TRUE(std::isfinite(v));
        expectTransformedNear(n->position(), V2f(1.0f, 2.0f));
        // Only the magnitude of the scale is compared, so its sign is left open.
        expectTransformedNear(glm::abs(n->scale()), c.scale);
        EXPECT_EQ(n->shear(), V2f(0.0f));
        // With both columns zero no direction is left in the matrix, so the rotation then only has
        // to be finite.
        if (c.scale != V2f(0.0f)) {
            EXPECT_NEAR(n->rotation(), c.rotation, 1e-5f);
        }
        // The world decomposition of a flattened child is finite too.
        Node* kid = child(n, "kid");
        EXPECT_TRUE(std::isfinite(kid->worldSkew()));
        EXPECT_TRUE(std::isfinite(kid->worldRotation()));
        for (int col = 0; col < 3; ++col) {
            // A flattened matrix has no true inverse, yet the columns returned must not hold
            // infinity or NaN.
            const V3f inverse = kid->inverseTransformation()[col];
            EXPECT_TRUE(std::isfinite(inverse.x) && std::isfinite(inverse.y));
        }
        NodeManager::destroy(n, false);
    }
}

TEST_F(NodeTransformTest, BoundsCoverSpatialComponentsAndChildren)
{
    Node* parent = node("parent");
    Node* kid = child(parent, "kid");
    Box* box = add<Box>(parent);
    box->size = V2f(4.0f, 2.0f);
    box->center = V2f(1.0f, 0.0f);
    parent->setLocalBoundingBoxDirty();
    parent->setPosition(V2f(10.0f, 0.0f));
    parent->setRotation(HalfPi);
    // Local box (-1,-1)-(3,1), turned a quarter and moved.
    expectTransformedNear(parent->boundingBox().min, V2f(9.0f, -1.0f));
    // Turned, the local box spans -1 to 1 in x and -1 to 3 in y; moving it by 10 in x gives (9,
    // -1)-(11, 3).
    expectTransformedNear(parent->boundingBox().max, V2f(11.0f, 3.0f));

    // A child box grows it; the child sits 10 units up the parent's x axis.
    add<Box>(kid)->size = V2f(2.0f, 2.0f);
    kid->setPosition(V2f(10.0f, 0.0f));
    kid->setLocalBoundingBoxDirty();
    expectTransformedNear(kid->boundingBox().min, V2f(9.0f, 9.0f));
    expectTransformedNear(parent->boundingBox().max, V2f(11.0f, 11.0f));
    // The parent's own box and the kid's (9, 9)-(11, 11) together span (9, -1)-(11, 11).
    expectTransformedNear(parent->size(), V2f(2.0f, 12.0f));

    // A zero-width child does not grow it.
    static_cast<Box*>(kid->components().front())->size = V2f(0.0f, 20.0f);
    // Only the kid is marked, but the parent's box must be worked out again too. If the flat box
    // counted, it would reach from x 0 to x 20 after the turn and max.x would be 20.
    kid->setLocalBoundingBoxDirty();
    expectTransformedNear(parent->boundingBox().max, V2f(11.0f, 3.0f));
}

TEST_F(NodeTransformTest, NodeWithoutExtentIsThePointOfItsPivot)
{
    Node* n = node("n");
    n->setPosition(V2f(2.0f, 3.0f));
    n->setPivot(V2f(1.0f, 1.0f));
    EXPECT_EQ(n->localBoundingBox().min, V2f(0.0f));
    EXPECT_EQ(n->localBoundingBox().max, V2f(0.0f));
    // The pivot enters only the world box: (2, 3) plus (1, 1) is (3, 4), while the local box stays
    // at the origin.
    expectTransformedNear(n->boundingBox().min, V2f(3.0f, 4.0f));
    expectTransformedNear(n->boundingBox().max, V2f(3.0f, 4.0f));
}

TEST_F(NodeTransformTest, MovingAChildRefreshesTheBoxesAbove)
{
    Node* root = node("root");
    Node* mid = child(root, "mid");
    Node* leaf = child(mid, "leaf");
    add<Box>(leaf)->size = V2f(2.0f, 2.0f);
    leaf->setLocalBoundingBoxDirty();
    expectTransformedNear(root->boundingBox().max, V2f(1.0f, 1.0f));
    leaf->setPosition(V2f(5.0f, 0.0f));
    // Root itself is not touched after its first read, so the change must travel up through mid.
    // The leaf's box now ends at 5 + 1 = 6, and mid's scale then doubles (6, 1) to (12, 2).
    expectTransformedNear(root->boundingBox().max, V2f(6.0f, 1.0f));
    mid->setScale(V2f(2.0f, 2.0f));
    expectTransformedNear(root->boundingBox().max, V2f(12.0f, 2.0f));
}

TEST_F(NodeTransformTest, LayersFollowTheNearestAncestorWithOne)
{
    Node* parent = node("parent");
    Node* inherits = child(parent, "inherits");
    Node* own = child(parent, "own");
    own->setLayer(Layer::Front01);
    parent->setLayer(Layer::Main);
    EXPECT_EQ(inherits->effectiveLayer(), Layer::Main);
    EXPECT_EQ(own->effectiveLayer(), Layer::Front01);
    // The inherited layer has already been read once, so this second change shows whether it is
    // looked up anew.
    parent->setLayer(Layer::Back01);
    EXPECT_EQ(inherits->effectiveLayer(), Layer::Back01);
    EXPECT_EQ(own->effectiveLayer(), Layer::Front01);
}

TEST_F(NodeTransformTest, ReparentedSubtreeTakesItsNewParentsTransform)
{
    Node* left = node("left");
    Node* right = node("right");
    left->setPosition(V2f(10.0f, 0.0f));
    right->setPosition(V2f(0.0f, 5.0f));
    right->setRotation(HalfPi);
    Node* kid = node("kid");
    Node* grandchild = child(kid, "grandchild");
    grandchild->setPosition(V2f(1.0f, 0.0f));
    add<Box>(kid)->size = V2f(2.0f, 2.0f);
    kid->setLocalBoundingBoxDirty();
    // Read first, so that the caches hold the transform from before each move.
    expectTransformedNear(grandchild->worldPosition(), V2f(1.0f, 0.0f));
    expectTransformedNear(kid->boundingBox().max, V2f(1.0f, 1.0f));

    // The kid keeps its local position (0, 0) through each move; what changes is the parent
    // transform applied to it and to the grandchild.
    left->addChild(kid->handle);
    expectTransformedNear(kid->worldPosition(), V2f(10.0f, 0.0f));
    expectTransformedNear(grandchild->worldPosition(), V2f(11.0f, 0.0f));
    expectTransformedNear(kid->boundingBox().max, V2f(11.0f, 1.0f));

    left->removeChild(kid->handle);
    right->addChild(kid->handle);
    expectTransformedNear(kid->worldPosition(), V2f(0.0f, 5.0f));
    // The grandchild's offset (1, 0) is turned to (0, 1) by right's rotation and added to (0, 5).
    expectTransformedNear(grandchild->worldPosition(), V2f(0.0f, 6.0f));
    expectTransformedNear(right->boundingBox().max, V2f(1.0f, 6.0f));

    right->removeChild(kid->handle);
    // No new parent follows this time, so the kid's local transform has to become its world
    // transform again.
    kid->orphan();
    expectTransformedNear(kid->worldPosition(), V2f(0.0f, 0.0f));
    expectTransformedNear(grandchild->worldPosition(), V2f(1.0f, 0.0f));
    expectTransformedNear(kid->boundingBox().min, V2f(-1.0f, -1.0f));
}
