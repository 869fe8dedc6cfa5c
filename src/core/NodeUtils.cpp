#include "core/NodeUtils.h"

#include "core/Node.h"
#include "core/NodeManager.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace KRN {

Node* NodeUtils::createEmptyNode(const char* name, FixedSymbol scope)
{
    Node* node = NodeManager::createFromScratch(scope);
    node->fromDef(Node::defaultDef());
    Node::Def* saved = new Node::Def(*Node::defaultDef());
    saved->name = Symbolize(name);
    saved->scope = scope;
    node->setSavedDef(saved);
    if (!saved->name.empty())
        node->setName(saved->name);
    return node;
}

Symbol NodeUtils::getNewNodeName(Symbol fullName)
{
    if (!Node::find(fullName))
        return fullName;
    std::string base = fullName.empty() ? "Node" : fullName.c_str();
    size_t digits = base.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(base[digits - 1])))
        --digits;
    unsigned long long n = 0;
    // A name made of digits only keeps them as its base.
    if (digits > 0 && digits < base.size()) {
        n = std::strtoull(base.c_str() + digits, nullptr, 10);
        base.resize(base[digits - 1] == '_' ? digits - 1 : digits);
    }
    for (;;) {
        ++n;
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "_%03llu", n);
        const std::string candidate = base + suffix;
        // Looked up without interning; only the answer is interned.
        const Symbol existing = FindSymbol(candidate.c_str());
        if (existing.empty() || !Node::find(existing))
            return Symbolize(candidate.c_str());
    }
}

} // namespace KRN
