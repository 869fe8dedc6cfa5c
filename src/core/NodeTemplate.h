#pragma once

#include "core/Node.h"
#include "core/TemplateManager.h"

#include <memory>
#include <vector>

class TiXmlElement;

namespace KRN {

class ComponentTemplate;

// A node template: a node's saved Def, its component templates and its
// sub-node templates (the template's child nodes). A template derived from a
// parent template starts as a copy of the parent and records, in its link,
// which properties it sets itself.
//
//     <node templateName="Door" rotation="0.5"><Door open="true"/></node>
//     <node templateName="RedDoor" ref="Door" position="1 2"/>
//
// Instances link back to their template, so that saving writes only what the
// instance overrides.
class NodeTemplate : public TemplateBase {
public:
    NodeTemplate() { kind = NodeTemplateKind; }
    // Deletes the component and sub-node templates.
    ~NodeTemplate() override;

    // How many more nodes made from this template the node pool and the
    // pools of its components (sub-nodes included) have room for now.
    u32 instancesThatFit() const;
    // A new node (NodeManager::create) filled by loadObject without overrides.
    Node* createObject(const char* name, FixedSymbol scope);
    // Fills a node freshly created for this template with the element's
    // overrides (null: none): children first (template sub-nodes and extra
    // children in merged order), then the Def along the template chain and
    // the element's attributes, then the components, then the initialisation
    // of a root's subtree.
    void loadObject(Node* node, const TiXmlElement* element, FixedSymbol scope);
    // The linked nodes; with recursive also, depth first, those of every
    // derived template.
    void linkedObjects(std::vector<Node*>* out, bool recursive) const;
    // Writes one "node" element: templateName, ref, the Def's properties
    // (every non-default one without a link, the overridden ones with a
    // link), sub-nodes, then components. Returns whether it was appended.
    bool saveToXml(TiXmlElement* parent) override;

    Node::Def def;
    std::vector<ComponentTemplate*> componentTemplates;
    std::vector<NodeTemplate*> subnodeTemplates;

private:
    // A new Def: the root template's, with each step's overrides applied
    // from the root down.
    Node::Def* makeChainDef() const;

    // The chain's Def kept for the instancing run it was made in.
    std::unique_ptr<Node::Def> m_chainDef;
    unsigned m_chainDefRun = 0;
};

} // namespace KRN
