#include "InspectorFixture.h"

#include "core/NodeManager.h"

#include <gtest/gtest.h>

namespace KRN::Test {
namespace {

class InspectorBrowseTest : public InspectorTest {};

TEST_F(InspectorBrowseTest, ShowsOnlyTheFirstOfThreeSelectedNodesWithItsVisibleProperties)
{
    Node* first = boxAt("first", V2f(1, 2));
    Node* second = boxAt("second", V2f(3, 4));
    Node* third = boxAt("third", V2f(5, 6));
    gui.objectSelection().addObject(first);
    gui.objectSelection().addObject(second);
    gui.objectSelection().addObject(third);
    ASSERT_TRUE(inspector->m_BrowsePending);
    inspector->Update();
    EXPECT_FALSE(inspector->m_BrowsePending);
    ASSERT_EQ(titles(), std::vector<std::string>{"first"});
    // Sorted by name; hidden ("persistent", "size") and write-only
    // ("selectActiveChild") properties have no row.
    EXPECT_EQ(rowNames(sections()[0]),
              (std::vector<std::string>{"active", "blendable", "dynamic", "layer", "name", "pivot", "position",
                                        "rotation", "scale", "shear", "useParentTransform"}));
    EXPECT_EQ(value(sections()[0], "position"), "1.0 2.0");
}

TEST_F(InspectorBrowseTest, AnEmptySelectionWithABrowsePendingEmptiesTheInspector)
{
    selectOnly(boxAt("crate", V2f(0, 0)));
    inspector->Update();
    ASSERT_EQ(sections().size(), 1u);
    gui.clearSelection();
    inspector->m_BrowsePending = true;
    inspector->Update();
    settle();
    EXPECT_TRUE(sections().empty());
    EXPECT_TRUE(inspector->controllers().empty());
}

TEST_F(InspectorBrowseTest, RowsFollowTheNodeUntilDeleteThenStayButNoLongerFollow)
{
    Node* crate = boxAt("crate", V2f(1, 1));
    selectOnly(crate);
    inspector->Update();
    Section* section = sections().at(0);
    crate->setPosition(V2f(2, 3));
    inspector->Update();
    EXPECT_EQ(value(section, "position"), "2.0 3.0");
    inspector->Delete();
    crate->setPosition(V2f(7, 8));
    inspector->Update();
    settle();
    ASSERT_EQ(sections().size(), 1u);
    EXPECT_EQ(value(section, "position"), "2.0 3.0");
    // A confirmed edit reaches nothing either.
    commit(section, "position", "9 9");
    EXPECT_EQ(crate->position(), V2f(7, 8));
}

} // namespace
} // namespace KRN::Test
