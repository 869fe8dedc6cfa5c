/*
 * Answers questions about the machine and the installation: clock, folders, user, version and
 * clipboard. The paths build on each other: the executable's folder leads to the resource paths,
 * and the user's data folder plus the full title lead to the document path and its subfolders.
 * Apart from the project's resource path they are worked out on first request and kept in
 * file-level texts, so whatever changes one must clear those derived from it. setProjectName()
 * supplies names used in these paths and should run before they are asked for. The caches have no
 * lock.
 */
#include "platform/os/System.h"

#include "base/Singleton.h"
#include "platform/linux/QuitRequest.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"
#include "utils/XmlUtils.h"

#include <GL/glew.h>
#include <SFML/Window/Clipboard.hpp>
#include <tinyxml.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <pwd.h>
#include <sys/time.h>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

namespace KRN {

namespace {

System::TimeSource g_timeSource = nullptr;
// The clipboard's text while tests keep it in the process.
std::unique_ptr<std::string> g_processClipboard;
std::string g_bundleFolder;

// Cached as texts and interned on every request: shut-down frees every fixed
// name, and a second start-up in the same process must not read freed text.
// An empty text has not been computed yet.
std::string g_resourcePath;
std::string g_globalResourcePath;
std::string g_projectResourcePath;
std::string g_projectName;
std::string g_executableName;
std::string g_packagePath;
std::string g_syncPath;
std::string g_versionNumber;
std::string g_buildNumber;
std::string g_compatibleVersion;
std::string g_documentPath;

// readlink() does not terminate its result, so the returned length decides. "/opt/game/app" gives
// "/opt/game", and a program directly under the root gives an empty text, which still forms
// "/data/" later. A failed read falls back to the current folder.
std::string executableFolder()
{
    char buffer[PATH_MAX + 1] = {};
    ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0)
        return ".";
    std::string path(buffer, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// XDG_DATA_HOME counts only as an absolute path. Next comes HOME, then the password entry for the
// user id; with none of them the result is empty, which documentPath() takes as having no folder.
std::string applicationSupportFolder()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    std::string base;
    if (home && *home)
        base = home;
    else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        base = pw->pw_dir;
    else
        return {};
    return base + "/.local/share";
}

// The version numbers of the Linux kernel stand in for the OS X version.
void kernelVersion(int& major, int& minor)
{
    // Set beforehand because sscanf leaves alone what it cannot match. A release such as
    // "6.8.0-generic" gives 6 and 8.
    major = minor = 0;
    utsname u;
    if (uname(&u) == 0)
        std::sscanf(u.release, "%d.%d", &major, &minor);
}

// Looks only at the variable; a non-empty DISPLAY does not prove that a server answers.
bool haveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

} // namespace

// Seconds since the epoch, with microseconds as the fraction. This is the wall clock, so the value
// can jump when the system time is set.
double System::getTime()
{
    if (g_timeSource)
        return g_timeSource();
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1000000.0;
}

void System::setTimeSource(TimeSource source) { g_timeSource = source; }

float System::systemVersion()
{
    int major, minor;
    kernelVersion(major, minor);
    // The divisor follows the number of digits in the minor version: 5 and 15 give 5.15, where
    // dividing by 10 would give 6.5.
    return static_cast<float>(major) + static_cast<float>(minor) / (minor >= 10 ? 100.0f : 10.0f);
}

std::string System::systemString()
{
    utsname u;
    if (uname(&u) != 0)
        return "Linux";
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "Linux %.1f (%s %s)", static_cast<double>(systemVersion()), u.release,
                  u.machine);
    return buffer;
}

Symbol System::systemUsername()
{
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name)
        return Symbolize(pw->pw_name);
    return EmptySymbol;
}

namespace {
// Installed by the upper layers from their static initialisers; constant
// initialised, so they are null before any of those runs.
System::UsernameSource g_usernameSource = nullptr;
System::StatsReport g_graphicsReport = nullptr;
} // namespace

Symbol System::username() { return g_usernameSource ? g_usernameSource() : systemUsername(); }

void System::setUsernameSource(UsernameSource source) { g_usernameSource = source; }

void System::setGraphicsReport(StatsReport report) { g_graphicsReport = report; }

