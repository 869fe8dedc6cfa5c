// The select mode's panel and the colour tool's, built with the GUI.
#include "ui/korred/root/WidgetManager.h"

#include "core/EditMode.h"
#include "ui/korred/modes/colour/ColorToolController.h"
#include "ui/korred/modes/select/GraphicalEditorController.h"
#include "widgets/Controls/Canvas.h"

namespace KRN {

// The editor pointer is kept even without a canvas; only the panel is skipped then.
void WidgetManager::registerGraphicalEditor(GraphicalEditor* editor)
{
    m_graphicalEditor = editor;
    if (!m_canvas)
        return;
    // The mode table holds plain pointers, so its entry is emptied before the assignment below
    // destroys the controller it may point to.
    setModePanel(Mode::Select, nullptr);
    m_selectPanel = std::make_unique<Widgets::Controllers::GraphicalEditorController>(
        m_mainToolbar ? m_mainToolbar : m_canvas, editor);
    setModePanel(Mode::Select, m_selectPanel.get());
}

void WidgetManager::registerColorEditor(KorredEditorBase* editor)
{
    m_colorEditor = editor;
    if (!m_canvas)
        return;
    // Emptied before the old controller goes, as above; the new one is entered once the unique_ptr
    // owns it.
    setModePanel(Mode::ColorTool, nullptr);
    m_colourPanel =
        std::make_unique<Widgets::Controllers::ColorToolController>(m_mainToolbar ? m_mainToolbar : m_canvas, editor);
    setModePanel(Mode::ColorTool, m_colourPanel.get());
}

} // namespace KRN
