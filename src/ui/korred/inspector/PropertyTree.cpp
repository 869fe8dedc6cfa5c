/*
 * Builds the nested sections of a property view. The tree and its nodes share two helpers: addNode
 * creates a titled node docked at the top and registers it with its tree, and addSheet puts a
 * property sheet inside that node. Nodes made by the tree are roots; a node passes its own tree
 * control down, so deeper sections register with the same tree.
 */
#include "ui/korred/inspector/PropertyTree.h"

#include "widgets/Controls/Properties.h"
#include "widgets/Skin.h"

namespace Widgets::Controls {

namespace {

PropertyTreeNode* addNode(Base* parent, TreeControl* tree, bool root, const String& title)
{
    auto* node = new PropertyTreeNode(parent);
    node->SetText(title);
    node->Dock(Pos::Top);
    node->SetRoot(root);
    node->SetTreeControl(tree);
    // The tree hears of the node only after its title, root flag and tree control are set; without
    // a tree there is nobody to tell.
    if (tree)
        tree->OnNodeAdded(node);
    return node;
}

Properties* addSheet(PropertyTreeNode* node)
{
    auto* sheet = new Properties(node);
    sheet->Dock(Pos::Top);
    // Room for the tree's scroll bar beside the values.
    if (node->IsRoot())
        sheet->SetPadding(Padding(0, 0, 0, 3));
    return sheet;
}

} // namespace

// PropertyTreeNode

PropertyTreeNode::PropertyTreeNode(Base* parent) : TreeNode(parent) {}

void PropertyTreeNode::Render(Skin::Base* skin)
{
    // Without an inner panel the skin gets the offset 0, 0.
    const Base* panel = GetInnerPanel();
    skin->DrawPropertyTreeNode(this, panel ? panel->X() : 0, panel ? panel->Y() : 0);
}

PropertyTreeNode* PropertyTreeNode::AddPropertyNode(const String& title)
{
    return addNode(this, m_treeControl, static_cast<Base*>(this) == static_cast<Base*>(m_treeControl), title);
}

Properties* PropertyTreeNode::AddPropertiesNode(PropertyTreeNode** node, const String& title)
{
    PropertyTreeNode* added = AddPropertyNode(title);
    if (node)
        *node = added;
    return addSheet(added);
}

// PropertyTree

PropertyTree::PropertyTree(Base* parent) : TreeControl(parent) {}

// Created in the tree's inner panel, the scroll control's.
PropertyTreeNode* PropertyTree::AddPropertyNode(const String& title) { return addNode(this, this, true, title); }

Properties* PropertyTree::AddPropertiesNode(PropertyTreeNode** node, const String& title)
{
    PropertyTreeNode* added = AddPropertyNode(title);
    if (node)
        *node = added;
    return addSheet(added);
}

} // namespace Widgets::Controls
