#include "base/Symbol.h"
#include "base/Symbolizer.h"
#include "memory/Poison.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace KRN {

// Every interned text, the level's and the fixed ones, in one open-addressed
// table with linear probing. Interning is on every load's hot path (each
// node's name and full path): a text is hashed once per call, whichever set
// holds it or takes it, and a probe reads neighbouring slots instead of
// following list nodes. The table's order means nothing.
// A probe reads a byte a slot, a tag from the hash, and the slot itself
// only when the tag matches: a load adds thousands of new names, each at a
// random place, and the tags stay in the cache where the slots would not.
// The level's texts, copied one after another into large chunks: a load
// interns a name or two per node, and the unload frees them all at once.
// A text promoted to the fixed set keeps its chunk alive past the unload.
// One chunk outlives the unload for the next level, poisoned where it holds
// no text (a symbol kept past its level faults as a freed one would), so
// that a level change takes no fresh chunk; texts start on a granule so that
// the sanitizer can open each one on its own.
// A chunk of the arena is opened again before it goes back to the heap.
namespace {
struct ReleaseChunk {
    size_t size = 0;
    void operator()(char* bytes) const
    {
        Poison::unpoison(bytes, size);
        delete[] bytes;
    }
};
} // namespace

class Symbolizer::Arena {
public:
    const char* store(std::string_view text)
    {
        const size_t need = text.size() + 1;
        if (m_chunks.empty() || m_used + need > m_chunks.back().size) {
            if (m_spare.bytes && need <= m_spare.size) {
                m_chunks.push_back(std::move(m_spare));
                m_spare = Chunk{};
            } else {
                const size_t size = need > ChunkSize ? need : ChunkSize;
                // Every byte is written before it is read.
                m_chunks.push_back(Chunk{Bytes(new char[size], ReleaseChunk{size}), size, {}});
            }
            m_used = 0;
        }
        char* stored = m_chunks.back().bytes.get() + m_used;
        Poison::unpoison(stored, need);
        std::memcpy(stored, text.data(), text.size());
        stored[text.size()] = '\0';
        m_used += (need + Poison::Granule - 1) / Poison::Granule * Poison::Granule;
        return stored;
    }

    // The text's chunk is kept when the level's texts go.
    void pin(const char* text)
    {
        for (Chunk& chunk : m_chunks)
            if (text >= chunk.bytes.get() && text < chunk.bytes.get() + chunk.size) {
                chunk.pinned.push_back(Text{text, std::strlen(text) + 1});
                return;
            }
    }

    // Frees the chunks (the level's texts); pinned ones are kept until the
    // fixed texts go too, and one plain chunk waits for the next level. The
    // last chunk, when pinned, goes on taking the next level's texts after
    // its own: a level that promotes a name of its own (a path through a node
    // named by its handle) would otherwise keep a whole chunk at every load.
    void clearLevel()
    {
        Chunk current;
        for (size_t k = 0; k < m_chunks.size(); ++k) {
            Chunk& chunk = m_chunks[k];
            if (!chunk.pinned.empty()) {
                // Only the promoted texts stay readable: a symbol kept past
                // its level faults here as in a freed chunk.
                Poison::poison(chunk.bytes.get(), chunk.size);
                for (const Text& text : chunk.pinned)
                    Poison::unpoison(text.at, text.size);
                if (k + 1 == m_chunks.size() && m_used < chunk.size)
                    current = std::move(chunk);
                else
                    m_kept.push_back(std::move(chunk));
            } else if (!m_spare.bytes && chunk.size == ChunkSize) {
                Poison::poison(chunk.bytes.get(), chunk.size);
                m_spare = std::move(chunk);
            }
        }
        m_chunks.clear();
        if (current.bytes)
            m_chunks.push_back(std::move(current));
        else
            m_used = 0;
    }

    // Called with the fixed texts gone: the kept chunks hold nothing else,
    // and the chunk in use no promoted text.
    void clearKept()
    {
        m_kept.clear();
        for (Chunk& chunk : m_chunks)
            chunk.pinned.clear();
    }

private:
    static constexpr size_t ChunkSize = 64 * 1024;
    using Bytes = std::unique_ptr<char[], ReleaseChunk>;
    struct Text {
        const char* at;
        size_t size; // with its zero
    };
    struct Chunk {
        Bytes bytes;
        size_t size = 0;
        std::vector<Text> pinned; // the promoted texts
    };
    std::vector<Chunk> m_chunks;
    std::vector<Chunk> m_kept;
    Chunk m_spare;
    size_t m_used = 0; // in the last chunk
};

class Symbolizer::Table {
public:
    // Sixteen bytes, so that more of the table stays in the cache: the top
    // bit of the stored hash marks the fixed texts, the next one the texts
    // in the arena (the others are new[] of their own).
    struct Slot {
        const char* text = nullptr; // owned; null: the slot is empty
        size_t hashAndFixed = 0;

