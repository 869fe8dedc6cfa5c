#include "gamepad/EvdevBackend.h"

#include "gamepad/GamePadRemap.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace Gamepad {

namespace {

constexpr double RescanInterval = 2.0; // seconds, when the folder cannot be watched
constexpr size_t LongBits = sizeof(unsigned long) * 8;

double monotonicSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

template <size_t N>
bool readBits(int fd, unsigned long request, std::bitset<N>& out)
{
    unsigned long words[(N + LongBits - 1) / LongBits] = {};
    if (ioctl(fd, request, words) < 0)
        return false;
    for (size_t i = 0; i < N; ++i)
        out[i] = (words[i / LongBits] >> (i % LongBits)) & 1ul;
    return true;
}

// "event" followed by digits only; its number, or -1.
long eventNodeNumber(const char* name)
{
    if (std::strncmp(name, "event", 5) != 0 || !name[5])
        return -1;
    for (const char* p = name + 5; *p; ++p)
        if (*p < '0' || *p > '9')
            return -1;
    return std::strtol(name + 5, nullptr, 10);
}

} // namespace

bool evdevIsGamepad(const EvdevCapabilities& caps)
{
    for (unsigned code = BTN_JOYSTICK; code < BTN_DIGI; ++code)
        if (caps.keys[code])
            return true;
    return false;
}

