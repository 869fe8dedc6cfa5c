// Start-up, shut-down and start-up again in one process: the second start
// finds everything the first one registered and reads no freed name.
#include "KorrinFixture.h"

#include "core/Enum.h"
#include "core/Layer.h"
#include "core/PropertyManager.h"
#include "graphics/TextureManager.h"

#include <algorithm>
#include <sstream>

using namespace KRN;
using KRN::Test::KorrinTest;

namespace {

// What start-up registers, written out in an order that does not depend on
// addresses: every enum with its labels, every property, the layer tables,
// the folders.
std::string registrations()
{
    std::ostringstream out;
    for (int32_t id = 0; id < 128; ++id) {
        const Enum* e = Enum::get(id);
        if (!e)
            continue;
        std::vector<std::string> labels;
        for (const auto& [label, value] : e->labels())
            labels.push_back(std::string(label.c_str()) + "=" + std::to_string(value));
        std::sort(labels.begin(), labels.end());
        out << "enum " << id << " " << e->name().c_str() << ":";
        for (const std::string& l : labels)
            out << " " << l;
        out << "\n";
    }
    std::vector<std::string> properties;
    for (const auto& [fullName, property] : Singleton<PropertyManager>::instance()->properties())
        properties.push_back(fullName.c_str());
    std::sort(properties.begin(), properties.end());
    for (const std::string& p : properties)
        out << "property " << p << "\n";
    for (uint32_t layer = 0; layer < Layer::Count; ++layer)
        out << "layer " << layer << " " << int(Layer::visible[layer]) << int(Layer::locked[layer]) << " "
            << Layer::parallaxFactors[layer] << "\n";
    out << "paths " << System::resourcePath().c_str() << " " << System::globalResourcePath().c_str() << " "
        << System::projectResourcePath().c_str() << " " << System::projectName().c_str() << " "
        << System::documentPath().c_str() << " " << System::packagePath().c_str() << " "
        << System::syncPath().c_str() << "\n";
    return out.str();
}

} // namespace

TEST_F(KorrinTest, ASecondStartUpInTheProcessEqualsTheFirst)
{
    start();
    const std::string first = registrations();
    // The editor's layer panel changed the tables; a new start begins afresh.
    Layer::visible[5] = 0;
    Layer::parallaxFactors[2] = 0.0f;
    shutdown();

    makeApplication();
    // Left as a stopped engine leaves it: no test help between the runs.
    start();
    const std::string second = registrations();
    EXPECT_EQ(second, first);

    // The first run had what the engine needs, so the comparison means something.
    ASSERT_NE(Enum::get(55), nullptr);
    EXPECT_EQ(Enum::get(55)->getValue(FixedSymbolize("dynamic")), 2u);
    ASSERT_NE(Enum::get(Layer::EnumId), nullptr);
    EXPECT_STREQ(Enum::get(Layer::EnumId)->getLabel(21).c_str(), "main");
    ASSERT_NE(Enum::get(62), nullptr); // "WrapMode"
    ASSERT_NE(Enum::get(65), nullptr); // "AnimationType"
    for (const char* name : {"Material::Def.shader", "Camera2D.size", "RenderManager.postProcessing",
                             "Node::Def.layer", "Component.active", "Korrin.timeScale"})
        EXPECT_NE(Singleton<PropertyManager>::instance()->get(name), nullptr) << name;
    EXPECT_NE(first.find("paths /"), std::string::npos) << "the folders are known";
    EXPECT_TRUE(Singleton<TextureManager>::exists());
    EXPECT_EQ(Layer::parallaxFactors[2], 0.95f);
}
