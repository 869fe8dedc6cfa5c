// The toolkit yard's lists: the gallery's list of the level's root nodes and
// its tree of the scene graph, worked through the engine's input signals
// with the editor on. The editor's canvas is the size of a real window, so
// it is drawn into a framebuffer of that size and read back from there.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"

#include "Tarnvale/debug/GalleryLists.h"
#include "Tarnvale/debug/ToolkitGallery.h"
#include "core/actions/UndoManager.h"
#include "graphics/FontManager.h"
#include "graphics/TextureManager.h"
#include "platform/RenderContext.h"
#include "ui/korred/KorredSkin.h"
#include "ui/korred/WidgetManager.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/ListBox.h"
#include "widgets/Controls/Tree.h"
#include "widgets/Platform.h"

#include <memory>

using namespace KRN;
using namespace KRN::Test;
using KorrinGames::GalleryLists;
using Widgets::Controls::Layout::TableRow;

namespace {

constexpr int ListsWidth = 800;
constexpr int ListsHeight = 600;

// A colour target of the canvas's size in place of the small test window.
class ListsTarget {
public:
    ListsTarget()
    {
        glGenRenderbuffers(1, &m_colour);
        glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, ListsWidth, ListsHeight);
        glGenFramebuffers(1, &m_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
        m_complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    ~ListsTarget()
    {
        glDeleteFramebuffers(1, &m_fbo);
        glDeleteRenderbuffers(1, &m_colour);
    }
    ListsTarget(const ListsTarget&) = delete;
    ListsTarget& operator=(const ListsTarget&) = delete;

    bool complete() const { return m_complete; }
    void begin()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glViewport(0, 0, ListsWidth, ListsHeight);
        glScissor(0, 0, ListsWidth, ListsHeight);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The pixels, rows from the top as the toolkit counts them.
    std::vector<unsigned char> end()
    {
        glFinish();
        std::vector<unsigned char> rgba(size_t(ListsWidth * ListsHeight * 4));
        glReadPixels(0, 0, ListsWidth, ListsHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return rgba;
    }

private:
    GLuint m_fbo = 0;
    GLuint m_colour = 0;
    bool m_complete = false;
};

struct ListsScreen {
    std::vector<unsigned char> rgba;
    Pixel at(int x, int y) const
    {
        const unsigned char* p = &rgba[size_t(((ListsHeight - 1 - y) * ListsWidth + x) * 4)];
        return {p[0], p[1], p[2], p[3]};
    }
    // Pixels in the rectangle clearly brighter than the section's ground.
    int bright(const Widgets::Rect& r) const
    {
        int n = 0;
        for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, ListsHeight); ++y)
            for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, ListsWidth); ++x)
                n += at(x, y)[1] > 120;
        return n;
    }
};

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

class ToolkitListsYard : public YardLevel {
protected:
    void SetUp() override
    {
        YardLevel::SetUp();
        target = std::make_unique<ListsTarget>();
        the<RenderContext>()->setWindowSize(V2u(ListsWidth, ListsHeight));
        the<TextureManager>()->init();
        the<FontManager>()->init();
    }
    void TearDown() override
    {
        if (Singleton<GUIManager>::exists())
            the<GUIManager>()->setActive(false);
        Singleton<GUIManager>::destroyInstance();
        Singleton<UndoManager>::destroyInstance();
        Widgets::Platform::SetCursor(Widgets::CursorType::Normal);
        for (const char* name : {"editorFont", "defaultSkin"})
            if (Texture* texture = the<TextureManager>()->getIfLoaded(FixedSymbolize(name)))
                texture->setPersistent(false);
        if (Font* font = the<FontManager>()->getIfLoaded(FixedSymbolize("editorFont")))
            font->setPersistent(false);
        YardLevel::TearDown();
        the<RenderContext>()->setWindowSize(V2u(64, 64));
        target.reset();
    }

    // What comes after the sound update: the gallery's stage, then the
    // editor's GUI, drawn into the target when asked.
    void frame()
    {
        ComponentManager::updateComponents(UpdateStage::PostSound);
        the<GUIManager>()->update();
    }
    ListsScreen drawn()
    {
        ComponentManager::updateComponents(UpdateStage::PostSound);
        target->begin();
        the<GUIManager>()->update();
        return {target->end()};
    }

    // Engine mouse positions count from the bottom of the window.
    static void press(const Widgets::Rect& r)
    {
        const unsigned x = unsigned(r.x + r.w - 4), y = unsigned(ListsHeight - (r.y + r.h / 2));
        InputEvents::OnMouseMoved.emit(x, y);
        InputEvents::OnMouseDown.emit(x, y, Mouse::Left);
        InputEvents::OnMouseUp.emit(x, y, Mouse::Left);
    }

