#include "components/box2d/b2Polygon.h"

#include "platform/Logger.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// Notes on the method.
//
// Triangulation works on a clockwise outline: a vertex whose edges turn left
// is reflex there. Of all ears, the one whose triangle is least thin (the
// smallest cross product of its unit edge directions) is clipped first, which
// keeps slivers out of the result as long as possible. An outline that touches
// itself is cut at the touching point first: ear clipping cannot pass through
// a pinch.
//
// Merging walks the triangles twice per piece so that a triangle rejected
// early can still join once a neighbour made its shared edge part of the
// piece.

namespace KRN {

namespace {

constexpr float kEpsilon = FLT_EPSILON; // 2^-23
constexpr float kInitialEarScore = -10.0f;

float cross(const b2Vec2& a, const b2Vec2& b) { return a.x * b.y - a.y * b.x; }

b2Vec2 vertex(const b2Polygon& p, int i) { return b2Vec2(p.x[i], p.y[i]); }

// Unit length when long enough to normalise safely; unchanged otherwise.
b2Vec2 unitOrSelf(b2Vec2 v)
{
    const float length = v.Length();
    if (length >= kEpsilon)
        v *= 1.0f / length;
    return v;
}

} // namespace

// ---- b2Triangle ----

b2Triangle::b2Triangle(float x1, float y1, float x2, float y2, float x3, float y3)
{
    const float turn = (x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1);
    x[0] = x1;
    y[0] = y1;
    if (turn > 0.0f) {
        x[1] = x2;
        y[1] = y2;
        x[2] = x3;
        y[2] = y3;
    } else {
        x[1] = x3;
        y[1] = y3;
        x[2] = x2;
        y[2] = y2;
    }
}

bool b2Triangle::IsInside(float px, float py) const
{
    if (px < x[0] && px < x[1] && px < x[2])
        return false;
    if (px > x[0] && px > x[1] && px > x[2])
        return false;
    if (py < y[0] && py < y[1] && py < y[2])
        return false;
    if (py > y[0] && py > y[1] && py > y[2])
        return false;

    // Barycentric coordinates over the edges from the first vertex.
    const float ax = x[2] - x[0];
    const float ay = y[2] - y[0];
    const float bx = x[1] - x[0];
    const float by = y[1] - y[0];
    const float cx = px - x[0];
    const float cy = py - y[0];
    const float aa = ax * ax + ay * ay;
    const float ab = ax * bx + ay * by;
    const float ac = ax * cx + ay * cy;
    const float bb = bx * bx + by * by;
    const float bc = bx * cx + by * cy;
    const float denominator = aa * bb - ab * ab;
    // A degenerate triangle has no inside (the division would give inf or NaN).
    if (denominator == 0.0f)
        return false;
    const float u = (bb * ac - ab * bc) / denominator;
    const float w = (aa * bc - ab * ac) / denominator;
    return u >= 0.0f && w >= 0.0f && u + w <= 1.0f;
}

// ---- b2Polygon ----

b2Polygon::b2Polygon(const float* xs, const float* ys, int count)
    : x(xs, xs + std::max(count, 0)), y(ys, ys + std::max(count, 0)), vertexCount(std::max(count, 0))
{
}

b2Polygon::b2Polygon(const b2Vec2* points, int count) : vertexCount(std::max(count, 0))
{
    x.resize(vertexCount);
    y.resize(vertexCount);
    for (int i = 0; i < vertexCount; ++i) {
        x[i] = points[i].x;
        y[i] = points[i].y;
    }
}

b2Polygon::b2Polygon(const b2Triangle& triangle)
    : x(triangle.x.begin(), triangle.x.end()), y(triangle.y.begin(), triangle.y.end()), vertexCount(3)
{
}

float b2Polygon::GetArea()
{
    float sum = 0.0f;
    for (int i = 0; i < vertexCount; ++i) {
        const int next = (i + 1) % vertexCount;
        sum += x[i] * y[next] - x[next] * y[i];
    }
    area = 0.5f * sum;
    areaValid = true;
    return area;
}

bool b2Polygon::IsConvex() const
{
    if (vertexCount == 0)
        return true;
    bool firstTurn = false;
    for (int i = 0; i < vertexCount; ++i) {
        const int prev = (i + vertexCount - 1) % vertexCount;
        const int next = (i + 1) % vertexCount;
        const b2Vec2 e0 = vertex(*this, i) - vertex(*this, prev);
        const b2Vec2 e1 = vertex(*this, next) - vertex(*this, i);
        const bool turn = cross(e0, e1) >= 0.0f;
        if (i == 0)
            firstTurn = turn;
        else if (turn != firstTurn)
            return false;
    }
    return true;
}

bool b2Polygon::IsSimple() const
{
    for (int i = 0; i < vertexCount; ++i) {
        const b2Vec2 a0 = vertex(*this, i);
        const b2Vec2 a1 = vertex(*this, (i + 1) % vertexCount);
        for (int j = i + 1; j < vertexCount; ++j) {
            const b2Vec2 b0 = vertex(*this, j);
            const b2Vec2 b1 = vertex(*this, (j + 1) % vertexCount);
            if (intersect(a0, a1, b0, b1))
                return false;
        }
    }
    return true;
}

bool b2Polygon::IsUsable(bool printErrors)
{
    auto reject = [printErrors](const char* why) {
        if (printErrors)
            KRN_LOG("Polygon not usable: %s", why);
        return false;
    };
    if (GetArea() < kEpsilon)
        return reject("area too small or clockwise");
    if (!IsSimple())
        return reject("not simple");
    if (vertexCount < 3 || vertexCount > kMaxPolygonVertices)
        return reject("vertex count out of range");
    if (!IsConvex())
        return reject("not convex");

    std::vector<b2Vec2> normals(vertexCount);
    for (int i = 0; i < vertexCount; ++i) {
        const b2Vec2 edge = vertex(*this, (i + 1) % vertexCount) - vertex(*this, i);
        normals[i] = unitOrSelf(b2Vec2(edge.y, -edge.x));
    }

    for (int i = 0; i < vertexCount; ++i) {
        const int prev = (i + vertexCount - 1) % vertexCount;
        const float turn = std::clamp(cross(normals[prev], normals[i]), -1.0f, 1.0f);
        if (std::asin(turn) <= kParallelTolerance)
            return reject("corner too flat");
    }

    for (int i = 0; i < vertexCount; ++i) {
        const int next = (i + 1) % vertexCount;
        const b2Vec2 start = vertex(*this, i);
        for (int k = 0; k < vertexCount; ++k) {
            if (k == i || k == next)
                continue;
            if (b2Dot(vertex(*this, k) - start, normals[i]) >= -kThinnessMargin)
                return reject("too thin");
        }
    }

    // Centroid as the area-weighted mean of the fan from the origin.
    b2Vec2 centroid(0.0f, 0.0f);
    float fanArea = 0.0f;
    for (int i = 0; i < vertexCount; ++i) {
        const b2Vec2 p1 = vertex(*this, i);
        const b2Vec2 p2 = vertex(*this, (i + 1) % vertexCount);
        const float triangleArea = 0.5f * cross(p1, p2);
        fanArea += triangleArea;
        centroid += (triangleArea / 3.0f) * (p1 + p2);
    }
    centroid *= 1.0f / fanArea;
    for (int i = 0; i < vertexCount; ++i) {
        const int prev = (i + vertexCount - 1) % vertexCount;
        const b2Vec2 fromCentroid = vertex(*this, i) - centroid;
        if (b2Dot(fromCentroid, normals[i]) < 0.0f || b2Dot(fromCentroid, normals[prev]) < 0.0f)
            return reject("centroid outside an edge");
    }
    return true;
}

void b2Polygon::MergeParallelEdges(float tolerance)
{
    if (vertexCount < 4)
        return;
    std::vector<bool> merged(vertexCount, false);
    int remaining = vertexCount;
    for (int i = 0; i < vertexCount && remaining > 3; ++i) {
        const int prev = (i + vertexCount - 1) % vertexCount;
        const int next = (i + 1) % vertexCount;
        b2Vec2 e0 = vertex(*this, i) - vertex(*this, prev);
        b2Vec2 e1 = vertex(*this, next) - vertex(*this, i);
        const float length0 = e0.Length();
        const float length1 = e1.Length();
        if (length0 == 0.0f || length1 == 0.0f) {
            merged[i] = true;
            --remaining;
            continue;
        }
        e0 *= 1.0f / length0;
        e1 *= 1.0f / length1;
        if (std::fabs(cross(e0, e1)) < tolerance && b2Dot(e0, e1) > 0.0f) {
            merged[i] = true;
            --remaining;
        }
    }
    if (remaining == vertexCount)
        return;
    std::vector<float> keptX;
    std::vector<float> keptY;
    keptX.reserve(remaining);
    keptY.reserve(remaining);
    for (int i = 0; i < vertexCount; ++i) {
        if (merged[i])
            continue;
        keptX.push_back(x[i]);
        keptY.push_back(y[i]);
    }
    x = std::move(keptX);
    y = std::move(keptY);
    vertexCount = remaining;
    areaValid = false;
}

std::unique_ptr<b2Polygon> b2Polygon::Add(const b2Triangle& triangle) const
{
    if (vertexCount == 0)
        return nullptr;
    int firstP = -1;
    int firstT = -1;
    int secondP = -1;
    int secondT = -1;
    for (int i = 0; i < vertexCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            if (x[i] != triangle.x[k] || y[i] != triangle.y[k])
                continue;
            if (firstP == -1) {
                firstP = i;
                firstT = k;
            } else {
                secondP = i;
                secondT = k;
            }
            break;
        }
    }
    if (secondP == -1)
        return nullptr;
    // The shared edge is the closing one: the tip goes after the last vertex.
    if (firstP == 0 && secondP == vertexCount - 1)
        firstP = vertexCount - 1;
    int tip = 0;
    while (tip == firstT || tip == secondT)
        ++tip;

