// Every class of the engine and the game that updates has its place in the
// written update order: none falls back to the order of the link.
#include "base/Initializer.h"
#include "componentsystem/ComponentManager.h"

#include <gtest/gtest.h>

#include <string>

using namespace KRN;

TEST(UpdateOrder, EveryClassThatUpdatesIsInATable)
{
    Initializer::Initialize();
    ComponentManager::init();
    std::string missing;
    for (FixedSymbol name : ComponentManager::unorderedClasses())
        missing += std::string(name.c_str()) + " ";
    EXPECT_EQ(missing, "");
}