namespace {

using KRN::GamePadRemap::NoAxis;
using KRN::GamePadRemap::NoButton;

// Generic HID pads of the known families: their codes follow the HID order
// the tables were written for.
bool hidOrdered(const EvdevCapabilities& caps)
{
    if (!caps.keys[BTN_SOUTH])
        return true; // joystick codes, numbered in HID order
    switch (caps.product) {
    case 6:     // Hama
    case 274:   // Saitek Jess
    case 49688: // Logitech Rumblepad 2
    case 49690:
        return true;
    default:
        return false;
    }
}

// The d-pad as the kernel's d-pad buttons, up, right, down, left.
constexpr uint16_t DpadCodes[4] = {BTN_DPAD_UP, BTN_DPAD_RIGHT, BTN_DPAD_DOWN, BTN_DPAD_LEFT};

bool hasHat(const EvdevCapabilities& caps) { return caps.axes[ABS_HAT0X] && caps.axes[ABS_HAT0Y]; }

bool hasDpadButtons(const EvdevCapabilities& caps)
{
    return std::any_of(std::begin(DpadCodes), std::end(DpadCodes), [&](uint16_t c) { return caps.keys[c]; });
}

// Code of each logical button (Joy::Button order) under the gamepad
// convention. Sony's and Nintendo's drivers name the face buttons by their
// place (BTN_NORTH on top, BTN_WEST on the left); the Xbox driver, and the
// pads that copy it, report the left button as BTN_X and the top one as BTN_Y,
// which share those two codes the other way round.
std::array<uint16_t, 17> conventionButtons(const EvdevCapabilities& caps)
{
    const bool byPlace = caps.vendor == 0x054c || caps.vendor == 0x057e;
    const uint16_t top = byPlace ? BTN_NORTH : BTN_Y;
    const uint16_t left = byPlace ? BTN_WEST : BTN_X;
    return {BTN_SELECT, BTN_THUMBL, BTN_THUMBR, BTN_START, BTN_DPAD_UP, BTN_DPAD_RIGHT, BTN_DPAD_DOWN, BTN_DPAD_LEFT,
            BTN_TL2,    BTN_TR2,    BTN_TL,     BTN_TR,    top,         BTN_EAST,       BTN_SOUTH,     left,
            BTN_MODE};
}

// Puts each code at its place, fills the holes below the last with gaps and
// appends what had no place.
std::vector<uint16_t> placed(const std::map<uint32_t, uint16_t>& byPlace, const std::vector<uint16_t>& rest)
{
    std::vector<uint16_t> out;
    if (!byPlace.empty())
        out.assign(byPlace.rbegin()->first + 1, EvdevLayout::Gap);
    for (const auto& [place, code] : byPlace)
        out[place] = code;
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

} // namespace

EvdevLayout evdevLayout(const EvdevCapabilities& caps)
{
    EvdevLayout layout;
    if (hidOrdered(caps)) {
        for (unsigned code = 0; code <= ABS_MISC; ++code)
            if (caps.axes[code])
                layout.axes.push_back(uint16_t(code));
        for (unsigned code = BTN_MISC; code <= KEY_MAX; ++code)
            if (caps.keys[code])
                layout.buttons.push_back(uint16_t(code));
        return layout;
    }

    const KRN::GamePadRemap::ButtonTable& buttonTable = KRN::GamePadRemap::buttonsFor(caps.product);
    const KRN::GamePadRemap::AxisTable& axisTable = KRN::GamePadRemap::axesFor(caps.product);
    const std::array<uint16_t, 17> buttonCodes = conventionButtons(caps);
    layout.hatButtons = hasHat(caps) && !hasDpadButtons(caps) &&
                        buttonTable[4] != NoButton; // the table has d-pad buttons
    auto hasButton = [&](uint16_t code) {
        const bool dpad = std::find(std::begin(DpadCodes), std::end(DpadCodes), code) != std::end(DpadCodes);
        return caps.keys[code] || (dpad && layout.hatButtons);
    };

    // Buttons: the highest logical number first, so that where a table names
    // one place twice, it holds the button the handler reports for it.
    std::map<uint32_t, uint16_t> buttonAt;
    for (unsigned logical = buttonCodes.size(); logical-- > 0;) {
        const uint32_t place = buttonTable[logical];
        const uint16_t code = buttonCodes[logical];
        if (place != NoButton && hasButton(code) && !buttonAt.count(place))
            buttonAt[place] = code;
    }
    std::vector<uint16_t> otherButtons;
    for (unsigned code = BTN_MISC; code <= KEY_MAX; ++code) {
        const bool taken = std::any_of(buttonAt.begin(), buttonAt.end(), [&](const auto& e) { return e.second == code; });
        if (caps.keys[code] && !taken)
            otherButtons.push_back(uint16_t(code));
    }
    layout.buttons = placed(buttonAt, otherButtons);

    // Axes: the sticks and the analogue triggers.
    const std::pair<unsigned, uint16_t> axisCodes[] = {{0, ABS_X},   {1, ABS_Y},   {2, ABS_RX},
                                                       {3, ABS_RY},  {14, ABS_Z},  {15, ABS_RZ}};
    std::map<uint32_t, uint16_t> axisAt;
    for (const auto& [logical, code] : axisCodes) {
        const uint32_t place = axisTable[logical];
        if (place != NoAxis && caps.axes[code] && !axisAt.count(place))
            axisAt[place] = code;
    }
    std::vector<uint16_t> otherAxes;
    for (unsigned code = 0; code <= ABS_MISC; ++code) {
        const bool taken = std::any_of(axisAt.begin(), axisAt.end(), [&](const auto& e) { return e.second == code; });
        const bool hat = code == ABS_HAT0X || code == ABS_HAT0Y;
        if (caps.axes[code] && !taken && !(hat && layout.hatButtons))
            otherAxes.push_back(uint16_t(code));
    }
    layout.axes = placed(axisAt, otherAxes);
    return layout;
}

namespace {

// The d-pad button of a hat position: -1 on the hat's axis is up or left.
int32_t hatButtonValue(const EvdevCapabilities& caps, uint16_t dpadCode)
{
    switch (dpadCode) {
    case BTN_DPAD_UP:
        return caps.absInfo[ABS_HAT0Y].value < 0;
    case BTN_DPAD_DOWN:
        return caps.absInfo[ABS_HAT0Y].value > 0;
    case BTN_DPAD_LEFT:
        return caps.absInfo[ABS_HAT0X].value < 0;
    default:
        return caps.absInfo[ABS_HAT0X].value > 0;
    }
}

} // namespace

DeviceDescription evdevDescribe(const EvdevCapabilities& caps)
{
    DeviceDescription description;
    description.name = caps.name;
    description.vendorID = caps.vendor;
    description.productID = caps.product;
    const EvdevLayout layout = evdevLayout(caps);
    uint16_t gaps = 0;
    for (uint16_t code : layout.axes) {
        Element axis;
        axis.kind = ElementKind::Axis;
        axis.hasValue = true;
        if (code == EvdevLayout::Gap) {
            axis.cookie = evdevCookie(EvdevGapType, gaps++);
            axis.logicalMin = -1;
            axis.logicalMax = 1;
        } else {
            axis.cookie = evdevCookie(EV_ABS, code);
            axis.logicalMin = caps.absInfo[code].minimum;
            axis.logicalMax = caps.absInfo[code].maximum;
            axis.value = caps.absInfo[code].value;
        }
        description.elements.push_back(axis);
    }
    for (uint16_t code : layout.buttons) {
        Element button;
        button.kind = ElementKind::Button;
        button.logicalMin = 0;
        button.logicalMax = 1;
        button.hasValue = true;
        if (code == EvdevLayout::Gap) {
            button.cookie = evdevCookie(EvdevGapType, gaps++);
        } else {
            button.cookie = evdevCookie(EV_KEY, code);
            button.value = caps.keys[code] ? (caps.keyState[code] ? 1 : 0) : hatButtonValue(caps, code);
        }
        description.elements.push_back(button);
    }
    return description;
}

EvdevBackend::EvdevBackend(std::string folder) : m_folder(std::move(folder)) {}

EvdevBackend::~EvdevBackend() { close(); }

bool EvdevBackend::open(BackendSink& sink)
{
    close();
    m_sink = &sink;
    watchFolder();
    // The devices present now are matched by the first poll.
    m_scanPending = true;
    m_nextScan = monotonicSeconds() + RescanInterval;
    return true;
}

void EvdevBackend::close()
{
    for (Device& device : m_devices)
        ::close(device.fd);
    m_devices.clear();
    if (m_inotify >= 0)
        ::close(m_inotify);
    m_inotify = -1;
    m_sink = nullptr;
}

void EvdevBackend::watchFolder()
{
    m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0)
        return;
    // udev creates a node before it may be opened: the permission change
    // (IN_ATTRIB) triggers another scan.
    if (inotify_add_watch(m_inotify, m_folder.c_str(), IN_CREATE | IN_ATTRIB | IN_MOVED_TO) < 0) {
        ::close(m_inotify);
        m_inotify = -1;
    }
}