    auto result = std::make_unique<b2Polygon>();
    result->vertexCount = vertexCount + 1;
    result->x.reserve(result->vertexCount);
    result->y.reserve(result->vertexCount);
    for (int i = 0; i < vertexCount; ++i) {
        result->x.push_back(x[i]);
        result->y.push_back(y[i]);
        if (i == firstP) {
            result->x.push_back(triangle.x[tip]);
            result->y.push_back(triangle.y[tip]);
        }
    }
    return result;
}

std::vector<b2Vec2> b2Polygon::GetVertexVecs() const
{
    std::vector<b2Vec2> points(vertexCount);
    for (int i = 0; i < vertexCount; ++i)
        points[i].Set(x[i], y[i]);
    return points;
}

// ---- free functions ----

bool intersect(const b2Vec2& a0, const b2Vec2& a1, const b2Vec2& b0, const b2Vec2& b1, b2Vec2& out)
{
    if (a0 == b0 || a0 == b1 || a1 == b0 || a1 == b1)
        return false;
    if (std::max(a0.x, a1.x) < std::min(b0.x, b1.x) || std::max(b0.x, b1.x) < std::min(a0.x, a1.x))
        return false;
    if (std::max(a0.y, a1.y) < std::min(b0.y, b1.y) || std::max(b0.y, b1.y) < std::min(a0.y, a1.y))
        return false;
    const float d = (a1.x - a0.x) * (b1.y - b0.y) - (a1.y - a0.y) * (b1.x - b0.x);
    if (std::fabs(d) < kEpsilon)
        return false;
    const float ua = ((b1.x - b0.x) * (a0.y - b0.y) - (b1.y - b0.y) * (a0.x - b0.x)) / d;
    const float ub = ((a1.x - a0.x) * (a0.y - b0.y) - (a1.y - a0.y) * (a0.x - b0.x)) / d;
    if (!(ua > 0.0f && ua < 1.0f && ub > 0.0f && ub < 1.0f))
        return false;
    out = a0 + ua * (a1 - a0);
    return true;
}

