#pragma once

#include "base/Symbol.h"
#include "memory/ObjectPool.h"
#include "ui/korred/inspector/rows/PropertyNodeBaseController.h"
#include "ui/korred/inspector/PropertyTree.h"

#include <string>
#include <vector>

namespace KRN {
class Component;
class Node;
class NodeTemplate;
class PropertyBase;
} // namespace KRN

namespace Widgets::Controls {

class Button;
class ImageButton;
class Properties;
class PropertyInspectorTree;

// Receives the events of the inspector's own buttons and section titles.
class PropertyInspectorTreeHandler : public Event::Handler {
public:
    explicit PropertyInspectorTreeHandler(PropertyInspectorTree* tree) : m_tree(tree) {}

    // The camera goes to the node named by the button; nothing when it is gone.
    void onNodeLocateClicked(Base* control);
    void onTemplateEditClicked(Base* control);
    // The node named by the button's reference loses its template links,
    // with its components and its subtree; nothing when it is gone.
    void onTemplateDetachClicked(Base* control);
    void onTemplateInstantiateClicked(Base* control);
    void onStackClicked(Base* control);
    void onNodeDoubleClicked(Base* control);
    // Frees the item reference a button carries.
    void onClearPrivateData(Base* control);
    // The first toggle of a node section fills in its components and children.
    void onToggleSubnodes(Base* control);
    void onPunchClicked(Base* control);
    // Writes a linked node's overriding values back into its template, with
    // its components and children.
    void punch(KRN::Node* node);

private:
    PropertyInspectorTree* m_tree;
};

// The Inspector: the first selected node (its properties, then on
// expanding its components and children), a template, a material, the
// configuration or single properties, each value a row driven by a row
// controller. Rows of live objects are refreshed by Update().
class PropertyInspectorTree : public PropertyTree {
public:
    explicit PropertyInspectorTree(Base* parent);
    ~PropertyInspectorTree() override;

    // Deletes the controllers, then queues every section for deletion.
    void Clear() override;
    virtual void Delete();
    // A pending browse of the selection first; then every controller whose
    // object still exists is refreshed, the others are deleted.
    virtual void Update();

    void BrowseSelection();
    void BrowseTemplate(const String& name);
    void BrowseMaterial(KRN::FixedSymbol name);
    void BrowseComponent(KRN::FixedSymbol path);
    // One more section below those shown, for "node/property" or
    // "node:Class/property"; a path that resolves to nothing changes nothing.
    void BrowseProperty(const char* path);
    void BrowseConfiguration();

    void AddKRNNode(KRN::Node* node, PropertyTreeNode* parent);
    void AddKRNNodeContent(KRN::Node* node, PropertyTreeNode* section);
    PropertyTreeNode* AddComponent(TreeNode* parent, KRN::Component* component, KRN::Node* node);
    // Takes the reference.
    void AddProperty(Properties* sheet, KRN::PropertyBase* property, void* object, void* def,
                     KRN::ItemReference* reference);
    Properties* AddTemplate(KRN::NodeTemplate* templ);
    Properties* AddMaterial(KRN::FixedSymbol name);
    Properties* AddConfigurtaionEntries();

    const std::vector<Controllers::PropertyNodeBaseController*>& controllers() const { return m_Controllers; }
    PropertyInspectorTreeHandler& handler() { return m_Handler; }

    bool m_BrowsePending = false;
    // What is shown came from the selection alone (BrowseSelection), not
    // from a template, material, component, property or the configuration.
    bool showsSelection() const { return m_ShowsSelection; }

private:
    // What a controller reads, so that it is dropped once that is gone.
    struct Watch {
        enum Kind { None, Node, Component, Material, Template } kind = None;
        KRN::PoolHandle handle;
        // Template rows: the templates' generation they were built in.
        unsigned generation = 0;
        const void* material = nullptr;
        KRN::FixedSymbol name;
    };

    void AddController(Controllers::PropertyNodeBaseController* controller, const Watch& watch);
    static bool Alive(const Watch& watch);
    // A button in the panel above a section, docked Left.
    Button* AddPanelButton(Base* panel, const String& text, const String& name);
    // An icon button on a section's title, docked right, with a reference.
    ImageButton* AddTitleIcon(Base* title, int icon, const String& name, const KRN::ItemReference& reference);
    // The button keeps the reference as its user data until it is deleted.
    void KeepReference(Base* button, KRN::ItemType type, KRN::Symbol name);
    Properties* AddTemplateSection(KRN::NodeTemplate* templ, PropertyTreeNode** section);
    // Template rows hold the template: they go with the next clear of the templates.
    static Watch TemplateWatch();

    std::vector<Controllers::PropertyNodeBaseController*> m_Controllers;
    std::vector<Watch> m_Watches;
    bool m_ShowsSelection = false;
    PropertyInspectorTreeHandler m_Handler;
};

} // namespace Widgets::Controls
