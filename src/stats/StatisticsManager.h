#pragma once

#include "core/Singleton.h"

namespace KRN {

// Achievement values and local scoreboards. Not built yet: statistics, their
// configuration and scoreboards come with their own issue. Game flow already
// calls every operation at its place (start-up, level load and unload, save
// user, saves and erases); until then they hold nothing, save nothing and
// know no scoreboard.
class StatisticsManager {
public:
    // Loads the statistics configuration.
    void init();
    void connect() {}
    void shutdown();
    // A level has started / is about to unload.
    void levelLoaded() {}
    void levelUnloading() {}
    // The save user's scoreboards ("scores.xml").
    void load() {}
    // Writes the save user's scoreboards; true: nothing failed.
    bool save() { return true; }
    // Forgets the save user's scoreboards.
    void removeUser() {}
    // Stops the running game's achievement values.
    void stopGame() {}
    // Scoreboards by key; -1: no such board.
    int getBestLocalScore(const char* /*key*/) const { return -1; }
    int getRank(const char* /*user*/, const char* /*key*/) const { return -1; }
    int addScore(const char* /*user*/, unsigned /*score*/, const char* /*key*/) { return -1; }
};

} // namespace KRN
