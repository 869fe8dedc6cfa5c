/*
 * Sends a notice to one destination: the subscriber if one is set, otherwise the log. The
 * component overloads fold the class name into the text, replace the component by its owner node
 * and end in the node overload, so the destination is chosen in one function.
 */
#include "core/Notices.h"

#include "componentsystem/Component.h"
#include "core/Node.h"
#include "platform/os/Logger.h"

#include <cstdio>

namespace KRN {

namespace {

// Constant-initialised: the editor subscribes from a static initialiser.
Notices::Subscriber g_subscriber = nullptr;

const char* levelName(WarnLevel::Levels level)
{
    switch (level) {
    case WarnLevel::Note: return "Note";
    case WarnLevel::Warning: return "Warning";
    case WarnLevel::Error: return "Error";
    }
    return "Notice";
}

} // namespace

void Notices::notify(WarnLevel::Levels level, const char* text, Node* node)
{
    // The subscriber gets the text as passed, null included; only the log path turns null into an
    // empty string.
    if (g_subscriber) {
        g_subscriber(level, text, node);
        return;
    }
    if (node)
        KRN_LOG("%s: %s (node %s)", levelName(level), text ? text : "", node->name().c_str());
    else
        KRN_LOG("%s: %s", levelName(level), text ? text : "");
}

void Notices::notify(WarnLevel::Levels level, const char* text, const Component* component)
{
    // A null component gives an empty class name and no node, so the text "x" goes out as ": x".
    notifyComponent(level, text, component ? component->className().c_str() : "",
                    component ? component->owner() : nullptr);
}

void Notices::notifyComponent(WarnLevel::Levels level, const char* text, const char* className, Node* owner)
{
    notify(level, componentText(className, text).c_str(), owner);
}

std::string Notices::componentText(const char* className, const char* text)
{
    char buffer[128] = {};
    std::snprintf(buffer, sizeof buffer, "%s: %s", className ? className : "", text ? text : "");
    return buffer;
}

Notices::Subscriber Notices::subscribe(Subscriber subscriber)
{
    Subscriber before = g_subscriber;
    g_subscriber = subscriber;
    return before;
}

Notices::Subscriber Notices::subscriber() { return g_subscriber; }

} // namespace KRN