        size_t hash() const { return hashAndFixed & ~(FixedBit | ArenaBit); }
        bool fixed() const { return (hashAndFixed & FixedBit) != 0; }
        bool inArena() const { return (hashAndFixed & ArenaBit) != 0; }
    };
    static constexpr size_t FixedBit = size_t(1) << (sizeof(size_t) * 8 - 1);
    static constexpr size_t ArenaBit = FixedBit >> 1;

    ~Table()
    {
        for (size_t i = 0; i < m_capacity; ++i)
            if (!m_slots[i].inArena())
                delete[] m_slots[i].text;
    }

    bool used(size_t i) const { return m_tags[i] != 0; }
    const Slot& slot(size_t i) const { return m_slots[i]; }

    // Eight bytes at a step: names are short, and a load hashes one or two
    // per node. The low bits index the table, so the last steps fold the
    // high bits down.
    static size_t hashOf(std::string_view text)
    {
        const char* p = text.data();
        size_t n = text.size();
        uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
        for (; n >= 8; p += 8, n -= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            h = (h ^ word) * 0xbf58476d1ce4e5b9ull;
            h ^= h >> 31;
        }
        uint64_t tail = 0;
        for (size_t i = 0; i < n; ++i)
            tail |= uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
        h = (h ^ tail) * 0x94d049bb133111ebull;
        h ^= h >> 32;
        h *= 0xbf58476d1ce4e5b9ull;
        h ^= h >> 29;
        return size_t(h) & ~(FixedBit | ArenaBit);
    }

    // The index of the slot holding the text, or of the empty slot where it
    // would go.
    size_t probe(std::string_view text, size_t hash)
    {
        if (m_capacity == 0)
            grow();
        const uint8_t tag = tagOf(hash);
        for (size_t i = hash & (m_capacity - 1);; i = (i + 1) & (m_capacity - 1)) {
            if (m_tags[i] == 0)
                return i;
            const Slot& slot = m_slots[i];
            // strncmp stops at the stored text's end: it may be the shorter.
            if (m_tags[i] == tag && slot.hash() == hash && std::strncmp(slot.text, text.data(), text.size()) == 0 &&
                slot.text[text.size()] == '\0')
                return i;
        }
    }

    // Starts fetching the tag and the slot where a probe for the hash begins.
    void prefetch(size_t hash) const
    {
        if (m_capacity == 0)
            return;
        const size_t i = hash & (m_capacity - 1);
        __builtin_prefetch(&m_tags[i]);
        __builtin_prefetch(&m_slots[i]);
    }

    const Slot* find(const char* text) const
    {
        if (m_capacity == 0)
            return nullptr;
        const std::string_view view(text);
        const size_t i = const_cast<Table*>(this)->probe(view, hashOf(view));
        return used(i) ? &m_slots[i] : nullptr;
    }

    // Fills the empty slot from probe() with a copy of the text: a fixed one
    // on its own, a level one in the arena.
    const char* insert(size_t i, std::string_view text, size_t hash, bool fixed)
    {
        const char* stored;
        if (fixed) {
            char* own = new char[text.size() + 1];
            std::memcpy(own, text.data(), text.size());
            own[text.size()] = '\0';
            stored = own;
        } else {
            stored = m_arena.store(text);
            m_levelTexts.push_back(stored);
        }
        m_slots[i] = Slot{stored, hash | (fixed ? FixedBit : ArenaBit)};
        m_tags[i] = tagOf(hash);
        ++(fixed ? m_fixedCount : m_levelCount);
        // At most half full, so that a probe for a missing text ends soon.
        if (2 * (m_levelCount + m_fixedCount) > m_capacity)
            grow();
        return stored;
    }

    void promote(size_t i)
    {
        Slot& slot = m_slots[i];
        if (slot.fixed())
            return;
        slot.hashAndFixed |= FixedBit;
        m_arena.pin(slot.text);
        --m_levelCount;
        ++m_fixedCount;
    }

    // Removes the entry of the text when it is in the given set.
    void remove(const char* text, bool fixed)
    {
        if (!text || m_capacity == 0)
            return;
        const std::string_view view(text);
        size_t hole = probe(view, hashOf(view));
        Slot* slot = &m_slots[hole];
        if (!used(hole) || slot->fixed() != fixed)
            return;
        // An arena text stays until its chunk goes.
        if (!slot->inArena())
            delete[] slot->text;
        --(fixed ? m_fixedCount : m_levelCount);
        // Later entries of the same run move back into the hole, so that
        // every probe still reaches its entry without crossing an empty slot.
        *slot = Slot{};
        m_tags[hole] = 0;
        for (size_t i = (hole + 1) & (m_capacity - 1); used(i); i = (i + 1) & (m_capacity - 1)) {
            const size_t home = m_slots[i].hash() & (m_capacity - 1);
            // Moves when its home is not within (hole, i], cyclically.
            const bool between = hole < i ? (home > hole && home <= i) : (home > hole || home <= i);
            if (!between) {
                m_slots[hole] = m_slots[i];
                m_tags[hole] = m_tags[i];
                m_slots[i] = Slot{};
                m_tags[i] = 0;
                hole = i;
            }
        }
    }

