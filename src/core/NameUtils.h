#pragma once

#include "base/Symbol.h"

#include <string>

namespace KRN {

class Component;
class Node;

// Builds and takes apart the paths by which data names nodes, components and
// properties:
//
//     path           = node part [":" class ["(" instance name ")"]] ["/" property]
//     node part      = ""                      the own node
//                    | "owner" ["." child path]
//                    | "parent" {".parent"} ["." child path]
//                    | "root" ["." child path]
//                    | ["."] full name
//
// A keyword counts only when the character after it is not a word character
// (letter, digit, "_" or "-"), so a node called "ownerBird" is a node name.
// Examples: ".thePlayer:DamageDirector/damage", "root:SliverContainer/capacity",
// "parent.parent.door:Hinge(left)/angle", "/position" (the own node's property).
//
// Paths are built and taken apart whole, never cut: a cut path could name
// another node. Whoever has a limit checks it (Node::find).
class NameUtils {
public:

    // From live objects.
    // The node's full name, ":", the class and "(" name ")" when the component has a name.
    static std::string getComponentPath(const Component* component);
    static std::string getPropertyPath(const Component* component, const char* property);
    static std::string getNodePropertyPath(const Node* node, const char* property);
    static std::string getNodePath(const Node* node);
    static Symbol newComponentPath(const Component* component);
    static Symbol newPropertyPath(const Component* component, const char* property);
    static Symbol newNodePropertyPath(const Node* node, const char* property);
    static Symbol newNodePath(const Node* node);

    // From path texts.
    // A leading "." dropped, then the text before the last ":", else before
    // the last "/", else all of it.
    static std::string getNodePath(const char* path);
    // After the first ":" up to the last "(" or, without one, up to the next
    // "/" or the end; empty without ":".
    static std::string getComponentClassname(const char* path);
    // Between the first "(" and the first ")"; empty without them.
    static std::string getComponentName(const char* path);
    // Before the last "(", else before the last "/", else all of it.
    static std::string getComponentPath(const char* path);
    // After the last "/"; empty without one.
    static std::string getPropertyName(const char* path);
    static Symbol extractNodePath(const char* path);
    static Symbol extractComponentName(const char* path);
    static FixedSymbol extractComponentClassname(const char* path);
    static FixedSymbol extractPropertyName(const char* path);

    // The path with its keyword replaced by the full name of the node it
    // names from node; other paths (and any path without a node) give their
    // node part. A "parent" past the top of the tree gives the node part of
    // what follows it.
    static std::string expandPath(const Node* node, const char* path);

    // Word characters and "."; the empty text is valid.
    static bool isValidName(const char* text);
    // Word characters and "(", ")", ".", "/", ":"; the empty text is valid.
    static bool isValidPath(const char* text);

    static bool isWordCharacter(char c);
};

} // namespace KRN
