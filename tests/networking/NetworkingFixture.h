#pragma once

#include "common/FakeStore.h"
#include "common/LevelSetup.h"
#include "networking/SteamClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace KRN {
struct Package;
}

namespace KRN::Test {

// The store client over a fake store, in an engine with a package of its
// own ("testPackage", editable) and a per-user folder of the test's own.
// Global events named in `watched` are counted.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the client over the fake (the fake's startResult decides).
    void startClient();
    // One frame's store callbacks.
    void update() { steam->update(); }
    // How often the global event was sent since SetUp.
    int sent(const char* event) const;
    void watch(const char* event);
    static std::string log();

    FakeStore* fake = nullptr;
    SteamClient* steam = nullptr;
    Package* m_package = nullptr;
    std::string m_root;
    std::unique_ptr<OwnUserFolder> m_userFolder;

private:
    struct Counter {
        std::string name;
        int count = 0;
        void onEvent(void*) { ++count; }
    };
    std::vector<std::unique_ptr<Counter>> m_counters;
};

} // namespace KRN::Test
