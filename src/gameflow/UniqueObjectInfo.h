#pragma once

#include "base/Symbol.h"

#include <cstdint>
#include <string>

namespace KRN {

// The identity of a unique object: the level state it was first placed or
// pasted in ("<kind>.<level>"), its full node name then, and the template its
// node was built from (empty without one). Identities are equal when all
// three interned names are.
//
// Maps of identities are ordered by the 32-bit FNV-1 hash of the text form;
// identities whose hashes are equal are told apart by their texts, so two
// different objects never share one entry.
struct UniqueObjectInfo {
    FixedSymbol level;
    FixedSymbol path;
    FixedSymbol templateName;

    UniqueObjectInfo() = default;
    UniqueObjectInfo(FixedSymbol level, FixedSymbol path, FixedSymbol templateName)
        : level(level), path(path), templateName(templateName)
    {
    }

    bool operator==(const UniqueObjectInfo& o) const
    {
        return level == o.level && path == o.path && templateName == o.templateName;
    }
    bool operator!=(const UniqueObjectInfo& o) const { return !(*this == o); }
    // Hash order, then the fields' texts.
    bool operator<(const UniqueObjectInfo& o) const;

    // "<level>*<path>*<template>".
    std::string text() const;
    // FNV-1 (32 bits) of the text form.
    uint32_t hash() const;
    static uint32_t hash(const std::string& text);

    // The text form interned for the current level.
    Symbol getSymbol() const;
    // The part of a text form before its first "*" (all of it without one).
    static FixedSymbol getLevel(Symbol text);
    // The part between the first and the second "*" (to the end without a
    // second one); empty when there is no "*".
    static FixedSymbol getPath(Symbol text);
};

} // namespace KRN
