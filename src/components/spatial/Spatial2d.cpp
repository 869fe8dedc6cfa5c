/*
 * Stores a rectangle size for a node and gives the node code function pointers through which it
 * can ask any such component for its size and centre.
 */
#include "components/spatial/Spatial2d.h"

#include "core/Node.h"
#include "core/NodeServices.h"

namespace KRN {

KRN_REGISTER_COMPONENT(Spatial2d)

void Spatial2d::declareProperties(ComponentProperties<Spatial2d>& p)
{
    // Nodes find their spatial components by this class and ask them here.
    NodeServices::Spatial& spatial = NodeServices::spatial();
    spatial.className = ClassName;
    // The calls are virtual, so a derived class that computes its size or centre is asked for its
    // own answer.
    spatial.size = [](const Component* c) { return static_cast<const Spatial2d*>(c)->size(); };
    spatial.center = [](const Component* c) { return static_cast<const Spatial2d*>(c)->center(); };

    p.accessor("size", &Spatial2d::size, &Spatial2d::setSize, &Def::size);
    p.ro("center", &Spatial2d::center, "readonly=true");
}

void Spatial2d::setSize(V2f size)
{
    m_size = size;
    // Without an owner the size is just stored.
    if (Node* node = owner())
        node->setLocalBoundingBoxDirty();
}

} // namespace KRN
