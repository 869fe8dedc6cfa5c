#include "gamepad/EvdevBackend.h"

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

DeviceDescription evdevDescribe(const EvdevCapabilities& caps)
{
    DeviceDescription description;
    description.name = caps.name;
    description.vendorID = caps.vendor;
    description.productID = caps.product;
    for (unsigned code = 0; code <= ABS_MISC; ++code) {
        if (!caps.axes[code])
            continue;
        Element axis;
        axis.kind = ElementKind::Axis;
        axis.cookie = evdevCookie(EV_ABS, static_cast<uint16_t>(code));
        axis.logicalMin = caps.absInfo[code].minimum;
        axis.logicalMax = caps.absInfo[code].maximum;
        axis.hasValue = true;
        axis.value = caps.absInfo[code].value;
        description.elements.push_back(axis);
    }
    for (unsigned code = BTN_MISC; code <= KEY_MAX; ++code) {
        if (!caps.keys[code])
            continue;
        Element button;
        button.kind = ElementKind::Button;
        button.cookie = evdevCookie(EV_KEY, static_cast<uint16_t>(code));
        button.logicalMin = 0;
        button.logicalMax = 1;
        button.hasValue = true;
        button.value = caps.keyState[code] ? 1 : 0;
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
    uint32_t cookie = evdevCookie(event.type, event.code);
    auto it = device.values.find(cookie);
    if (it == device.values.end())
        return;
    it->second = event.value;
    if (m_sink)
        m_sink->valueAvailable(device.id, cookie, event.value, timestamp);
}

void EvdevBackend::resync(Device& device, double timestamp)
{
    EvdevCapabilities caps;
    if (!readCapabilities(device.fd, caps))
        return;
    for (auto& [cookie, last] : device.values) {
        uint16_t type = uint16_t(cookie >> 16);
        uint16_t code = uint16_t(cookie & 0xffff);
        int32_t now = type == EV_KEY ? (caps.keyState[code] ? 1 : 0) : caps.absInfo[code].value;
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
