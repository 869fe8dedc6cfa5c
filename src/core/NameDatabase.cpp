/*
 * Keeps a sorted index of names with their lower-case text and answers fuzzy searches over it.
 * Edits change s_entryMap and raise s_rebuildEntryArray; find() then copies the map into the flat
 * s_entries before it scans. clear() raises s_invalid, which makes the next find() collect all
 * names again through refresh(). Until then addNode() and removeNode() do nothing, because that
 * rebuild reads the live nodes anyway.
 */
#include "core/NameDatabase.h"

#include "base/Singleton.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "core/NameUtils.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Property.h"
#include "core/PropertyManager.h"
#include "core/TemplateManager.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>

namespace KRN::NameDatabase {

namespace {

// A multimap, so indexing the same name and kind twice leaves two entries; updateNode() therefore
// removes before it adds.
std::multimap<Key, std::string> s_entryMap;
std::vector<Entry> s_entries;
bool s_invalid = false;
bool s_rebuildEntryArray = false;
MaterialNameSource s_materialNames;

std::string lowerCase(const char* text)
{
    // Null becomes the empty text. Only A to Z are changed, so the bytes of UTF-8 characters pass
    // through intact.
    std::string out = text ? text : "";
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void addText(const std::string& text, ItemType type)
{
    if (!text.empty())
        addName(Symbolize(text.c_str()), type);
}

void indexNodeOwn(Node* node)
{
    addName(node->fullName(), ItemType::Node);
    std::vector<PropertyBase*> props;
    Singleton<PropertyManager>::instance()->getClassProperties(props, "Node");
    for (PropertyBase* p : props)
        if (p->saved())
            addText(NameUtils::getNodePropertyPath(node, p->name().c_str()), ItemType::Property);
}

void indexComponent(const Component* component)
{
    addText(NameUtils::getComponentPath(component), ItemType::Component);
    std::vector<PropertyBase*> props;
    ComponentManager::getComponentProperties(props, component->className());
    for (PropertyBase* p : props)
        addText(NameUtils::getPropertyPath(component, p->name().c_str()), ItemType::Property);
}

void refresh()
{
    clear();
    if (s_materialNames) {
        std::vector<Symbol> names;
        s_materialNames(names);
        for (Symbol n : names)
            addName(n, ItemType::Material);
    }
    if (Singleton<TemplateManager>::exists())
        for (const auto& [name, tmpl] : Singleton<TemplateManager>::instance()->templates())
            addName(name, ItemType::Template);
    std::vector<Node*> nodes;
    NodeManager::nodes().getActiveElementArray(nodes);
    for (Node* node : nodes)
        indexNodeOwn(node);
    // Components come from the pools here, which is why the loop above calls indexNodeOwn() and
    // not addNode(): that would index them twice.
    for (const ComponentManager::PoolInfo& info : ComponentManager::pools()) {
        if (!info.pool)
            continue;
        unsigned int count = 0;
        std::unique_ptr<Component*[]> active = info.pool->getActiveComponents(&count);
        for (unsigned int i = 0; active && i < count; ++i)
            indexComponent(active[i]);
    }
    s_rebuildEntryArray = true;
    // clear() raised this flag at the start; lowering it lets addNode() and removeNode() work on
    // the index again.
    s_invalid = false;
}

void rebuildEntryArray()
{
    s_entries.clear();
    s_entries.reserve(s_entryMap.size());
    for (const auto& [key, lower] : s_entryMap)
        s_entries.push_back(Entry{lower, key.type, key.name});
    s_rebuildEntryArray = false;
}

// The fuzzy score of a query against one lower-case name; false when the
// query's characters are not all found in order.
bool matchScore(const std::string& name, const std::string& query, int* score)
{
    *score = 0;
    if (name == query || query.empty())
        return true;
    size_t from = 0;
    size_t prev = 0;
    // Late first hits and wide gaps cost more. Query "td" on "tree.door": "t" at 0 costs 0, "d" at
    // 5 costs 5 / 4 = 1 plus 5 - 0 + 1 = 6, so the score is 7.
    for (size_t i = 0; i < query.size(); ++i) {
        size_t p = name.find(query[i], from);
        if (p == std::string::npos)
            return false;
        *score += static_cast<int>(p / 4);
        if (i > 0)
            *score += static_cast<int>(p - prev + 1);
        prev = p;
        from = p;
    }
    return true;
}

} // namespace

bool Key::operator<(const Key& o) const
{
    if (type != o.type)
        return static_cast<int>(type) < static_cast<int>(o.type);
    return std::strcmp(name.c_str(), o.name.c_str()) < 0;
}

MaterialNameSource setMaterialNameSource(MaterialNameSource source)
{
    std::swap(s_materialNames, source);
    return source;
}

void init() {}

void shutdown() { clear(); }

void clear()
{
    s_entryMap.clear();
    s_entries.clear();
    s_rebuildEntryArray = false;
    s_invalid = true;
}

void addName(Symbol name, ItemType type)
{
    // Does not look at s_invalid: a name added while the index awaits its rebuild is dropped again
    // by refresh().
    s_entryMap.emplace(Key{name, type}, lowerCase(name.c_str()));
    s_rebuildEntryArray = true;
}

void addNode(Node* node)
{
    if (!node || s_invalid)
        return;
    indexNodeOwn(node);
    for (const Component* c : node->components())
        if (c)
            indexComponent(c);
}

void removeNode(Node* node)
{
    if (!node || s_invalid)
        return;
    const std::string full = node->fullNameText(); // interns nothing for a node named by handle
    // An empty prefix would match every name, so belongs() would take in paths that start with ":"
    // or "/".
    if (full.empty())
        return;
    // The name itself and names continuing it as a path: "tree" keeps "treehouse".
    auto belongs = [&full](const char* name) {
        if (std::strncmp(name, full.c_str(), full.size()) != 0)
            return false;
        // In range: the comparison matched full.size() characters, so this is at worst the
        // terminator.
        char next = name[full.size()];
        return next == '\0' || next == '.' || next == ':' || next == '/';
    };
    // The whole map is scanned because it sorts by kind first, which scatters a node's names over
    // three groups.
    for (auto it = s_entryMap.begin(); it != s_entryMap.end();) {
        ItemType t = it->first.type;
        bool kind = t == ItemType::Node || t == ItemType::Component || t == ItemType::Property;
        if (kind && belongs(it->first.name.c_str()))
            it = s_entryMap.erase(it);
        else
            ++it;
    }
    s_rebuildEntryArray = true;
}

void updateNode(Node* node)
{
    // Works from the node's current full name. For a rename, call removeNode() while the old name
    // still stands.
    removeNode(node);
    addNode(node);
}

int find(const char* query, const char* exclusions, Results* results, int maxResults)
{
    // refresh() raises s_rebuildEntryArray, so it has to come before the next test.
    if (s_invalid)
        refresh();
    if (s_rebuildEntryArray)
        rebuildEntryArray();
    // A negative maximum becomes 0: nothing is listed, but the matches are still counted.
    const size_t limit = maxResults == 0 ? static_cast<size_t>(INT_MAX) : static_cast<size_t>(std::max(maxResults, 0));
    if (results)
        results->clear();
    if (!query || !*query || std::strcmp(query, "filter") == 0 || std::strcmp(query, "Find") == 0)
        return 0;

    std::string q = lowerCase(query);
    bool templatesOnly = false;
    // A leading "*" limits the search to templates; "*" alone leaves an empty query, which matches
    // each of them.
    if (q[0] == '*') {
        q.erase(0, 1);
        templatesOnly = true;
    }
    std::string excluded;
    // Excluded characters that the query itself contains are dropped, since otherwise no match
    // could survive.
    for (const char* e = exclusions; e && *e; ++e)
        if (q.find(*e) == std::string::npos)
            excluded.push_back(*e);

    std::map<int, const Entry*> recorded;
    int matches = 0;
    for (const Entry& entry : s_entries) {
        if (templatesOnly && entry.type != ItemType::Template)
            continue;
        int score = 0;
        if (!matchScore(entry.lowerName, q, &score))
            continue;
        bool refused = false;
        for (char e : excluded) {
            if (entry.lowerName.find(e) != std::string::npos) {
                refused = true;
                break;
            }
            --score;
        }
        if (refused)
            continue;
        // Adding the length puts shorter names first: "tree.door" from the example above ends at 7
        // + 9 = 16.
        score += static_cast<int>(entry.lowerName.size());
        // The score is the map key and must be unique. Of two names scoring 16, the one earlier in
        // s_entries keeps 16 and the other moves to 17, or to the next free number.
        while (recorded.count(score))
            ++score;
        // Names beyond 999 are neither listed nor counted.
        if (score > 999)
            continue;
        recorded.emplace(score, &entry);
        ++matches;
    }
    if (results)
        for (const auto& [score, entry] : recorded) {
            if (results->size() >= limit)
                break;
            results->emplace_back(entry->type, entry->name);
        }
    return matches;
}

} // namespace KRN::NameDatabase
