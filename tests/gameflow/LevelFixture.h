#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/Node.h"
#include "core/SceneManager.h"
#include "gameflow/LevelState.h"
#include "gameflow/PackageManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace KRN::Test {

// A component with saved fields of several kinds.
class Crate : public Component {
    KRN_COMPONENT(Crate, Component, 0)
public:
    struct Def : Component::Def {
        float weight = 1.0f;
        V2f size{1.0f, 1.0f};
        int32_t slots = 2;
    };
    static void declareProperties(ComponentProperties<Crate>& p);
    Crate() { ++constructed(); }
    // Crates built so far (pool elements included): a test sets it to 0.
    static u32& constructed();
    float weight = 1.0f;
    V2f size{1.0f, 1.0f};
    int32_t slots = 2;
};

// A second class, for pairing components by class and name.
class Lamp : public Component {
    KRN_COMPONENT(Lamp, Component, 0)
public:
    struct Def : Component::Def {
        float brightness = 0.5f;
    };
    static void declareProperties(ComponentProperties<Lamp>& p);
    float brightness = 0.5f;
};

// A level in a package of its own below a temporary folder: the global
// folder "<root>/data/global/" and the data folder "<root>/data/Tarnvale/"
// (the application's resource folders too), with the
// level "alpha" in the environments "hills" and "coast". The package is a
// user package (not shipped, editable), so malformed files are skipped with
// a message; `shipped` makes it the game's own data instead.
class LevelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file below the data folder ("levels/alpha.objects.xml") or,
    // with a path starting with "global/", below the global folder.
    void write(const std::string& relative, const std::string& content) const;
    std::string read(const std::string& relative) const;
    std::string path(const std::string& relative) const;
    // The log written since the fixture started it.
    static std::string log();

    void makeShipped();
    void load();
    void unload();

    // One line per node, depth first from each root in root order: full
    // name, scope, Def-relevant live values, components with their saved
    // values. Equal trees give equal texts.
    static std::string describeTree();

    std::string m_root;
    std::unique_ptr<LevelState> m_state;
    Package* m_package = nullptr;
};

} // namespace KRN::Test
