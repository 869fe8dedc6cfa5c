// Node's hierarchy: names and paths, parent and children, lookup.
#include "core/Node.h"

#include "base/Fatal.h"
#include "core/NameDatabase.h"
#include "core/NameUtils.h"
#include "core/NodeInternal.h"
#include "core/NodeManager.h"
#include "core/NodeServices.h"
#include "core/NodeUtils.h"
#include "core/SceneManager.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace KRN {

// ---- Naming

namespace {

std::string handleText(PoolHandle handle) { return std::to_string(static_cast<unsigned long long>(handle.value())); }

// Room for n items, on the stack for the usual number of children.
template <typename T, size_t Inline = 16>
class Scratch {
public:
    explicit Scratch(size_t n) : m_data(n <= Inline ? m_inline : (m_heap.resize(n), m_heap.data())) {}
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    T& operator[](size_t i) { return m_data[i]; }
    T* data() { return m_data; }

private:
    T m_inline[Inline]{};
    std::vector<T> m_heap;
    T* m_data;
};

// Appends "parent.name", cut at the longest text a symbol keeps, without
// parsing a format for every node of a load; returns the appended length.
size_t appendJoinedName(std::string& out, const char* parent, const char* name)
{
    const size_t start = out.size();
    for (const char* part : {parent, ".", name})
        out.append(part, std::min(std::strlen(part), start + MaxSymbolLength - out.size()));
    return out.size() - start;
}

// Interned from the known length: reading the text just written would
// wait for the copy's stores.
Symbol joinedFullName(Symbol parent, Symbol name)
{
    thread_local std::string text;
    text.clear();
    const size_t length = appendJoinedName(text, parent.c_str(), name.c_str());
    return Symbolize(text.data(), length);
}

} // namespace

Symbol Node::name() const
{
    if (m_handleNamed && m_name.empty())
        m_name = Symbolize(handleText(handle).c_str());
    return m_name;
}

Symbol Node::fullName() const
{
    if (m_fullName.empty() && pathByHandle())
        m_fullName = Symbolize(fullNameText().c_str());
    return m_fullName;
}

std::string Node::fullNameText() const
{
    if (!m_fullName.empty())
        return m_fullName.c_str();
    std::string text;
    appendFullName(text);
    return text;
}

void Node::appendFullName(std::string& out) const
{
    if (m_parent) {
        m_parent->appendFullName(out);
        out += '.';
    }
    out += m_handleNamed ? handleText(handle) : std::string(m_name.c_str());
}

bool Node::pathByHandle() const
{
    for (const Node* node = this; node; node = node->m_parent)
        if (node->m_handleNamed)
            return true;
    return false;
}

bool Node::hasName(Symbol name) const { return m_handleNamed ? hasName(name.ptr()) : m_name == name; }

bool Node::hasName(const char* name) const
{
    if (!name || !*name)
        return false;
    return m_handleNamed ? handleText(handle) == name : std::strcmp(m_name.c_str(), name) == 0;
}

void Node::setName(Symbol name)
{
    const Symbol requested = name;
    if (name.empty()) {
        // After the whole handle: a node that later takes the slot is
        // another name, so what named this node never names that one.
        m_handleNamed = true;
        m_name = EmptySymbol;
    } else if (!m_handleNamed && name == m_name) {
        return;
    } else {
        m_handleNamed = false;
        m_name = name;
    }
    if (m_savedDef)
        m_savedDef->name = requested;
    if (m_initStage >= int(InitStage::Created))
        updatePathName(true);
}

// The node's own name in a full name made for it: what follows its parent's
// path, not what follows the last ".", since a name may hold dots itself
// and the full name must stay the parent's path joined with the name. The
// numbering only touches the end, so the parent's path is kept, unless it
// was cut at the longest symbol: then the last part is all there is.
const char* Node::ownPart(const char* fullName) const
{
    if (!m_parent)
        return fullName;
    const char* parentText = m_parent->m_fullName.c_str();
    const size_t length = std::strlen(parentText);
    if (std::strncmp(fullName, parentText, length) == 0 && fullName[length] == '.')
        return fullName + length + 1;
    const char* point = std::strrchr(fullName, '.');
    return point ? point + 1 : fullName;
}

