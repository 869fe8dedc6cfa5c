/*
 * Lays out a title, four text boxes and a label that echoes committed text. All four boxes report
 * Return to one handler, which reads the text from whichever box sent the event, so no box needs
 * code of its own.
 */
#include "Tarnvale/debug/GalleryText.h"

#include "widgets/Controls/Label.h"
#include "widgets/Controls/TextBox.h"
#include "widgets/Renderers/Base.h"
#include "widgets/Skin.h"

namespace KorrinGames {

GalleryText::GalleryText(Widgets::Controls::Base* parent) : Base(parent)
{
    SetName(Name);
    SetBounds(Bounds);
    // Between the controls the pointer goes on to the scene.
    SetMouseInputEnabled(false);

    m_title = new Widgets::Controls::Label(this);
    m_title->SetPos(6, 4);
    m_title->SetText(Title, true);
    m_title->SetTextColor(TitleColor);
    m_title->SizeToContents();

    m_first = new Widgets::Controls::TextBox(this);
    m_first->SetBounds(6, 22, 228, 20);
    m_second = new Widgets::Controls::TextBox(this);
    m_second->SetBounds(6, 48, 228, 20);
    m_numeric = new Widgets::Controls::TextBoxNumeric(this);
    m_numeric->SetBounds(6, 74, 110, 20);
    // The hex box ends at 124 + 110 = 234, the same right edge as the wide boxes at 6 + 228.
    m_hex = new Widgets::Controls::TextBoxHex(this);
    m_hex->SetBounds(124, 74, 110, 20);

    m_committed = new Widgets::Controls::Label(this);
    m_committed->SetBounds(6, 102, 228, 16);
    m_committed->SetText("Return shows the text here", true);

    // A braced list in a range-for needs a single element type, so the numeric and hex pointers
    // are cast to their TextBox base.
    for (Widgets::Controls::TextBox* box : {m_first, m_second, static_cast<Widgets::Controls::TextBox*>(m_numeric),
                                            static_cast<Widgets::Controls::TextBox*>(m_hex)})
        box->onReturnPressed.Add(this, &GalleryText::onReturn);
}

void GalleryText::Render(Widgets::Skin::Base* skin)
{
    skin->GetRender()->SetDrawColor(Background);
    skin->GetRender()->DrawFilledRect(GetRenderBounds());
}

void GalleryText::onReturn(Widgets::Controls::Base* control)
{
    // The event passes a plain control pointer; the cast gives access to GetText, and a sender
    // that is not a text box leaves the label as it was.
    if (auto* box = dynamic_cast<Widgets::Controls::TextBox*>(control))
        m_committed->SetText("Return: " + box->GetText(), true);
}

} // namespace KorrinGames
