/*
 * Holds two process-wide pointers, the edit-mode question and the editor's service, that higher
 * layers install; each setter returns the pointer it replaced, so a caller can put it back.
 */
#include "core/EditMode.h"

#include "base/Singleton.h"
#include "core/GameClock.h"

namespace KRN {

namespace {

// Constant-initialised: installers run from static initialisers.
EditMode::Query g_query = nullptr;
EditorService* g_editor = nullptr;

} // namespace

bool EditMode::on() { return g_query ? g_query() : true; }

EditMode::Query EditMode::query() { return g_query; }

EditMode::Query EditMode::setQuery(Query query)
{
    const Query before = g_query;
    g_query = query;
    return before;
}

EditorService* EditMode::editor() { return g_editor; }

// The null test comes first, so exists() is called only on an installed service.
EditorService* EditMode::existingEditor() { return g_editor && g_editor->exists() ? g_editor : nullptr; }

EditorService* EditMode::setEditor(EditorService* editor)
{
    EditorService* before = g_editor;
    g_editor = editor;
    return before;
}

bool EditMode::physicsEditActive() const { return m_editorActive && the<GameClock>()->paused(); }

} // namespace KRN
