#pragma once

#include "base/Symbol.h"

#include <cstdint>
#include <map>

namespace KRN {

struct EnumVal {
    uint64_t value;
    FixedSymbol label;
};

// Named labels for the values of an enum-typed property. An enum is
// registered under its id, which is at the same time the property type id
// of every property of that enum (55 and up). Labels match exactly (case and
// blanks as written); values are 64-bit so flag enums may use every bit, but
// an enum-typed property holds 32 bits.
class Enum {
public:
    // Registers the enum under `id` unless that id is taken: then the first
    // stays registered and this one is the caller's to delete (see registered()).
    Enum(const char* name, int32_t id);
    ~Enum();
    Enum(const Enum&) = delete;
    Enum& operator=(const Enum&) = delete;

    // A label added again takes the later value.
    Enum& add(FixedSymbol label, uint64_t value);
    Enum& add(const char* label, uint64_t value) { return add(FixedSymbolize(label), value); }
    Enum& add(const EnumVal& v) { return add(v.label, v.value); }

    // 0 when the enum lacks the label.
    uint64_t getValue(FixedSymbol label) const;
    // The first label in map order with that value; EmptySymbol when none.
    FixedSymbol getLabel(uint64_t value) const;

    FixedSymbol name() const { return m_name; }
    int32_t id() const { return m_id; }
    bool registered() const { return m_registered; }
    // Ordered by the labels' symbols (pointer order, not alphabetical).
    const std::map<FixedSymbol, uint64_t>& labels() const { return m_labels; }

    static Enum* get(int32_t id);
    static Enum* getAsserted(int32_t id);
    // The enum registered under `id`, created when there is none yet: the
    // way to extend an enum that another registrant may have made.
    static Enum* getOrCreate(const char* name, int32_t id);

    // Registers the engine's enums (start-up initialiser); running it again
    // changes nothing.
    static void preMain();
    // Deletes every registered enum (shut-down terminator).
    static void postMain();

private:
    friend struct EnumRegistry;

    FixedSymbol m_name;
    int32_t m_id;
    bool m_registered = false;
    std::map<FixedSymbol, uint64_t> m_labels;
};

} // namespace KRN
