/*
 * Turns the live node tree into text by walking it from the root nodes. describeTree orders the
 * roots, and describe writes a node, then its components, then calls itself for the children.
 * Values are read through the property system and only where a property is marked as saved, so the
 * text shows what a save and reload should keep.
 */
#include "common/TreeDescription.h"

#include "base/Singleton.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/PropertyManager.h"

#include <algorithm>
#include <sstream>

namespace KRN::Test {

namespace {

void describe(std::ostringstream& out, Node* node, int depth)
{
    // Null for a node without a saved Def: its line then has the full name and the deleted flag in
    // place of values.
    const Node::Def* def = node->savedDef();
    // A node the data leaves unnamed is named after its handle, which
    // differs from load to load.
    const char* name = def && def->name.empty() ? "(unnamed)" : node->fullName().c_str();
    // At depth 2 the node starts after 4 spaces and its components after 6, level with its child
    // nodes.
    out << std::string(size_t(depth) * 2, ' ') << name << " [" << node->scope().c_str() << "]";
    if (def) {
        std::vector<PropertyBase*> properties;
        Singleton<PropertyManager>::instance()->getClassProperties(properties, "Node::Def");
        for (PropertyBase* p : properties) {
            if (!p->saved())
                continue;
            std::string text;
            p->getString(const_cast<Node::Def*>(def), text);
            out << " " << p->name().c_str() << "=" << text;
        }
    } else {
        out << " deleted=" << node->deleted();
    }
    out << "\n";
    for (Component* c : node->components()) {
        out << std::string(size_t(depth) * 2 + 2, ' ') << c->className().c_str();
        std::vector<PropertyBase*> saved;
        ComponentManager::getComponentDefProperties(saved, c->className());
        for (PropertyBase* p : saved) {
            // Derived values (a renderer's layerZ) are not written: a reload
            // need not give them back.
            if (!p->saved())
                continue;
            std::string text;
            // Without a Def the property is still listed, with nothing after the "=".
            if (c->def())
                p->getString(c->def(), text);
            out << " " << p->name().c_str() << "=" << text;
        }
        out << "\n";
    }
    for (Node* child : node->children())
        describe(out, child, depth + 1);
}

} // namespace

std::string describeTree(RootOrder order)
{
    std::vector<Node*> roots = NodeManager::orderedRootNodes();
    if (order == RootOrder::AsSaved) {
        const FixedSymbol level = FixedSymbolize("level");
        // Stable, so both groups keep their root order: A, P, B with P persistent and in scope
        // "level" becomes A, B, P. A root that meets only one of the two conditions stays in the
        // first group.
        std::stable_partition(roots.begin(), roots.end(),
                              [level](Node* root) { return !(root->persistent() && root->scope() == level); });
    }
    std::ostringstream out;
    for (Node* root : roots)
        describe(out, root, 0);
    return out.str();
}

} // namespace KRN::Test
