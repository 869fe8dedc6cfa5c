#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KRN {

// A component that occupies a rectangle on its node: a size in node units
// and a node-space centre. The node builds its local bounding box from the
// spatial components it carries, so deriving from this class makes the
// node's box cover what the component declares. Never made from data by
// itself; renderers, paths, meshes and the grids derive from it.
class Spatial2d : public Component {
    KRN_ABSTRACT_COMPONENT(Spatial2d, Component)
public:
    struct Def : Component::Def {
        V2f size{0.0f, 0.0f};
    };

    static void declareProperties(ComponentProperties<Spatial2d>& p);

    virtual V2f size() const { return m_size; }
    virtual float width() const { return m_size.x; }
    virtual float height() const { return m_size.y; }
    // Stored as given (zero and negative sizes too); the node's box follows.
    virtual void setSize(V2f size);
    // Where the rectangle's centre lies in node space.
    virtual V2f center() const { return V2f(0.0f, 0.0f); }

protected:
    V2f m_size{0.0f, 0.0f};
};

} // namespace KRN
