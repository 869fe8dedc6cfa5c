#pragma once

#include "graphics/Resource.h"

#include <map>
#include <string>

namespace KRN {

// The translations of one language ("English"), read from its strings file.
class Language : public Resource {
public:
    struct Def : ResourceDef {};

    explicit Language(const Def& def) : m_def(def) {}

    Def* def() const override { return &m_def; }

    // The translation of key, or key itself when there is none.
    const char* translate(const char* key) const;
    // A later translation of the same key replaces the earlier one.
    void addTranslation(const std::string& key, const std::string& text);
    void clear() { m_translations.clear(); }

    // Reads the lines of a strings file: a quoted key, "=", a quoted value and
    // ";" make an entry; empty lines and lines starting with "/" are comments;
    // anything else is skipped.
    void addStrings(const char* text, size_t length);

    const std::map<std::string, std::string>& translations() const { return m_translations; }

private:
    mutable Def m_def;
    // Byte-wise, case-sensitive.
    std::map<std::string, std::string> m_translations;
};

} // namespace KRN
