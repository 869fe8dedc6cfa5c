#pragma once

#include "base/Symbol.h"

#include <string>

namespace KRN {

// The engine's thin operating-system layer: folders, clock, machine facts and
// clipboard. On Linux the bundle's resource folder is the executable's folder
// and Application Support is $XDG_DATA_HOME (default ~/.local/share).
class System {
public:
    // Clock
    static double getTime();
    // Tests replace the wall clock; null restores it.
    using TimeSource = double (*)();
    static void setTimeSource(TimeSource source);

    // Memory: the allocator keeps what the process frees (up to a bound)
    // instead of handing it back to the system at once. A frame frees and
    // allocates the same large blocks again (the software GL driver's scene
    // and buffer stores among them); handed back, each comes back as fresh
    // pages that fault in one by one, frame after frame. The game calls it
    // first thing.
    static void keepFreedMemory();

    // Machine
    static float systemVersion();
    static std::string systemString();
    static Symbol systemUsername();
    // The player's name: the store's while its client answers, else the
    // login name. The store installs its answer at start-up.
    static Symbol username();
    using UsernameSource = Symbol (*)();
    static void setUsernameSource(UsernameSource source);
    static Symbol graphicsCard();
    // Logs the system facts; the renderer installs the lines about what it
    // found (OpenGL version and extensions).
    static void logStats();
    using StatsReport = void (*)();
    static void setGraphicsReport(StatsReport report);
    static bool setClipboardText(const char* text);
    static std::string getClipboardText();
    // Tests keep the clipboard inside the process: the display's clipboard
    // is shared with every other process on it. Off gives the display's back.
    static void useProcessClipboard(bool on);

    // Paths and version
    static void setProjectName(const char* shortName, const char* fullTitle);
    static FixedSymbol resourcePath();
    static FixedSymbol globalResourcePath();
    static FixedSymbol projectResourcePath();
    static FixedSymbol projectName();
    static FixedSymbol executableName();
    static FixedSymbol documentPath();
    static FixedSymbol savePath() { return documentPath(); }
    static FixedSymbol packagePath();
    static FixedSymbol syncPath();
    static FixedSymbol versionNumber();
    static FixedSymbol buildNumber();
    static FixedSymbol compatibleVersion();

    // Tests point the bundle's resource folder elsewhere; empty restores the
    // executable's folder.
    static void setBundleResourceFolder(const std::string& folder);

    // Offered, unused by the engine.
    static std::string getDateString();
    static std::string getTimeString();
    static void sleep(double seconds);
    static std::string lastPathComponent(const std::string& path);
    static std::string getTempPath();
    static int currentDirectory() { return 0; }
    static void exit();
    static void debugBreak() {}

    // Forgets every cached path (tests).
    static void resetCachedPaths();

private:
    static void fetchVersionInfo();
};

// Stand-ins for platform services that do nothing here.
struct ErrorEntry_t {
    std::string text;
    bool operator<(const ErrorEntry_t& o) const { return text < o.text; }
};

class ErrorViewer {
public:
    void init() {}
    void update() {}
    void shutdown() {}
};

class VideoPlayback {
public:
    void start() {}
    void stop() {}
    void update() {}
};

} // namespace KRN
