#include "core/PropertyReference.h"

namespace KRN {

void PropertyReferenceManager::init()
{
    m_groups.insert(FixedSymbolize("configuration"));
    m_groups.insert(FixedSymbolize("temp"));
}

void PropertyReferenceManager::clear() { m_groups.clear(); }

} // namespace KRN
