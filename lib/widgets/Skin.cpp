#include "widgets/Skin.h"

#include "widgets/Renderers/Base.h"

namespace Widgets::Skin {

Base::~Base() { ReleaseFont(&m_defaultFont); }

void Base::ReleaseFont(Font* font)
{
    if (font && m_render)
        m_render->FreeFont(font);
}

void Base::SetDefaultFont(const String& name, float size)
{
    m_defaultFont.facename = name;
    m_defaultFont.size = size;
}

} // namespace Widgets::Skin
