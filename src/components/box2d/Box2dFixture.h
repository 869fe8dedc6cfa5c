#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"
#include "math/Types.h"

#include <box2d/b2_common.h>
#include <box2d/b2_fixture.h>

#include <string>
#include <vector>

class b2Shape;

namespace KRN {

class Box2dBody;
class NodeFilter;
class Path;

// How an override changes the current collision filter (and a reset brings
// back the saved one).
namespace Override {
enum Enum { Add = 0, Remove = 1, Replace = 2 };
}

// Gives the body on its node its shapes: one circle, or the convex pieces of
// a Path (on the node itself, or on the child `pathNode` names), under the
// node's world scale. The material (density, friction, restitution, sensor)
// and the collision filter apply to every Box2D fixture the component made;
// a node may carry several fixture components, each owning its own fixtures.
//
// Filter: category bits, mask bits and allowed categories (the complement of
// the exclude mask), each saved and current, and the group of the body's
// model. Overrides change the current words and do not stack; a reset brings
// the saved word back in one step. While the component is inactive its
// fixtures carry mask 0 and touch nothing.
//
// A mirrored node's shape is built unmirrored: mirroring is flip's.
//
// Events on the node: "onBeginContact" / "onEndContact" (prefixed with the
// component's name and "_" when it has one) while switched on, with a
// Box2dContact; "fixtureUpdated" (payload: this component) after every
// rebuild. "pathChanged" and the editor's edit events of the path's node
// rebuild the shapes.
//
// A NodeFilter of the same name on the node (the component must have a
// name) decides which nodes the fixtures are solved against: a contact with
// a node it rejects still begins and ends but is not solved.
//
// A shape Box2D cannot take is left out with a notice, and the level goes
// on: numbers that are not finite, a shape beyond MaxShapeReach from the
// body's origin, or, on a dynamic body, a shape so small for its distance
// from the origin that Box2D could not centre the body's mass (it sums the
// inertia about the origin in float and takes the centre's share away).
class Box2dFixture : public Component {
    KRN_COMPONENT(Box2dFixture, Component, 0)
public:
    // The enum "ShapeType".
    enum ShapeType : u32 { Circle = 0, Polygon = 2 };
    static constexpr int32_t ShapeTypeEnum = 56;
    // Box2D units from the body's origin.
    static constexpr float MaxShapeReach = 1e5f;
    // Box2D welds a polygon's points closer than this (Box2D units): a
    // polygon with two such points is left out, so a shape narrower than
    // this across an axis is no shape.
    static constexpr float MinShapeSpan = 0.5f * b2_linearSlop;
    // Densities outside 0 .. MaxDensity are refused (with MaxShapeReach it
    // keeps every mass and inertia a finite float).
    static constexpr float MaxDensity = 1e9f;

    struct Def : Component::Def {
        float density = 0.1f;
        float friction = 0.0f;
        float restitution = 0.0f;
        bool sensor = false;
        std::vector<FixedSymbol> collisionCategory;
        std::vector<FixedSymbol> collisionMask;
        std::vector<FixedSymbol> excludeMask;
        Symbol pathNode;
        u32 shapeType = Polygon;
        bool useBeginContactEvent = false;
        bool useEndContactEvent = false;
    };

    // The four filter words as set on the fixtures.
    struct CollisionFilter {
        u16 category = 0;
        u16 mask = 0;
        u16 allowedCategories = 0xffff;
        i16 group = 0;
    };

    static void declareProperties(ComponentProperties<Box2dFixture>& p);

    // Allocated: no filter bits, no body, no events. Created: the node's body
    // is found, the shapes are built, the filter applied, the edit events and
    // the node filter looked up.
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    // From Created on the current filter is applied again (mask 0 while
    // inactive).
    void setActive(bool active) override;

    // ---- Shapes

    // Rebuilds the fixtures from the path; applyFilter: with the current
    // filter, else with the saved one.
    void resetFixtures(bool applyFilter);
    void resetFixtures() { resetFixtures(true); }
    // Destroys the component's fixtures, last made first.
    void destroyFixtures();
    // One more fixture of the shape (Box2D units) from the saved material and
    // filter; null when the body cannot take one now, or not this shape
    // (then with a notice).
    b2Fixture* addShape(const b2Shape& shape);
    // Why the body cannot take the shape (Box2D units, in the body's frame)
    // as a dynamic body or as any other, or null when it can.
    static const char* unfitShape(const b2Shape& shape, bool dynamic);
    // Leaves out, with a notice, every fixture a dynamic body cannot take:
    // the body is about to become dynamic.
    void leaveOutUnfitForDynamic();
    // Mirrors every circle and polygon about the body's y axis (horizontal)
    // or x axis, keeping polygons counter-clockwise.
    void flip(bool horizontal);
    const std::vector<b2Fixture*>& fixtures() const { return m_fixtures; }
    // The least |scale| per axis at which the shapes of the node's fixtures
    // and its descendants' keep MinShapeSpan across (0 where no shape bounds
    // it). The scales of the node's parent and of the nodes in between are
    // taken along the node's own axes.
    static V2f leastNodeScale(Node* node);
    // The scale with each axis below leastNodeScale brought up to it, its
    // sign kept; on a node that holds a body a zero axis no shape bounds
    // takes fallback's.
    static V2f soundNodeScale(Node* node, V2f scale, V2f fallback);
    // The extent of the shape in its path's space: twice the radius both
    // ways for a circle, the path's size for polygons; 0 0 without a path.
    V2f size() const;