bool EvdevBackend::folderChanged()
{
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t n = read(m_inotify, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t offset = 0; offset + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if (event->len > 0 && eventNodeNumber(event->name) >= 0)
                changed = true;
            offset += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
    return changed;
}

void EvdevBackend::poll()
{
    if (!m_sink)
        return;
    if (m_inotify >= 0) {
        if (folderChanged())
            m_scanPending = true;
    } else if (monotonicSeconds() >= m_nextScan) {
        m_scanPending = true;
        m_nextScan = monotonicSeconds() + RescanInterval;
    }
    if (m_scanPending) {
        m_scanPending = false;
        scan();
    }
    for (size_t i = 0; i < m_devices.size();) {
        if (readEvents(m_devices[i])) {
            ++i;
            continue;
        }
        unsigned id = m_devices[i].id;
        ::close(m_devices[i].fd);
        m_devices.erase(m_devices.begin() + long(i));
        // The removal is dispatched at once; its receivers may even close us.
        if (m_sink)
            m_sink->deviceRemoved(id);
    }
}

void EvdevBackend::scan()
{
    DIR* dir = opendir(m_folder.c_str());
    if (!dir)
        return;
    std::vector<std::pair<long, std::string>> nodes;
    while (dirent* entry = readdir(dir)) {
        long number = eventNodeNumber(entry->d_name);
        if (number >= 0)
            nodes.emplace_back(number, entry->d_name);
    }
    closedir(dir);
    std::sort(nodes.begin(), nodes.end());

    for (const auto& node : nodes) {
        std::string path = m_folder + "/" + node.second;
        bool known = std::any_of(m_devices.begin(), m_devices.end(),
                                 [&](const Device& d) { return d.path == path; });
        if (known || !m_sink)
            continue;
        int fd = openDevice(path);
        if (fd < 0)
            continue;
        EvdevCapabilities caps;
        if (!readCapabilities(fd, caps) || !evdevIsGamepad(caps)) {
            ::close(fd);
            continue;
        }
        DeviceDescription description = evdevDescribe(caps);
        unsigned id = m_sink->deviceMatched(description);
        if (id == NoDevice) {
            ::close(fd);
            continue;
        }
        Device device;
        device.path = path;
        device.fd = fd;
        device.id = id;
        device.hatButtons = evdevLayout(caps).hatButtons;
        for (const Element& element : description.elements)
            device.values[element.cookie] = element.value;
        m_devices.push_back(std::move(device));
    }
}

bool EvdevBackend::readEvents(Device& device)
{
    input_event events[64];
    for (;;) {
        ssize_t n = read(device.fd, events, sizeof events);
        if (n > 0) {
            size_t count = size_t(n) / sizeof(input_event);
            for (size_t i = 0; i < count; ++i)
                handleEvent(device, events[i]);
            continue;
        }
        if (n == 0)
            return false; // end of stream: the device is gone
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

void EvdevBackend::handleEvent(Device& device, const input_event& event)
{
    double timestamp = double(event.input_event_sec) + double(event.input_event_usec) * 1e-6;
    if (event.type == EV_SYN) {
        if (event.code == SYN_DROPPED) {
            device.dropping = true;
        } else if (event.code == SYN_REPORT && device.dropping) {
            device.dropping = false;
            resync(device, timestamp);
        }
        return;
    }
    if (device.dropping)
        return;
    // HID reports changes only, evdev also key repeats (value 2).
    if (event.type == EV_KEY && event.value == 2)
        return;
    if (event.type != EV_KEY && event.type != EV_ABS)
        return;
    if (event.type == EV_ABS && device.hatButtons && (event.code == ABS_HAT0X || event.code == ABS_HAT0Y)) {
        const bool vertical = event.code == ABS_HAT0Y;
        report(device, evdevCookie(EV_KEY, vertical ? BTN_DPAD_UP : BTN_DPAD_LEFT), event.value < 0, timestamp);
        report(device, evdevCookie(EV_KEY, vertical ? BTN_DPAD_DOWN : BTN_DPAD_RIGHT), event.value > 0, timestamp);
        return;
    }
    report(device, evdevCookie(event.type, event.code), event.value, timestamp);
}

void EvdevBackend::report(Device& device, uint32_t cookie, int32_t value, double timestamp)
{
    auto it = device.values.find(cookie);
    if (it == device.values.end() || it->second == value)
        return;
    it->second = value;
    if (m_sink)
        m_sink->valueAvailable(device.id, cookie, value, timestamp);
}

void EvdevBackend::resync(Device& device, double timestamp)
{
    EvdevCapabilities caps;
    if (!readCapabilities(device.fd, caps))
        return;
    for (auto& [cookie, last] : device.values) {
        uint16_t type = uint16_t(cookie >> 16);
        uint16_t code = uint16_t(cookie & 0xffff);
        int32_t now = 0;
        if (type == EV_ABS)
            now = caps.absInfo[code].value;
        else if (type == EV_KEY && device.hatButtons && !caps.keys[code])
            now = hatButtonValue(caps, code);
        else if (type == EV_KEY)
            now = caps.keyState[code] ? 1 : 0;
        else
            continue; // a gap
        if (now == last)
            continue;
        last = now;
        if (m_sink)
            m_sink->valueAvailable(device.id, cookie, now, timestamp);
    }
}

int EvdevBackend::openDevice(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

bool EvdevBackend::readCapabilities(int fd, EvdevCapabilities& caps)
{
    input_id id{};
    if (ioctl(fd, EVIOCGID, &id) < 0)
        return false;
    caps.vendor = id.vendor;
    caps.product = id.product;
    char name[256] = {};
    if (ioctl(fd, EVIOCGNAME(sizeof name - 1), name) >= 0)
        caps.name = name;
    readBits(fd, EVIOCGBIT(EV_KEY, sizeof(unsigned long) * ((KEY_CNT + LongBits - 1) / LongBits)), caps.keys);
    readBits(fd, EVIOCGBIT(EV_ABS, sizeof(unsigned long) * ((ABS_CNT + LongBits - 1) / LongBits)), caps.axes);
    readBits(fd, EVIOCGKEY(sizeof(unsigned long) * ((KEY_CNT + LongBits - 1) / LongBits)), caps.keyState);
    for (unsigned code = 0; code < ABS_CNT; ++code)
        if (caps.axes[code] && ioctl(fd, EVIOCGABS(code), &caps.absInfo[code]) < 0)
            caps.axes[code] = false;
    return true;
}

} // namespace Gamepad
