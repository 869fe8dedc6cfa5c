#pragma once
// The single-player session over a package of its own: its save folder, the
// save user set (play mode), a node pool for player nodes, and the session
// reset to what start-up gives it.
#include "Tarnvale/SingleplayerSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KRN {
class Node;
struct Package;
} // namespace KRN

namespace KorrinGames::Test {

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // "user.progress.xml" of the package.
    std::string progressPath() const;
    void writeProgress(const std::string& attributes) const;
    std::string readProgress() const;
    // The attribute names of the file's root element, in order.
    std::vector<std::string> progressAttributes() const;
    // What the log got since the test started.
    std::string logSince() const;

    // A root node from scene XML, brought to SceneLoaded.
    static KRN::Node* node(const char* xml);
    // A node carrying a PlayableCharacter of that slot, registered and
    // driven by player 0.
    static KRN::Node* player(const char* xml);

    std::string m_root;
    KRN::Package* m_package = nullptr;
    std::size_t m_logStart = 0;
};

} // namespace KorrinGames::Test
