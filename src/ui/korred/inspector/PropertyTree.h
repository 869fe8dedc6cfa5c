#pragma once

#include "widgets/Controls/Tree.h"

namespace Widgets::Controls {

class Properties;

// A tree node whose sections hold property sheets. The skin draws nothing
// of its own for it by default.
class PropertyTreeNode : public TreeNode {
public:
    explicit PropertyTreeNode(Base* parent);

    void Render(Skin::Base* skin) override;

    // A node below this one (a root node when this is the tree itself),
    // docked Top, of this node's tree.
    virtual PropertyTreeNode* AddPropertyNode(const String& title);
    // A new node holding a sheet; the node goes to `node`.
    Properties* AddPropertiesNode(PropertyTreeNode** node, const String& title);
};

// A tree of property sections: each top-level node is a titled sheet of
// rows, with further sections below it.
class PropertyTree : public TreeControl {
public:
    explicit PropertyTree(Base* parent);

    virtual PropertyTreeNode* AddPropertyNode(const String& title);
    Properties* AddPropertiesNode(PropertyTreeNode** node, const String& title);
};

} // namespace Widgets::Controls