void System::logStats()
{
    KRN_LOG("********************************");
    KRN_LOG("* System infos:");
    KRN_LOG("* Version: %s", systemString().c_str());
    KRN_LOG("* Graphics card: %s", graphicsCard().c_str());
    if (g_graphicsReport)
        g_graphicsReport();
    KRN_LOG("********************************");
    // This may read the version file, since its values are loaded when first asked for.
    KRN_LOG("* Playing build: %s (%s)", versionNumber().c_str(), buildNumber().c_str());
    KRN_LOG("********************************");
}

// A null from glGetString, as without a current OpenGL context, counts as empty text; with both
// missing the result is ", ".
Symbol System::graphicsCard()
{
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s, %s", renderer ? renderer : "", vendor ? vendor : "");
    return Symbolize(buffer);
}

// The X clipboard needs a display; without one there is no clipboard.
bool System::setClipboardText(const char* text)
{
    // Comes before the display test so that the process clipboard works without a display. A null
    // text falls through to the refusal below and leaves the stored text as it was.
    if (g_processClipboard && text) {
        *g_processClipboard = text;
        return true;
    }
    if (!text || !haveDisplay())
        return false;
    sf::Clipboard::setString(sf::String::fromUtf8(text, text + std::strlen(text)));
    // setString() reports nothing back, so true means the text was handed over, not that the
    // clipboard holds it.
    return true;
}

std::string System::getClipboardText()
{
    if (g_processClipboard)
        return *g_processClipboard;
    if (!haveDisplay())
        return {};
    std::basic_string<sf::Uint8> utf8 = sf::Clipboard::getString().toUtf8();
    return std::string(utf8.begin(), utf8.end());
}

// The pointer itself is the switch: null means the display's clipboard, while an empty string is a
// process clipboard with nothing in it. Switching on twice keeps the text; switching off drops it.
void System::useProcessClipboard(bool on)
{
    if (on && !g_processClipboard)
        g_processClipboard = std::make_unique<std::string>();
    else if (!on)
        g_processClipboard.reset();
}

// The short name picks the resource folder and the full title the per-user folder. With the
// program in /opt/demo, "demo" and "Demo Game" give "/opt/demo/data/demo/" and a per-user folder
// ending in "/Demo Game/". The package and sync paths contain the document path in full, so they
// are cleared with it. Null names count as empty.
void System::setProjectName(const char* shortName, const char* fullTitle)
{
    g_documentPath.clear();
    g_packagePath.clear();
    g_syncPath.clear();
    g_projectName = shortName ? shortName : "";
    g_projectResourcePath = std::string(resourcePath().c_str()) + g_projectName + "/";
    g_executableName = fullTitle ? fullTitle : "";
}

// Only the two paths rebuilt on request are dropped. The project's resource path is put together
// in setProjectName(), so that has to run after this for the new folder to show there.
void System::setBundleResourceFolder(const std::string& folder)
{
    g_bundleFolder = folder;
    g_resourcePath.clear();
    g_globalResourcePath.clear();
}

FixedSymbol System::resourcePath()
{
    if (g_resourcePath.empty())
        g_resourcePath = (g_bundleFolder.empty() ? executableFolder() : g_bundleFolder) + "/data/";
    return FixedSymbolize(g_resourcePath.c_str());
}

FixedSymbol System::globalResourcePath()
{
    if (g_globalResourcePath.empty())
        g_globalResourcePath = std::string(resourcePath().c_str()) + "/global/";
    return FixedSymbolize(g_globalResourcePath.c_str());
}

FixedSymbol System::projectResourcePath() { return FixedSymbolize(g_projectResourcePath.c_str()); }
FixedSymbol System::projectName() { return FixedSymbolize(g_projectName.c_str()); }
FixedSymbol System::executableName() { return FixedSymbolize(g_executableName.c_str()); }

// Asking for the path also creates the folder. The path is stored only once that has worked, so
// after a failure, which returns an empty symbol, the next call tries again.
FixedSymbol System::documentPath()
{
    if (g_documentPath.empty()) {
        std::string support = applicationSupportFolder();
        if (support.empty())
            return FixedSymbol();
        std::string folder = support + "/" + g_executableName;
        if (!File::createDir(folder.c_str()))
            return FixedSymbol();
        g_documentPath = folder + "/";
    }
    return FixedSymbolize(g_documentPath.c_str());
}

