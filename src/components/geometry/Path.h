#pragma once

#include "components/box2d/b2Polygon.h"
#include "components/spatial/Spatial2d.h"
#include "math/Types.h"

#include <vector>

namespace KRN {

// An editable polyline in node-local coordinates, closed or open: the common
// shape that fixtures, followers, renderers and emitters read and that
// generators write. It keeps the box of its points (size and centre) and
// offers edits, samplers, the signed area, convex pieces and baking; it does
// nothing per frame.
//
// Users may write `points` directly and call resize() afterwards. Whoever
// replaces the points sends the node event "pathChanged"; the path never
// sends or hears it.
//
// setPoint and translate leave size and centre as they were until the next
// resize. The save events ("userDataSaved", "transcendingNodeSaved") zero the
// size, so the node data written right after hold no size for the path.
class Path : public Spatial2d {
    KRN_COMPONENT(Path, Spatial2d, 0)
public:
    struct Def : Spatial2d::Def {
        std::vector<V2f> points;
        bool closed = true;
        bool autoreverse = false;
        bool autoCenter = false; // not saved
    };

    static void declareProperties(ComponentProperties<Path>& p);

    // Allocated: dirty. DefApplied: a path without points gets the default
    // triangle, the bounds follow, the save events are heard.
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    V2f center() const override { return m_center; }
    // Empty here; generated paths rebuild their points in it.
    virtual void update(UpdateStage::Enum stage) { (void)stage; }

    // ---- Edits (indices are 0-based point indices)

    // Returns the new point's index, count - 1.
    int appendPoint(V2f p);
    // Inserts before the point at i, clamped to 0 .. count - 1 (so an index
    // past the end inserts before the last point); returns the index used.
    int insertPoint(V2f p, int i);
    // The midpoint of the edge ending at point i (wrapping on a closed path);
    // on an empty path, or at i <= 0 of an open one, the node's position at
    // the front; past the end of an open one a copy of the last point. Nothing
    // when the midpoint lies on an existing point. Returns the index used, 0
    // when nothing was inserted.
    int insertAvgPoint(int i);
    // Next to the nearest point, on the side of its nearer neighbour; an empty
    // path takes it as its first point.
    int insertClosestPoint(V2f p);
    void removePoint(int i);
    // Bounds are not refreshed.
    void setPoint(V2f p, int i);
    // Adds d to point i (when there is one); bounds refreshed either way.
    void movePoint(V2f d, int i);
    // Bounds are not refreshed.
    void translate(V2f d);
    void addControlPoints(std::vector<V2f> points);
    // A generator's output: the points replaced by these, the bounds
    // refreshed, and "pathChanged" sent on the path's node with the
    // generator as payload.
    void replacePoints(std::vector<V2f> points, Component* generator);
    void reverse();
    // The node moves onto the centre of the points and the points the other
    // way, so the path stays where it is in the world.
    void recenter();
    // Moves the node onto the node-space point center so that what it holds
    // stays where it is in the world; *shift gets what the held points must
    // lose. False, and nothing moved, for a node flattened to a line.
    static bool recenterNode(Node* node, V2f center, V2f* shift);
    // The box of the points; false, and nothing written, without points.
    static bool bounds(const std::vector<V2f>& points, V2f* lo, V2f* hi);
    // Refreshes size and centre from the points (an open path with
    // autoreverse is turned clockwise first); with autoCenter, recenters.
    void resize();

    // ---- Queries

    // Point i, wrapping both ways; (0, 0) on an empty path.
    V2f getPoint(int i) const;
    // The nearest point's index (the first of equally near ones); -1 when empty.
    int getClosestPoint(V2f p) const;
    // Uniform Catmull-Rom through the points (ends clamped, `closed` plays no
    // part): point i at t = i / n, the last point from t = (n - 1) / n on.
    V2f getCatmullRomPoint(float t) const;
    // Linear, with the same parametrisation.
    V2f getInterpolatedPoint(float t) const;
    // Makes out hold n samples taken at t = (i / n) * ((n - 4) / n).
    void getCatmullRomPoints(std::vector<V2f>* out, unsigned int n) const;
    // Signed area of the points as a closed polygon, positive when
    // counter-clockwise (y up); 0 for fewer than three points.
    float area() const;
    // Replaces out by the strictly convex counter-clockwise pieces of the
    // points (at most max); returns their number. Fewer than 3 points: 0 and
    // out untouched.
    int getConvexPolygons(std::vector<b2Polygon>& out, unsigned int max) const;
    // Appends the decomposition's pieces (at most max) to out; returns the
    // number of pieces it formed.
    int appendConvexPolygons(std::vector<b2Polygon>& out, unsigned int max) const;
    // Re-expresses the points in target's frame (the world with null) centred
    // on their box, writes them into the saved state as an override of a
    // template, and returns the box's centre in that frame. An empty path is
    // left alone; it returns the node's origin in that frame.
    V2f bake(Node* target);

    bool dirty() const { return m_dirty; }

    // "userDataSaved" and "transcendingNodeSaved": the size reads (0, 0).
    void onSync(void* payload);

    std::vector<V2f> points;
    bool closed = true;
    bool autoreverse = false;
    bool autoCenter = false;

protected:
    // For generated paths that lay their points out around a known centre.
    void setCenter(V2f center) { m_center = center; }
    // Size and centre from the points, nothing else of resize (no reordering,
    // no recentring); false, and nothing changed, without points.
    bool refreshBounds();

private:
    bool m_dirty = false;
    V2f m_center{0.0f, 0.0f};
};

} // namespace KRN
