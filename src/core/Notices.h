#pragma once

#include <string>

namespace KRN {

class Component;
class Node;

namespace WarnLevel {
enum Levels { Note = 0, Warning = 1, Error = 2 };
}

// The sink for content problems (a missing template, an unknown component
// class, a bad value): the layers below the editor send their notices here.
// The editor subscribes and lists them; with no subscriber a notice goes to
// the log.
class Notices {
public:
    using Subscriber = void (*)(WarnLevel::Levels level, const char* text, Node* node);

    // `node` is the node the notice is about, or null.
    static void notify(WarnLevel::Levels level, const char* text, Node* node = nullptr);
    // About a component: componentText() of its class name, about its node.
    static void notify(WarnLevel::Levels level, const char* text, const Component* component);
    static void notifyComponent(WarnLevel::Levels level, const char* text, const char* className, Node* owner);

    // "<class name>: <text>", at most 127 characters.
    static std::string componentText(const char* className, const char* text);

    // Replaces the subscriber (null for none) and returns the one before.
    static Subscriber subscribe(Subscriber subscriber);
    static Subscriber subscriber();
};

} // namespace KRN