bool intersect(const b2Vec2& a0, const b2Vec2& a1, const b2Vec2& b0, const b2Vec2& b1)
{
    b2Vec2 ignored;
    return intersect(a0, a1, b0, b1, ignored);
}

void ReversePolygon(float* xs, float* ys, int n)
{
    std::reverse(xs, xs + n);
    std::reverse(ys, ys + n);
}

void ReversePolygon(b2Polygon& p)
{
    ReversePolygon(p.x.data(), p.y.data(), p.vertexCount);
    p.areaValid = false;
}

bool IsEar(int i, const float* xs, const float* ys, int n)
{
    if (i < 0 || i >= n || n < 3)
        return false;
    const int prev = i == 0 ? n - 1 : i - 1;
    const int next = i == n - 1 ? 0 : i + 1;
    const b2Vec2 e0(xs[i] - xs[prev], ys[i] - ys[prev]);
    const b2Vec2 e1(xs[next] - xs[i], ys[next] - ys[i]);
    if (cross(e0, e1) > 0.0f)
        return false; // reflex on a clockwise outline
    const b2Triangle ear(xs[i], ys[i], xs[next], ys[next], xs[prev], ys[prev]);
    for (int k = 0; k < n; ++k) {
        if (k == i || k == prev || k == next)
            continue;
        if (ear.IsInside(xs[k], ys[k]))
            return false;
    }
    return true;
}

