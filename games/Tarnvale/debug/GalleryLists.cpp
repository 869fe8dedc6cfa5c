/*
 * Lists the names of the scene's nodes in two controls that are filled once, in the constructor,
 * from the same ordered root nodes. The tree part goes below the roots by recursion, and the root
 * loop and the recursion draw on one shared budget. After that the only work is copying a picked
 * row's name to the label, so nodes that come or go later do not change either control.
 */
#include "Tarnvale/debug/GalleryLists.h"

#include "core/Node.h"
#include "core/NodeManager.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/ListBox.h"
#include "widgets/Controls/Tree.h"
#include "widgets/Renderers/Base.h"
#include "widgets/Skin.h"

namespace KorrinGames {

namespace {

// The node's children below the tree node, depth first, while the budget lasts.
void addChildNodes(Widgets::Controls::TreeNode* item, const KRN::Node* node, int& budget)
{
    for (const KRN::Node* child : node->children()) {
        // The budget is shared by reference, so an early branch can use it up: with 200, a first
        // root that has 199 descendants is the only root shown.
        if (budget <= 0)
            return;
        --budget;
        addChildNodes(item->AddNode(child->name().c_str()), child, budget);
    }
}

} // namespace

GalleryLists::GalleryLists(Widgets::Controls::Base* parent) : Base(parent)
{
    SetName(Name);
    SetBounds(Bounds);

    m_picked = new Widgets::Controls::Label(this);
    m_picked->SetBounds(4, 2, Bounds.w - 8, 16);
    m_picked->SetText(Prompt, true);

    const int top = 20;
    const int half = Bounds.w / 2;
    m_list = new Widgets::Controls::ListBox(this);
    // With a width of 240, half is 120: the list covers x 2 to 118 and the tree 122 to 238.
    m_list->SetBounds(2, top, half - 4, Bounds.h - top - 2);
    for (const KRN::Node* node : KRN::NodeManager::orderedRootNodes())
        m_list->AddItem(node->name().c_str(), node->name().c_str());
    m_list->Sort();
    m_list->onRowSelected.Add(this, &GalleryLists::onRowPicked);

    m_tree = new Widgets::Controls::TreeControl(this);
    m_tree->SetBounds(half + 2, top, half - 4, Bounds.h - top - 2);
    int budget = MaxTreeNodes;
    for (const KRN::Node* node : KRN::NodeManager::orderedRootNodes()) {
        if (budget <= 0)
            break;
        --budget;
        addChildNodes(m_tree->AddNode(node->name().c_str()), node, budget);
    }
}

void GalleryLists::Render(Widgets::Skin::Base* skin)
{
    skin->GetRender()->SetDrawColor(Background);
    skin->GetRender()->DrawFilledRect(GetRenderBounds());
}

void GalleryLists::onRowPicked(Widgets::Controls::Base*)
{
    // Without a selected row the label keeps its last text.
    if (Widgets::Controls::Layout::TableRow* row = m_list->GetSelectedRow())
        m_picked->SetText(row->GetName(), true);
}

} // namespace KorrinGames