    // The yard with the editor on, after the frame that builds the gallery.
    GalleryLists* openGallery()
    {
        if (!target->complete())
            return nullptr;
        loadYard("toolkitYard");
        GUIManager* gui = the<GUIManager>();
        gui->init();
        gui->setActive(true);
        frame();
        Node* node = NodeManager::getNode(Symbolize("toolkitYard.gallery"));
        auto* gallery = node ? node->getComponent<KorrinGames::ToolkitGallery>() : nullptr;
        return gallery ? gallery->lists() : nullptr;
    }

    // Made once the context exists.
    std::unique_ptr<ListsTarget> target;
};

} // namespace

TEST_F(ToolkitListsYard, ARowClickedAndDownHighlightTheRowsAndTheLabelNamesThem)
{
    GalleryLists* lists = openGallery();
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(canvasRect(lists), GalleryLists::Bounds);
    Widgets::Controls::ListBox* list = lists->list();
    Widgets::Controls::Layout::Table* table = list->GetTable();
    ASSERT_GE(table->NumChildren(), 3u) << "the yard's root nodes";
    for (int i = 0; i + 1 < int(table->NumChildren()); ++i)
        EXPECT_LE(strcasecmp(table->GetRow(i)->GetName().c_str(), table->GetRow(i + 1)->GetName().c_str()), 0)
            << "sorted by name";
    EXPECT_EQ(lists->picked()->GetText(), GalleryLists::Prompt);

    const Widgets::Color ground = GalleryLists::Background;
    const auto* skin = static_cast<Widgets::Skin::KorredSkin*>(the<WidgetManager>()->skin());
    const Pixel highlight = over(skin->GetColors().highlightBorder, ground);
    // A pixel right of the rows' short texts.
    auto rowPixel = [&](const ListsScreen& s, int i) {
        const Widgets::Rect r = canvasRect(table->GetRow(i));
        return s.at(r.x + r.w - 3, r.y + r.h / 2);
    };
    frame();
    const ListsScreen before = drawn();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(near(rowPixel(before, i), over(ground, ground))) << "row " << i << " plain";

    TableRow* second = table->GetRow(1);
    press(canvasRect(second));
    EXPECT_TRUE(the<WidgetManager>()->mouseFocussed() || Widgets::HoveredControl != nullptr);
    EXPECT_EQ(list->GetSelectedRow(), second);
    EXPECT_EQ(lists->picked()->GetText(), second->GetName()) << "the label names the row";
    const ListsScreen clicked = drawn();
    EXPECT_TRUE(near(rowPixel(clicked, 1), highlight)) << "the clicked row in the highlight colour";
    EXPECT_TRUE(near(rowPixel(clicked, 0), over(ground, ground)));
    EXPECT_TRUE(near(rowPixel(clicked, 2), over(ground, ground)));

    InputEvents::OnKeyPressed.emit(Key::DOWN, false, false, false);
    InputEvents::OnKeyReleased.emit(Key::DOWN, false, false, false);
    TableRow* third = table->GetRow(2);
    EXPECT_EQ(list->GetSelectedRow(), third);
    EXPECT_EQ(lists->picked()->GetText(), third->GetName());
    const ListsScreen down = drawn();
    EXPECT_TRUE(near(rowPixel(down, 2), highlight)) << "Down highlights the next row";
    EXPECT_TRUE(near(rowPixel(down, 1), over(skin->GetColors().highlightBackground, ground)))
        << "the row left under the pointer shows hovered";
}

TEST_F(ToolkitListsYard, ANodesNamePressedOpensItAndItsChildrenShowBelow)
{
    GalleryLists* lists = openGallery();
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
    const ListsScreen closed = drawn();
    EXPECT_FALSE(root->IsOpen());

    press(name);
    EXPECT_TRUE(root->IsOpen());
    EXPECT_TRUE(root->IsSelected());
    EXPECT_EQ(tree->GetLastSelectedNode(), root);
    frame();
    const ListsScreen open = drawn();
    const Widgets::Rect child = canvasRect(firstChild->GetButton());
    EXPECT_GE(child.y, name.y + name.h) << "below the name";
    EXPECT_GT(child.x, name.x) << "indented";
    const Widgets::Rect text{child.x, child.y, std::min(child.w, 40), child.h};
    EXPECT_GT(open.bright(text), 10) << "the child's name is drawn";
    EXPECT_NE(open.bright(text), closed.bright(text));
}
