/*
 * Joins an identity's three names into one text separated by "*", and takes the level and path
 * back out of such a text. The same text feeds the hash, which orders identities before their
 * names are compared, so a change to its layout affects map order and parsing alike.
 */
#include "gameflow/UniqueObjectInfo.h"

#include <cstring>

namespace KRN {

std::string UniqueObjectInfo::text() const
{
    std::string out = level.c_str();
    out += '*';
    out += path.c_str();
    out += '*';
    out += templateName.c_str();
    return out;
}

uint32_t UniqueObjectInfo::hash(const std::string& text)
{
    uint32_t h = 2166136261u;
    // Reading the bytes as unsigned keeps values from 0x80 up from sign-extending into the upper
    // hash bits.
    for (unsigned char c : text) {
        h *= 16777619u;
        h ^= c;
    }
    return h;
}

uint32_t UniqueObjectInfo::hash() const { return hash(text()); }

bool UniqueObjectInfo::operator<(const UniqueObjectInfo& o) const
{
    const uint32_t a = hash();
    const uint32_t b = o.hash();
    if (a != b)
        return a < b;
    // Equal hashes: the texts decide, field by field, so that identities
    // whose joined texts happen to match ("a*b" + "c" and "a" + "b*c") stay
    // apart as well.
    if (int c = std::strcmp(level.c_str(), o.level.c_str()))
        return c < 0;
    if (int c = std::strcmp(path.c_str(), o.path.c_str()))
        return c < 0;
    return std::strcmp(templateName.c_str(), o.templateName.c_str()) < 0;
}

Symbol UniqueObjectInfo::getSymbol() const { return Symbolize(text().c_str()); }

FixedSymbol UniqueObjectInfo::getLevel(Symbol text)
{
    const std::string s = text.c_str();
    return FixedSymbolize(s.substr(0, s.find('*')).c_str());
}

FixedSymbol UniqueObjectInfo::getPath(Symbol text)
{
    const std::string s = text.c_str();
    const size_t first = s.find('*');
    if (first == std::string::npos)
        return FixedSymbol();
    const size_t second = s.find('*', first + 1);
    // In "s.l1*a/b*t" the stars sit at 4 and 8, so 8 - 4 - 1 = 3 characters from position 5 give
    // "a/b".
    return FixedSymbolize(s.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1).c_str());
}

} // namespace KRN