void Node::updatePathName(bool makeUnique)
{
    const Symbol oldFullName = m_fullName;
    NodeManager::removeNodeName(this);
    Symbol fullName;
    if (!pathByHandle()) {
        fullName = m_name;
        if (m_parent)
            fullName = joinedFullName(m_parent->m_fullName, m_name);
        if (makeUnique) {
            const Symbol unique = NodeUtils::getNewNodeName(fullName);
            if (unique != fullName) {
                m_name = Symbolize(ownPart(unique.c_str()));
                if (m_savedDef)
                    m_savedDef->name = m_name;
                fullName = unique;
            }
        }
    } else if (makeUnique && !m_handleNamed && m_parent) {
        // Below a node named by handle only the siblings can take the name.
        const Symbol unique = NodeUtils::getNewChildName(m_parent, this, m_name);
        if (unique != m_name) {
            m_name = unique;
            if (m_savedDef)
                m_savedDef->name = m_name;
        }
    }
    fileFullName(oldFullName, fullName);
}

void Node::fileFullName(Symbol oldFullName, Symbol fullName)
{
    if (fullName != oldFullName && m_savedDef && NodeInternal::sceneState() == SceneManager::SceneRunning)
        NameDatabase::removeNode(this);
    m_fullName = fullName;
    NodeManager::setNodeName(this, m_fullName);
    if (m_children.empty())
        return;
    // The children's full names are interned in one pass before any is
    // registered: a load makes thousands of new names, and their probes of
    // the names table then overlap instead of each waiting for its miss.
    // Nothing here renames a child, so each is what its own pass would make.
    const size_t count = m_children.size();
    Scratch<size_t> lengths(count);
    Scratch<std::string_view> texts(count);
    Scratch<Symbol> names(count);
    // One buffer for the texts, shared by the calls: the children's own
    // calls below need it only after these texts are interned. The parent's
    // part is measured once, and each text is "parent.name" cut at the
    // longest text a symbol keeps.
    thread_local std::string joined;
    const bool byHandle = pathByHandle();
    const char* parentText = m_fullName.c_str();
    const size_t parentLength = std::strlen(parentText);
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        const Node* child = m_children[i];
        const bool named = !byHandle && !child->m_handleNamed;
        lengths[i] = named ? std::min(parentLength + 1 + std::strlen(child->m_name.c_str()), MaxSymbolLength) : 0;
        total += lengths[i];
    }
    if (joined.size() < total)
        joined.resize(total);
    char* at = joined.data();
    for (size_t i = 0; i < count; at += lengths[i], ++i) {
        const size_t length = lengths[i];
        texts[i] = std::string_view(at, length);
        if (length == 0)
            continue;
        std::memcpy(at, parentText, std::min(parentLength, length));
        if (length > parentLength) {
            at[parentLength] = '.';
            std::memcpy(at + parentLength + 1, m_children[i]->m_name.c_str(), length - parentLength - 1);
        }
    }
    Symbolize(texts.data(), count, names.data());
    NodeManager::prefetchNodeNames(names.data(), count);
    for (size_t i = 0; i < count && i < m_children.size(); ++i) {
        Node* child = m_children[i];
        const Symbol old = child->m_fullName;
        NodeManager::removeNodeName(child);
        child->fileFullName(old, names[i]);
    }
}

// ---- Hierarchy

Node* Node::root()
{
    Node* node = this;
    while (node->m_parent)
        node = node->m_parent;
    return node;
}

const Node* Node::root() const { return const_cast<Node*>(this)->root(); }

void Node::getChildren(std::vector<Node*>* out) const
{
    if (out)
        out->insert(out->end(), m_children.begin(), m_children.end());
}

void Node::getDescendants(std::vector<Node*>* out) const
{
    if (!out)
        return;
    for (Node* child : m_children) {
        out->push_back(child);
        child->getDescendants(out);
    }
}