namespace {

// A folder inside the per-user folder; empty while that has no path.
FixedSymbol userSubfolder(std::string& cache, const char* name)
{
    // Only the path is made here; the subfolder itself is not created. While there is no document
    // path the cache stays empty, so a later call can still succeed.
    if (cache.empty()) {
        std::string document = System::documentPath().c_str();
        if (document.empty())
            return FixedSymbol();
        cache = document + name;
    }
    return FixedSymbolize(cache.c_str());
}

} // namespace

FixedSymbol System::packagePath() { return userSubfolder(g_packagePath, "packages/"); }

FixedSymbol System::syncPath() { return userSubfolder(g_syncPath, "sync/"); }

// Reads all three values in one go from the project's resource folder, so the project name must be
// set first. A missing file, root, element or "value" attribute leaves the stored text unchanged.
void System::fetchVersionInfo()
{
    std::string path = std::string(projectResourcePath().c_str()) + "versionInfo.xml";
    TiXmlDocument doc;
    if (!XmlUtils::loadDocumentFromSaveData(doc, path.c_str(), true))
        return;
    const TiXmlElement* root = doc.RootElement();
    if (!root)
        return;
    auto read = [&](const char* element, std::string& target) {
        if (const TiXmlElement* e = root->FirstChildElement(element))
            if (const char* value = e->Attribute("value"))
                target = value;
    };
    read("versionNumber", g_versionNumber);
    read("buildNumber", g_buildNumber);
    read("compatibleVersion", g_compatibleVersion);
}

// A value of the version file is read again while it is still empty.
FixedSymbol System::versionNumber()
{
    if (g_versionNumber.empty())
        fetchVersionInfo();
    return FixedSymbolize(g_versionNumber.c_str());
}

FixedSymbol System::buildNumber()
{
    if (g_buildNumber.empty())
        fetchVersionInfo();
    return FixedSymbolize(g_buildNumber.c_str());
}

FixedSymbol System::compatibleVersion()
{
    if (g_compatibleVersion.empty())
        fetchVersionInfo();
    return FixedSymbolize(g_compatibleVersion.c_str());
}

namespace {
std::string formatNow(const char* format)
{
    time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    // The expanded text must fit with its terminator: strftime leaves the buffer's contents
    // unspecified when it does not.
    char buffer[64];
    strftime(buffer, sizeof buffer, format, &local);
    return buffer;
}
} // namespace

// The month is a short name, so these texts do not sort by date.
std::string System::getDateString() { return formatNow("%Y-%b-%d-%H%M%S"); }
std::string System::getTimeString() { return formatNow("%H:%M:%S"); }

// Setting these values also stops glibc from adjusting its mmap threshold by itself, so they hold
// for the rest of the run. With another C library the function does nothing.
void System::keepFreedMemory()
{
#ifdef __GLIBC__
    // Blocks up to 32 MB come from the heap, which is trimmed only past
    // 128 MB free at its top and grows 16 MB at a time.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
#endif
}

void System::sleep(double seconds)
{
    // Zero, negative and NaN all fail this test and return at once.
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// "a/b.txt" gives "b.txt", a text without a slash comes back whole, and one ending in a slash
// gives an empty text.
std::string System::lastPathComponent(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Ends in a slash so that a file name can be added directly, as Logger::start() does. An empty
// TMPDIR counts as unset.
std::string System::getTempPath()
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/";
}

// Asks the application to terminate: the main loop ends at the next frame's
// event pump and shut-down runs in order.
void System::exit() { QuitRequest::request(); }

// The inputs stay: project name, full title and bundle folder. The project's resource path does
// not come back on request; it stays empty until setProjectName() runs again.
void System::resetCachedPaths()
{
    for (std::string* cached : {&g_resourcePath, &g_globalResourcePath, &g_projectResourcePath, &g_packagePath,
                                &g_syncPath, &g_versionNumber, &g_buildNumber, &g_compatibleVersion, &g_documentPath})
        cached->clear();
}

} // namespace KRN
