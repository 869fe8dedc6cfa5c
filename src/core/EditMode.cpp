#include "core/EditMode.h"

#include "base/Singleton.h"
#include "core/GameClock.h"

namespace KRN {

namespace {

// Constant-initialised: installers run from static initialisers.
EditMode::Query g_query = nullptr;

} // namespace

bool EditMode::on() { return g_query ? g_query() : true; }

void EditMode::setQuery(Query query) { g_query = query; }

bool EditMode::physicsEditActive() const { return m_editorActive && the<GameClock>()->paused(); }

} // namespace KRN