unsigned int Node::numDescendants() const
{
    unsigned int n = 0;
    for (const Node* child : m_children)
        n += 1 + child->numDescendants();
    return n;
}

void Node::addChild(PoolHandle child)
{
    Node* node = NodeManager::getNode(child);
    if (!node || node == this)
        return;
    m_children.push_back(node);
    node->setParent(handle);
    setBoundingBoxDirty(true, true);
}

void Node::removeChild(PoolHandle child)
{
    auto it = std::find_if(m_children.begin(), m_children.end(),
                           [child](const Node* n) { return n->handle == child; });
    if (it == m_children.end())
        return;
    Node* removed = *it;
    m_children.erase(it);
    // The removed node's cached world transform took this node's into account.
    removed->transformChanged();
    setBoundingBoxDirty(true, true);
}

void Node::setParent(PoolHandle parent)
{
    m_parent = NodeManager::getNode(parent);
    // The world transform of the moved subtree now starts from another parent.
    transformChanged();
    if (m_initStage >= int(InitStage::Created))
        updatePathName(true);
}

void Node::orphan()
{
    m_parent = nullptr;
    transformChanged();
    if (m_initStage >= int(InitStage::Created))
        updatePathName(true);
}

Node* Node::getChild(Symbol name, bool recursive) const
{
    for (Node* child : m_children)
        if (child->hasName(name))
            return child;
    if (recursive)
        for (Node* child : m_children)
            if (Node* found = child->getChild(name, true))
                return found;
    return nullptr;
}

Node* Node::getAssertedChild(Symbol name, bool recursive) const
{
    Node* child = getChild(name, recursive);
    KRN_FATAL_IF(!child, "node %s has no child %s", fullNameText().c_str(), name.c_str());
    return child;
}

Node* Node::getChildByPath(const char* path) const
{
    if (!path || !*path)
        return nullptr;
    // Whole, never cut: a cut text could be the full name of another node.
    return NodeManager::getNode((fullNameText() + "." + path).c_str());
}

unsigned int Node::numPhysicalChildren() const
{
    unsigned int n = 0;
    for (const Node* child : m_children)
        if (child->isPhysical())
            ++n;
    return n;
}

bool Node::isPhysical() const { return NodeInternal::findByClass(this, NodeServices::physicsBody().className) != nullptr; }

bool Node::SizeComparitor::operator()(Node* a, Node* b) const
{
    const V2f da = a->boundingBox().max - a->boundingBox().min;
    const V2f db = b->boundingBox().max - b->boundingBox().min;
    return glm::dot(da, da) < glm::dot(db, db);
}

bool Node::hasPhysicalChild() const
{
    return std::any_of(m_children.begin(), m_children.end(), [](const Node* c) { return c->isPhysical(); });
}

bool Node::holdsBody() const
{
    return isPhysical() ||
           std::any_of(m_children.begin(), m_children.end(), [](const Node* c) { return c->holdsBody(); });
}

void Node::selectActiveChild(Symbol name)
{
    for (Node* child : m_children)
        child->setActive(child->hasName(name));
}

Node* Node::find(Symbol fullName) { return NodeManager::getNode(fullName); }

Node* Node::find(Node* base, Symbol path) { return find(base, path.ptr()); }

Node* Node::find(Node* base, const char* path)
{
    if (!path || !*path)
        return nullptr;
    const std::string expanded = NameUtils::expandPath(base, path);
    if (expanded.empty())
        return base;
    const std::string nodePath = NameUtils::getNodePath(expanded.c_str());
    // Resolved whole or not at all: a cut path could name another node.
    if (expanded.size() > MaxExpandedPath || nodePath.size() > MaxSymbolLength) {
        NodeInternal::notifyError("path too long to name a node (" + std::to_string(expanded.size()) +
                                      " bytes): " + std::string(path).substr(0, 64) + "...",
                                  base);
        return nullptr;
    }
    return NodeManager::getNode(nodePath.c_str());
}

Node* Node::get(PoolHandle handle) { return NodeManager::getNode(handle); }
} // namespace KRN
