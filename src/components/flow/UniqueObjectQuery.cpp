/*
 * Answers, afresh on every read of "isStored", whether UniqueObjectManager counts the configured
 * identity as consumed; no result is cached here.
 */
#include "components/flow/UniqueObjectQuery.h"

#include "gameflow/UniqueObjectManager.h"

namespace KRN {

void UniqueObjectQuery::declareProperties(ComponentProperties<UniqueObjectQuery>& p)
{
    p.field("path", &UniqueObjectQuery::m_path, &Def::path);
    p.field("level", &UniqueObjectQuery::m_level, &Def::level);
    p.field("templateName", &UniqueObjectQuery::m_templateName, &Def::templateName);
    p.field("ignoreLevel", &UniqueObjectQuery::m_ignoreLevel, &Def::ignoreLevel);
    p.ro("isStored", &UniqueObjectQuery::isStored);
}

bool UniqueObjectQuery::isStored() const
{
    const UniqueObjectManager* registry = the<UniqueObjectManager>();
    // This overload gets no level, so objects with the same path and template in two levels cannot
    // be told apart here.
    if (m_ignoreLevel)
        return registry->isObjectConsumed(m_path, m_templateName);
    return registry->isObjectConsumed(UniqueObjectInfo(m_level, m_path, m_templateName));
}

KRN_REGISTER_COMPONENT(UniqueObjectQuery)

} // namespace KRN