    // Frees the texts of the chosen sets; the others keep their pointers.
    // The table keeps its storage: the next level fills it again.
    void clear(bool level, bool fixed)
    {
        if (m_capacity == 0)
            return;
        // A level's texts are few beside the fixed ones, which every level
        // change would otherwise copy out and place again: each is taken out
        // where it stands.
        if (level && !fixed && m_levelTexts.size() * 8 < m_capacity) {
            for (const char* text : m_levelTexts)
                remove(text, false);
        } else {
            rebuildWithout(level, fixed);
        }
        if (level) {
            m_levelCount = 0;
            m_levelTexts.clear();
            m_arena.clearLevel();
        }
        if (fixed) {
            m_fixedCount = 0;
            m_arena.clearKept();
        }
    }

    size_t levelCount() const { return m_levelCount; }
    size_t fixedCount() const { return m_fixedCount; }

private:
    // Seven bits of the hash that do not pick the slot, and a set top bit:
    // zero marks an empty slot.
    static uint8_t tagOf(size_t hash) { return uint8_t(0x80 | ((hash >> 32) & 0x7f)); }

    void rebuildWithout(bool level, bool fixed)
    {
        std::vector<Slot> kept;
        kept.reserve(level ? m_fixedCount : m_levelCount);
        for (size_t i = 0; i < m_capacity; ++i) {
            const Slot& slot = m_slots[i];
            if (!slot.text)
                continue;
            if (!(slot.fixed() ? fixed : level))
                kept.push_back(slot);
            else if (!slot.inArena())
                delete[] slot.text;
        }
        std::fill_n(m_slots.get(), m_capacity, Slot{});
        std::fill_n(m_tags.get(), m_capacity, uint8_t(0));
        for (const Slot& slot : kept)
            place(slot);
    }

    void place(const Slot& entry)
    {
        size_t i = entry.hash() & (m_capacity - 1);
        while (used(i))
            i = (i + 1) & (m_capacity - 1);
        m_slots[i] = entry;
        m_tags[i] = tagOf(entry.hash());
    }

    void grow()
    {
        const size_t oldCapacity = m_capacity;
        std::unique_ptr<Slot[]> old = std::move(m_slots);
        m_capacity = oldCapacity ? 2 * oldCapacity : 1024;
        m_slots = std::make_unique<Slot[]>(m_capacity);
        m_tags = std::make_unique<uint8_t[]>(m_capacity);
        for (size_t i = 0; i < oldCapacity; ++i)
            if (old[i].text)
                place(old[i]);
    }

    std::unique_ptr<Slot[]> m_slots;
    std::unique_ptr<uint8_t[]> m_tags; // tagOf(the slot's hash), 0 where empty
    Arena m_arena;
    // The level's texts as stored, in the order they came (some may be
    // promoted or removed since): what a level's clear takes out.
    std::vector<const char*> m_levelTexts;
    size_t m_capacity = 0; // a power of two
    size_t m_levelCount = 0;
    size_t m_fixedCount = 0;
};

namespace {

// The C locale's white space, without a call per character.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// At most the first MaxSymbolLength bytes count; white space around them is cut.
std::string_view symbolText(const char* text, size_t length)
{
    if (!text)
        return {};
    const char* first = text;
    const char* last = text + std::min(length, MaxSymbolLength);
    while (first < last && isBlank(*first))
        ++first;
    while (last > first && isBlank(last[-1]))
        --last;
    return std::string_view(first, size_t(last - first));
}

} // namespace

Symbolizer::Symbolizer() : m_table(std::make_unique<Table>()) {}

Symbolizer::~Symbolizer() = default;

Symbolizer& Symbolizer::instance()
{
    static Symbolizer database;
    return database;
}

Symbol Symbolizer::intern(std::string_view view, size_t hash)
{
    Table& d = *m_table;
    const size_t i = d.probe(view, hash);
    if (d.used(i))
        return Symbol::wrap(d.slot(i).text);
    return Symbol::wrap(d.insert(i, view, hash, false));
}

Symbol Symbolizer::symbolize(const char* text, size_t length)
{
    const std::string_view view = symbolText(text, length);
    return view.empty() ? EmptySymbol : intern(view, Table::hashOf(view));
}

