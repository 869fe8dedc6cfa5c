/*
 * Joins names into path texts and cuts path texts back into parts. The builders read live nodes
 * and components, while the text functions merely search for separators, so a malformed path gives
 * a piece of itself or an empty text. expandPath() connects the two: it resolves a leading keyword
 * through the node's parents and keeps the rest of the path attached. The variants returning
 * symbols intern what the string versions produce.
 */
#include "core/NameUtils.h"

#include "componentsystem/Component.h"
#include "core/Node.h"

#include <cctype>
#include <cstring>

namespace KRN {

namespace {

// The keyword at the start of text, followed by a character that is not a word character.
bool isKeyword(const char* text, const char* keyword)
{
    const size_t n = std::strlen(keyword);
    // text[n] is read only after n characters matched, so it is at most the terminator.
    return std::strncmp(text, keyword, n) == 0 && !NameUtils::isWordCharacter(text[n]);
}

bool consistsOf(const char* text, const char* extra)
{
    if (!text)
        return true;
    // The loop has to stop at the terminator itself, because strchr() would find that in any extra
    // set.
    for (const char* c = text; *c; ++c)
        if (!NameUtils::isWordCharacter(*c) && !std::strchr(extra, *c))
            return false;
    return true;
}

} // namespace

bool NameUtils::isWordCharacter(char c)
{
    // The cast is needed: isalnum() is undefined for negative values, which a plain char can hold.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

// ---- From live objects

std::string NameUtils::getComponentPath(const Component* component)
{
    if (!component)
        return {};
    // Without an owner the path starts with ":", which reads as a component of the own node.
    std::string path = component->owner() ? component->owner()->fullNameText() : "";
    path += ":";
    path += component->className().c_str();
    if (!component->name().empty()) {
        path += "(";
        path += component->name().c_str();
        path += ")";
    }
    return path;
}

std::string NameUtils::getPropertyPath(const Component* component, const char* property)
{
    return getComponentPath(component) + "/" + (property ? property : "");
}

std::string NameUtils::getNodePropertyPath(const Node* node, const char* property)
{
    return getNodePath(node) + "/" + (property ? property : "");
}

std::string NameUtils::getNodePath(const Node* node) { return node ? node->fullNameText() : std::string(); }

Symbol NameUtils::newComponentPath(const Component* component) { return Symbolize(getComponentPath(component).c_str()); }

Symbol NameUtils::newPropertyPath(const Component* component, const char* property)
{
    return Symbolize(getPropertyPath(component, property).c_str());
}

Symbol NameUtils::newNodePropertyPath(const Node* node, const char* property)
{
    return Symbolize(getNodePropertyPath(node, property).c_str());
}

Symbol NameUtils::newNodePath(const Node* node) { return node ? node->fullName() : EmptySymbol; }

// ---- From path texts

std::string NameUtils::getNodePath(const char* path)
{
    if (!path)
        return {};
    std::string text = path[0] == '.' ? path + 1 : path;
    // The colon is tried first because a property's "/" comes after it:
    // ".thePlayer:DamageDirector/damage" gives "thePlayer", and "/position" gives the empty text.
    size_t cut = text.rfind(':');
    if (cut == std::string::npos)
        cut = text.rfind('/');
    if (cut != std::string::npos)
        text.resize(cut);
    return text;
}

std::string NameUtils::getComponentClassname(const char* path)
{
    if (!path)
        return {};
    const std::string text = path;
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return {};
    // A bracket counts only after the colon. In "door:Hinge(left)/angle" the colon is at 4 and the
    // bracket at 10, so five characters from 5 give "Hinge".
    const size_t paren = text.rfind('(');
    size_t end;
    if (paren != std::string::npos && paren > colon)
        end = paren;
    else {
        end = text.find('/', colon + 1);
        if (end == std::string::npos)
            end = text.size();
    }
    return text.substr(colon + 1, end - colon - 1);
}

std::string NameUtils::getComponentName(const char* path)
{
    if (!path)
        return {};
    const std::string text = path;
    const size_t open = text.find('(');
    const size_t close = text.find(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return {};
    return text.substr(open + 1, close - open - 1);
}

std::string NameUtils::getComponentPath(const char* path)
{
    if (!path)
        return {};
    std::string text = path;
    // The instance name goes too: "door:Hinge(left)/angle" becomes "door:Hinge".
    size_t cut = text.rfind('(');
    if (cut == std::string::npos)
        cut = text.rfind('/');
    if (cut != std::string::npos)
        text.resize(cut);
    return text;
}

std::string NameUtils::getPropertyName(const char* path)
{
    if (!path)
        return {};
    const char* slash = std::strrchr(path, '/');
    return slash ? std::string(slash + 1) : std::string();
}

Symbol NameUtils::extractNodePath(const char* path) { return Symbolize(getNodePath(path).c_str()); }

Symbol NameUtils::extractComponentName(const char* path) { return Symbolize(getComponentName(path).c_str()); }

FixedSymbol NameUtils::extractComponentClassname(const char* path)
{
    return FixedSymbolize(getComponentClassname(path).c_str());
}

FixedSymbol NameUtils::extractPropertyName(const char* path) { return FixedSymbolize(getPropertyName(path).c_str()); }

std::string NameUtils::expandPath(const Node* node, const char* path)
{
    if (!path)
        return {};
    // Without a node no keyword is resolved, so "owner:Hinge/angle" gives "owner".
    if (!node)
        return getNodePath(path);
    if (isKeyword(path, "owner"))
        return std::string(node->fullNameText()) + (path + 5);
    if (isKeyword(path, "parent")) {
        const char* rest = path + 6;
        const Node* reached = node->parent();
        if (!reached)
            return getNodePath(rest);
        // Each further ".parent" climbs one level. "parent.parent.door:Hinge/angle" ends at the
        // grandparent with ".door:Hinge/angle" left to append; if there is no grandparent, that
        // rest gives "door". The test of rest[7] leaves a child called "parentDoor" alone.
        while (std::strncmp(rest, ".parent", 7) == 0 && !isWordCharacter(rest[7])) {
            rest += 7;
            reached = reached->parent();
            if (!reached)
                return getNodePath(rest);
        }
        return std::string(reached->fullNameText()) + rest;
    }
    if (isKeyword(path, "root"))
        return std::string(node->root()->fullNameText()) + (path + 4);
    return getNodePath(path);
}

// Brackets, "/" and ":" are refused in names because the functions above would cut a path at them.
bool NameUtils::isValidName(const char* text) { return consistsOf(text, "."); }

bool NameUtils::isValidPath(const char* text) { return consistsOf(text, "()./:"); }

} // namespace KRN
