#pragma once

#include "components/rendering/RenderBase2D.h"
#include "math/Types.h"

#include <vector>

namespace KRN {

class Node;

// A static batch of vertex-coloured triangles. Geometry that never changes
// once a level has loaded is baked into a soup while the level loads; at the
// end of the load the render manager's levelLoaded makes every soup copy its
// vertices once into persistent render data, and from then on the soup hands
// one face record per frame to the cameras that see it.
//
// Baked geometry of one layer under no dynamic or blendable node shares the
// root node "soupNode_<layer>" (a node of no scope, never saved); below a
// dynamic or blendable node of the same layer the soup sits on that node and
// moves with it. The soup component itself is never saved either.
//
// Vertices are 7 floats: x, y in the soup node's space, z, r, g, b, a.
class TriangleSoupRenderer : public RenderBase2D {
    KRN_COMPONENT(TriangleSoupRenderer, RenderBase2D, UpdateStage::FrameDraw)
public:
    static constexpr u32 NotRegistered = 0xffffffffu;
    static constexpr u32 FloatsPerVertex = 7;

    struct Def : RenderBase2D::Def {
        u32 faceId = NotRegistered; // the registered face; all bits: none
    };

    static void declareProperties(ComponentProperties<TriangleSoupRenderer>& p);

    // Allocated: no vertices, no face. DefApplied: persistent data,
    // triangles, "flatVColored".
    void init(void* data, InitStage::Enum stage) override;
    // Frees the vertices.
    void deInit() override;
    V2f center() const override { return m_center; }

    // The soup that geometry of the node is baked into, made on demand
    // (with its node when that is missing). Null only for a null node or
    // when no node or component can be made.
    static TriangleSoupRenderer* getSoupRenderer(Node* node);

    // Three vertices a, b, c (in the soup node's space) of depth z and colour.
    void addTriangle(V2f a, V2f b, V2f c, float z, const Color4f& colour);
    // One vertex; an alpha below 1 makes the whole soup transparent for good.
    void addVertex(V2f position, float z, const Color4f& colour);

    // Uploads the vertices as one persistent face (nothing for an empty
    // soup), sets size and centre to the vertices' extent and sends
    // "soupConfigured" on the node. The render manager's levelLoaded calls it.
    void registerFace();
    // Every soup's registerFace (the hook levelLoaded runs).
    static void registerAll();

    u32 faceId() const { return m_faceId; }
    const std::vector<float>& vertices() const { return m_vertices; }
    u32 vertexCount() const { return u32(m_vertices.size() / FloatsPerVertex); }

    // FrameDraw: the stored face for the cameras that see the node.
    void update(UpdateStage::Enum stage);

private:
    std::vector<float> m_vertices;
    u32 m_faceId = NotRegistered;
    V2f m_center{0.0f, 0.0f};
};

} // namespace KRN