    Box2dBody* body() const;
    NodeFilter* nodeFilter() const;

    // ---- Material

    float density() const { return m_template.density; }
    // Also updates the body's mass. Outside 0 .. MaxDensity (or not a
    // number): refused with a notice.
    void setDensity(float density);
    float friction() const { return m_template.friction; }
    void setFriction(float friction);
    // The fixtures only; resetFriction brings back the saved value.
    void overrideFriction(float friction);
    void resetFriction();
    float restitution() const { return m_template.restitution; }
    void setRestitution(float restitution);
    bool sensor() const { return m_template.isSensor; }
    // Switching it on also makes the density 0 (which stays when it goes off).
    void setSensor(bool sensor);

    // ---- Filter, saved and current

    void setCollisionCategory(u16 bits);
    void setCollisionCategory(const std::vector<FixedSymbol>& names);
    void setCollisionMask(u16 bits);
    void setCollisionMask(const std::vector<FixedSymbol>& names);
    void setExcludeMask(u16 bits);
    void setExcludeMask(const std::vector<FixedSymbol>& names);
    // The names of the current bits.
    std::vector<FixedSymbol> collisionCategory() const;
    std::vector<FixedSymbol> collisionMask() const;
    std::vector<FixedSymbol> excludeMask() const;
    u16 collisionCategoryBits() const { return m_category; }
    u16 collisionMaskBits() const { return m_mask; }
    u16 allowedCategories() const { return m_allowed; }
    // The current words; the mask as set, even while inactive.
    CollisionFilter collisionFilter() const;

    void overrideCollisionCategory(u16 bits, Override::Enum mode);
    void overrideCollisionMask(u16 bits, Override::Enum mode);
    // Add excludes the categories, Remove allows them again, Replace excludes
    // exactly them.
    void overrideExcludeMask(u16 bits, Override::Enum mode);
    void resetCollisionCategory();
    void resetCollisionMask();
    void resetExcludeMask();
    void addCollisionMask(const std::vector<FixedSymbol>& names);
    void removeCollisionMask(const std::vector<FixedSymbol>& names);
    void replaceCollisionMask(const std::vector<FixedSymbol>& names);
    void addCollisionCategory(const std::vector<FixedSymbol>& names);
    void removeCollisionCategory(const std::vector<FixedSymbol>& names);
    void addExcludeMask(const std::vector<FixedSymbol>& names);
    void removeExcludeMask(const std::vector<FixedSymbol>& names);

    // The model's group (the body hands it out).
    void setCollisionGroup(u16 group);
    i16 collisionGroup() const { return m_template.filter.groupIndex; }
    // The current filter on every fixture (mask 0 while inactive).
    void applyCurrentFilter();
    // A given filter on every fixture, the component's words untouched.
    void applyFilter(const CollisionFilter& filter);

    // ---- Contact events

    bool useBeginContactEvent() const { return !m_beginContactEvent.empty(); }
    void setUseBeginContactEvent(bool on);
    bool useEndContactEvent() const { return !m_endContactEvent.empty(); }
    void setUseEndContactEvent(bool on);
    // The switched-on events, or null.
    Event* beginContactEvent() const;
    Event* endContactEvent() const;

    // ---- Queries and handlers

    // Whether the world point lies inside one of the fixtures.
    bool isInside(V2f point) const;
    bool testPoint(V2f point) const { return isInside(point); }
    Symbol pathNode() const { return m_pathNode; }
    void setPathNode(Symbol path) { m_pathNode = path; }
    u32 shapeType() const { return m_shapeType; }
    void setShapeType(u32 type) { m_shapeType = type; }

    // Box2D destroyed the fixture with its body.
    void onFixtureDestroyed(b2Fixture* fixture);
    // The path or the node was edited: the shapes are rebuilt.
    void onEdited(void* payload);
    // The node filter's verdict on the other side of a contact.
    void onPreSolveCollision(void* payload);

private:
    // The path the shapes come from and the transform from its points to the
    // body's frame (world scale, then the path child's local transform).
    Path* findPath(M23f* transform) const;
    void makeCircle(const Path& path, const M23f& transform);
    void makePolygons(const Path& path, const M23f& transform);
    void connectEditEvents();
    void findNodeFilter();
    void setContactEvent(EventHandle* event, bool on, const char* name);
    // Box2D refuses fixture changes while it steps: true (and logged) then.
    bool refusedWhileStepping(const char* what) const;
    // A notice about this component: "<node>(<name>): <text>".
    void notify(const std::string& text) const;
    // Counts a shape left out; told at the end of the rebuild, or at once
    // outside one.
    void leaveOut(const char* why);
    void tellLeftOut();

    // Shapes left out since the last notice, and the first reason.
    int m_leftOut = 0;
    const char* m_leftOutWhy = nullptr;
    bool m_rebuilding = false;

    b2FixtureDef m_template;
    u16 m_savedAllowed = 0xffff;
    std::vector<b2Fixture*> m_fixtures;
    u16 m_category = 0;
    u16 m_mask = 0;
    u16 m_allowed = 0xffff;
    Symbol m_pathNode;
    u32 m_shapeType = Polygon;
    EventHandle m_beginContactEvent;
    EventHandle m_endContactEvent;
    PoolHandle m_body;
    PoolHandle m_nodeFilter;
};

} // namespace KRN
