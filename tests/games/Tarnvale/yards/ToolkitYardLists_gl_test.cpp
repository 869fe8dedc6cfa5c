// The toolkit yard's lists: a list of the level's root nodes and a tree of
// the scene graph, worked through the engine's input signals with the editor
// on, on a window the size of a real one.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"
#include "games/Tarnvale/yards/ToolkitYardSections.h"

#include "ui/korred/toolkit/KorredSkin.h"

using namespace KRN;
using namespace KRN::Test;
using Widgets::Controls::Layout::TableRow;

namespace {

constexpr int ListsWidth = 800;
constexpr int ListsHeight = 600;

// Pixels in the rectangle clearly brighter than the section's ground.
int listsBright(const YardScreen& s, const Widgets::Rect& r)
{
    return s.count(r, [](const Pixel& p) { return p[1] > 120; });
}

// The skin's colour blended over the section's ground, as the renderer blends.
Pixel over(Widgets::Color c, Widgets::Color ground)
{
    auto mix = [&](int top, int below) { return (top * c.a + below * (255 - c.a)) / 255; };
    return {mix(c.r, ground.r), mix(c.g, ground.g), mix(c.b, ground.b), 255};
}

bool near(const Pixel& a, const Pixel& b)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 3)
            return false;
    return true;
}

class ToolkitListsYard : public ToolkitYardLevel {
protected:
    ToolkitListsYard() : ToolkitYardLevel(ListsWidth, ListsHeight) {}

    YardScreen drawn()
    {
        frame();
        return screen();
    }
    // Near the row's right end, right of its short text.
    void press(const Widgets::Rect& r) { click(Widgets::Point(r.x + r.w - 4, r.y + r.h / 2)); }

    // The yard with the editor on and the section built, after a frame.
    ListsSection* openLists()
    {
        auto* section = new ListsSection(openEditor());
        frame();
        return section;
    }
};

} // namespace

TEST_F(ToolkitListsYard, ARowClickedAndDownHighlightTheRowsAndTheLabelNamesThem)
{
    ListsSection* lists = openLists();
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(canvasRect(lists), ListsSection::Bounds);
    Widgets::Controls::ListBox* list = lists->list();
    Widgets::Controls::Layout::Table* table = list->GetTable();
    ASSERT_GE(table->NumChildren(), 3u) << "the yard's root nodes";
    for (int i = 0; i + 1 < int(table->NumChildren()); ++i)
        EXPECT_LE(strcasecmp(table->GetRow(i)->GetName().c_str(), table->GetRow(i + 1)->GetName().c_str()), 0)
            << "sorted by name";
    EXPECT_EQ(lists->picked()->GetText(), ListsSection::Prompt);

    const Widgets::Color ground = ListsSection::Background;
    const auto* skin = static_cast<Widgets::Skin::KorredSkin*>(the<WidgetManager>()->skin());
    const Pixel highlight = over(skin->GetColors().highlightBorder, ground);
    // A pixel right of the rows' short texts.
    auto rowPixel = [&](const YardScreen& s, int i) {
        const Widgets::Rect r = canvasRect(table->GetRow(i));
        return s.at(r.x + r.w - 3, r.y + r.h / 2);
    };
    frame();
    const YardScreen before = drawn();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(near(rowPixel(before, i), over(ground, ground))) << "row " << i << " plain";

    TableRow* second = table->GetRow(1);
    press(canvasRect(second));
    EXPECT_TRUE(the<WidgetManager>()->mouseFocussed() || Widgets::HoveredControl != nullptr);
    EXPECT_EQ(list->GetSelectedRow(), second);
    EXPECT_EQ(lists->picked()->GetText(), second->GetName()) << "the label names the row";
    const YardScreen clicked = drawn();
    EXPECT_TRUE(near(rowPixel(clicked, 1), highlight)) << "the clicked row in the highlight colour";
    EXPECT_TRUE(near(rowPixel(clicked, 0), over(ground, ground)));
    EXPECT_TRUE(near(rowPixel(clicked, 2), over(ground, ground)));

    tap(Key::DOWN);
    TableRow* third = table->GetRow(2);
    EXPECT_EQ(list->GetSelectedRow(), third);
    EXPECT_EQ(lists->picked()->GetText(), third->GetName());
    const YardScreen down = drawn();
    EXPECT_TRUE(near(rowPixel(down, 2), highlight)) << "Down highlights the next row";
    EXPECT_TRUE(near(rowPixel(down, 1), over(skin->GetColors().highlightBackground, ground)))
        << "the row left under the pointer shows hovered";
}

TEST_F(ToolkitListsYard, ANodesNamePressedOpensItAndItsChildrenShowBelow)
{
    ListsSection* lists = openLists();
    ASSERT_NE(lists, nullptr);
    Widgets::Controls::TreeControl* tree = lists->tree();

    // The first root in view with children (in the scene, so in the tree).
    frame();
    const Widgets::Rect view = canvasRect(tree);
    Widgets::Controls::TreeNode* root = nullptr;
    for (Widgets::Controls::Base* child : tree->GetChildren()) {
        auto* node = dynamic_cast<Widgets::Controls::TreeNode*>(child);
        if (node && !node->GetChildren().empty() && canvasRect(node).y + 60 < view.y + view.h) {
            root = node;
            break;
        }
    }
    ASSERT_NE(root, nullptr);
    const Node* scene = NodeManager::getNode(Symbolize(root->GetButton()->GetText().c_str()));
    ASSERT_NE(scene, nullptr);
    ASSERT_FALSE(scene->children().empty());
    auto* firstChild = static_cast<Widgets::Controls::TreeNode*>(root->GetChildren().front());
    EXPECT_EQ(firstChild->GetButton()->GetText(), scene->children().front()->name().c_str());

    frame();
    const Widgets::Rect name = canvasRect(root->GetButton());
    const YardScreen closed = drawn();
    EXPECT_FALSE(root->IsOpen());

    press(name);
    EXPECT_TRUE(root->IsOpen());
    EXPECT_TRUE(root->IsSelected());
    EXPECT_EQ(tree->GetLastSelectedNode(), root);
    frame();
    const YardScreen open = drawn();
    const Widgets::Rect child = canvasRect(firstChild->GetButton());
    EXPECT_GE(child.y, name.y + name.h) << "below the name";
    EXPECT_GT(child.x, name.x) << "indented";
    const Widgets::Rect text{child.x, child.y, std::min(child.w, 40), child.h};
    EXPECT_GT(listsBright(open, text), 10) << "the child's name is drawn";
    EXPECT_NE(listsBright(open, text), listsBright(closed, text));
}