bool ResolvePinchPoint(const b2Polygon& in, b2Polygon& outA, b2Polygon& outB)
{
    const int n = in.vertexCount;
    if (n < 3)
        return false;
    for (int i = 0; i < n; ++i) {
        for (int k = i + 2; k < n; ++k) {
            if (std::fabs(in.x[i] - in.x[k]) >= kPinchTolerance || std::fabs(in.y[i] - in.y[k]) >= kPinchTolerance)
                continue;
            std::vector<float> ax, ay, bx, by;
            for (int v = i; v < k; ++v) {
                ax.push_back(in.x[v]);
                ay.push_back(in.y[v]);
            }
            for (int v = k; v < n + i; ++v) {
                bx.push_back(in.x[v % n]);
                by.push_back(in.y[v % n]);
            }
            outA = b2Polygon(ax.data(), ay.data(), static_cast<int>(ax.size()));
            outB = b2Polygon(bx.data(), by.data(), static_cast<int>(bx.size()));
            return true;
        }
    }
    return false;
}

int TriangulatePolygon(const float* xs, const float* ys, int n, b2Triangle* results)
{
    if (n < 3)
        return 0;

    const b2Polygon outline(xs, ys, n);
    b2Polygon pinchA;
    b2Polygon pinchB;
    if (ResolvePinchPoint(outline, pinchA, pinchB)) {
        std::vector<b2Triangle> trianglesA(std::max(pinchA.vertexCount - 2, 0));
        std::vector<b2Triangle> trianglesB(std::max(pinchB.vertexCount - 2, 0));
        const int countA = TriangulatePolygon(pinchA.x.data(), pinchA.y.data(), pinchA.vertexCount, trianglesA.data());
        const int countB = TriangulatePolygon(pinchB.x.data(), pinchB.y.data(), pinchB.vertexCount, trianglesB.data());
        if (countA == -1 || countB == -1)
            return -1;
        std::copy_n(trianglesA.begin(), countA, results);
        std::copy_n(trianglesB.begin(), countB, results + countA);
        return countA + countB;
    }

    std::vector<float> remainingX(xs, xs + n);
    std::vector<float> remainingY(ys, ys + n);
    std::vector<b2Triangle> triangles;
    triangles.reserve(n - 2);
    int m = n;
    while (m > 3) {
        int ear = -1;
        float bestScore = kInitialEarScore;
        for (int i = 0; i < m; ++i) {
            if (!IsEar(i, remainingX.data(), remainingY.data(), m))
                continue;
            const int prev = i == 0 ? m - 1 : i - 1;
            const int next = i == m - 1 ? 0 : i + 1;
            const b2Vec2 vPrev(remainingX[prev], remainingY[prev]);
            const b2Vec2 vEar(remainingX[i], remainingY[i]);
            const b2Vec2 vNext(remainingX[next], remainingY[next]);
            const b2Vec2 d1 = unitOrSelf(vNext - vEar);
            const b2Vec2 d2 = unitOrSelf(vEar - vPrev);
            const b2Vec2 d3 = unitOrSelf(vPrev - vNext);
            const float score =
                std::min({std::fabs(cross(d1, d2)), std::fabs(cross(d2, d3)), std::fabs(cross(d3, d1))});
            if (score > bestScore) {
                bestScore = score;
                ear = i;
            }
        }
        if (ear == -1) {
            if (triangles.empty())
                return -1;
            std::copy(triangles.begin(), triangles.end(), results);
            return static_cast<int>(triangles.size());
        }
        const int prev = ear == 0 ? m - 1 : ear - 1;
        const int next = ear == m - 1 ? 0 : ear + 1;
        triangles.emplace_back(remainingX[ear], remainingY[ear], remainingX[next], remainingY[next], remainingX[prev],
                               remainingY[prev]);
        remainingX.erase(remainingX.begin() + ear);
        remainingY.erase(remainingY.begin() + ear);
        --m;
    }
    triangles.emplace_back(remainingX[1], remainingY[1], remainingX[2], remainingY[2], remainingX[0], remainingY[0]);
    std::copy(triangles.begin(), triangles.end(), results);
    return static_cast<int>(triangles.size());
}