void Symbolizer::symbolize(const std::string_view* texts, size_t count, Symbol* out)
{
    constexpr size_t Batch = 16;
    std::string_view views[Batch];
    size_t hashes[Batch];
    for (size_t start = 0; start < count; start += Batch) {
        const size_t n = std::min(Batch, count - start);
        for (size_t k = 0; k < n; ++k) {
            views[k] = symbolText(texts[start + k].data(), texts[start + k].size());
            hashes[k] = Table::hashOf(views[k]);
            m_table->prefetch(hashes[k]);
        }
        for (size_t k = 0; k < n; ++k)
            out[start + k] = views[k].empty() ? EmptySymbol : intern(views[k], hashes[k]);
    }
}

FixedSymbol Symbolizer::fixedSymbolize(const char* text)
{
    if (!text || !*text)
        return FixedSymbol();
    const std::string_view view(text);
    Table& d = *m_table;
    const size_t hash = Table::hashOf(view);
    const size_t i = d.probe(view, hash);
    if (!d.used(i))
        return FixedSymbol::wrap(d.insert(i, view, hash, true));
    // A level symbol is promoted without copying: symbols holding the pointer stay valid.
    d.promote(i);
    return FixedSymbol::wrap(d.slot(i).text);
}

Symbol Symbolizer::find(const char* text) const
{
    if (!text)
        return EmptySymbol;
    const Table::Slot* slot = m_table->find(text);
    return slot ? Symbol::wrap(slot->text) : EmptySymbol;
}

FixedSymbol Symbolizer::findFixed(const char* text) const
{
    if (!text)
        return FixedSymbol();
    const Table::Slot* slot = m_table->find(text);
    return slot && slot->fixed() ? FixedSymbol::wrap(slot->text) : FixedSymbol();
}

bool Symbolizer::isSymbol(const char* text) const
{
    if (!text)
        return false;
    const Table::Slot* slot = m_table->find(text);
    return slot && slot->text == text;
}

bool Symbolizer::isFixedSymbol(const char* text) const
{
    if (!text)
        return false;
    const Table::Slot* slot = m_table->find(text);
    return slot && slot->fixed() && slot->text == text;
}

void Symbolizer::remove(Symbol symbol) { m_table->remove(symbol.ptr(), false); }
void Symbolizer::removeFixed(Symbol symbol) { m_table->remove(symbol.ptr(), true); }
void Symbolizer::clearSymbols() { m_table->clear(true, false); }
void Symbolizer::clearFixedSymbols() { m_table->clear(false, true); }
size_t Symbolizer::symbolCount() const { return m_table->levelCount(); }
size_t Symbolizer::fixedSymbolCount() const { return m_table->fixedCount(); }

FixedSymbol::FixedSymbol(const Symbol& s) : Symbol(FixedSymbolize(s.ptr())) {}

Symbol Symbolize(const char* text)
{
    if (!text || !*text)
        return EmptySymbol;
    return Symbolize(text, strnlen(text, MaxSymbolLength));
}

Symbol Symbolize(const char* text, size_t length) { return Symbolizer::instance().symbolize(text, length); }

void Symbolize(const std::string_view* texts, size_t count, Symbol* out)
{
    Symbolizer::instance().symbolize(texts, count, out);
}

FixedSymbol FixedSymbolize(const char* text) { return Symbolizer::instance().fixedSymbolize(text); }
Symbol FindSymbol(const char* text) { return Symbolizer::instance().find(text); }
FixedSymbol FindFixedSymbol(const char* text) { return Symbolizer::instance().findFixed(text); }
bool IsSymbol(const char* text) { return Symbolizer::instance().isSymbol(text); }
bool IsFixedSymbol(const char* text) { return Symbolizer::instance().isFixedSymbol(text); }
void RemoveSymbol(Symbol symbol) { Symbolizer::instance().remove(symbol); }
void RemoveFixedSymbol(Symbol symbol) { Symbolizer::instance().removeFixed(symbol); }
void ClearSymbols() { Symbolizer::instance().clearSymbols(); }
void ClearFixedSymbols() { Symbolizer::instance().clearFixedSymbols(); }

bool IsInSymbolArray(Symbol symbol, const std::vector<Symbol>& array)
{
    for (const Symbol& s : array)
        if (s == symbol)
            return true;
    return false;
}

bool IsInFixedSymbolArray(FixedSymbol symbol, const std::vector<FixedSymbol>& array)
{
    for (const FixedSymbol& s : array)
        if (s == symbol)
            return true;
    return false;
}

size_t SymbolCount() { return Symbolizer::instance().symbolCount(); }
size_t FixedSymbolCount() { return Symbolizer::instance().fixedSymbolCount(); }

} // namespace KRN
