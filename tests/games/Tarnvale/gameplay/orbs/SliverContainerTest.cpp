// The sliver altar's container: the base's properties under its own name.
#include "games/Tarnvale/GameFixture.h"

#include "Tarnvale/gameplay/orbs/SliverContainer.h"

#include <tinyxml.h>

namespace KorrinGames::Test {

using SliverContainerTest = GameTest;

// Loads a container beside the UniqueObject in the same node and reads it three ways: through its
// own methods, through the node's properties, and from the XML it saves. All three must answer to
// the name "SliverContainer", although the properties come from the parent class.
TEST_F(SliverContainerTest, ReadsAndWritesTheBasePropertiesUnderItsOwnName)
{
    KRN::Node* root = load(R"(<node name="level"><UniqueObject/><SliverContainer templateName="sliver" capacity="3"/></node>)");
    start();
    const auto* container = root->getComponent<SliverContainer>();
    ASSERT_NE(container, nullptr);
    EXPECT_STREQ(SliverContainer::_info.parentName.c_str(), "UniqueObjectContainer");
    EXPECT_EQ(container->capacity(), 3u);
    EXPECT_STREQ(container->templateName().c_str(), "sliver");
    // As the sliver counter reads them, through the parent class's properties.
    uint32_t capacity = 0, stored = 7;
    EXPECT_TRUE(root->getPropertyValue("SliverContainer", "capacity", &capacity));
    // The variable starts at 7, so reading 0 proves that the property was really written and not
    // just left alone.
    EXPECT_TRUE(root->getPropertyValue("SliverContainer", "numStoredObjects", &stored));
    EXPECT_EQ(capacity, 3u);
    EXPECT_EQ(stored, 0u);

    TiXmlElement parent("node");
    // Saving adds a child element to the given parent, and that child must carry the derived
    // class's name for a later load to find the right class.
    ASSERT_TRUE(root->getComponent<SliverContainer>()->saveToXml(&parent, true));
    const TiXmlElement* written = parent.FirstChildElement("SliverContainer");
    ASSERT_NE(written, nullptr);
    EXPECT_STREQ(written->Attribute("templateName"), "sliver");
    EXPECT_STREQ(written->Attribute("capacity"), "3");
}

} // namespace KorrinGames::Test