int PolygonizeTriangles(const b2Triangle* triangles, int count, b2Polygon* results, int maxPolys)
{
    if (count <= 0)
        return 0;

    // Triangles with two equal vertices have no edge to share.
    std::vector<bool> used(count, false);
    for (int t = 0; t < count; ++t) {
        const b2Triangle& tri = triangles[t];
        auto same = [&tri](int a, int b) { return tri.x[a] == tri.x[b] && tri.y[a] == tri.y[b]; };
        if (same(0, 1) || same(1, 2) || same(0, 2))
            used[t] = true;
    }

    int pieces = 0;
    for (;;) {
        int start = 0;
        while (start < count && used[start])
            ++start;
        if (start == count)
            return pieces;
        b2Polygon piece(triangles[start]);
        used[start] = true;
        for (int visit = 0; visit < 2 * count; ++visit) {
            const int t = visit % count;
            if (used[t])
                continue;
            std::unique_ptr<b2Polygon> grown = piece.Add(triangles[t]);
            if (grown && grown->vertexCount <= kMaxPolygonVertices && grown->IsConvex()) {
                piece = std::move(*grown);
                used[t] = true;
            }
        }
        if (pieces < maxPolys) {
            piece.MergeParallelEdges(kParallelTolerance);
            if (piece.vertexCount >= 3)
                results[pieces].Set(piece);
        }
        if (piece.vertexCount >= 3)
            ++pieces;
    }
}

int DecomposeConvex(const b2Polygon* p, b2Polygon* results, int maxPolys)
{
    if (!p || p->vertexCount < 3)
        return 0;
    b2Polygon outline(*p);
    // Ear clipping expects a clockwise outline.
    if (outline.GetArea() > 0.0f)
        ReversePolygon(outline);
    std::vector<b2Triangle> triangles(outline.vertexCount - 2);
    const int count = TriangulatePolygon(outline.x.data(), outline.y.data(), outline.vertexCount, triangles.data());
    if (count < 1)
        return -1;
    return PolygonizeTriangles(triangles.data(), count, results, maxPolys);
}

} // namespace KRN
