/*
 * Feeds text to a label on the same node, from a configuration entry or from a property reached by
 * a path. The base class finds the label at SceneLoaded and show passes text on to it; the derived
 * classes compute that text anew in each update. A configuration display looks its entry up by
 * name every time, while a property display holds a reference that setPath resolves.
 */
#include "components/ui/ShowValue.h"

#include "core/ConfigurationManager.h"
#include "core/Node.h"
#include "core/Notices.h"

namespace KRN {

KRN_REGISTER_COMPONENT(ShowValue)
KRN_REGISTER_COMPONENT(ShowConfigurationValue)
KRN_REGISTER_COMPONENT(ShowPropertyValue)

namespace {
// Property texts go through a buffer of this size, terminator included.
constexpr size_t ShownTextBuffer = 256;
} // namespace

// The buffer starts zeroed, so it reads as "" if getString writes nothing. One of its 256 bytes is
// the terminator: a text of 300 characters comes back as its first 255.
std::string shownPropertyText(const PropertyReference* reference)
{
    if (!reference)
        return std::string();
    char buffer[ShownTextBuffer] = {};
    reference->property->getString(reference->object, buffer, sizeof buffer);
    return std::string(buffer);
}

void ShowValue::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_label = nullptr;
    } else if (stage == InitStage::SceneLoaded) {
        m_label = owner()->getComponent<BitmapFontLabel>();
        if (!m_label)
            Notices::notify(WarnLevel::Warning, "no bitmap-font label on its node; it shows nothing", this);
    }
}

void ShowValue::deInit()
{
    m_label = nullptr;
    Component::deInit();
}

void ShowValue::show(std::string text)
{
    // setText is virtual, so the label's class decides what the text means: a LocalizedLabel takes
    // it as a key, a PropertyLabel as a template in which "%" is a placeholder.
    if (BitmapFontLabel* target = label())
        target->setText(text);
}

void ShowConfigurationValue::declareProperties(ComponentProperties<ShowConfigurationValue>& p)
{
    p.field("group", &ShowConfigurationValue::group, &Def::group);
    p.field("entry", &ShowConfigurationValue::entry, &Def::entry);
}

std::string ShowConfigurationValue::currentText() const
{
    if (group.empty() || entry.empty() || !Singleton<ConfigurationManager>::exists())
        return std::string();
    ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
    // The group is checked first, so getEntry is asked only about a group that exists.
    if (!config->getGroup(group.c_str()))
        return std::string();
    const ConfigurationManager::Entry* found = config->getEntry(entry.c_str(), group.c_str());
    return found ? config->getValue<std::string>(found) : std::string();
}

// A missing entry gives "" and so blanks the label, unlike ShowPropertyValue, which then leaves it
// alone.
void ShowConfigurationValue::update(UpdateStage::Enum) { show(currentText()); }

void ShowPropertyValue::declareProperties(ComponentProperties<ShowPropertyValue>& p)
{
    p.accessor<PropertyType::Path>("path", &ShowPropertyValue::path, &ShowPropertyValue::setPath, &Def::path);
}

void ShowPropertyValue::init(void* data, InitStage::Enum stage)
{
    ShowValue::init(data, stage);
    if (stage == InitStage::Allocated)
        m_reference.clear();
    else if (stage == InitStage::SceneLoaded)
        setPath(m_path);
}

void ShowPropertyValue::deInit()
{
    m_reference.clear();
    ShowValue::deInit();
}

void ShowPropertyValue::setPath(Symbol path)
{
    m_path = path;
    // Until SceneLoaded the path is only stored; init calls this again at that stage to resolve
    // it.
    if (initStage() < InitStage::SceneLoaded)
        return;
    m_reference.resolve(owner(), path, 0, true);
}

void ShowPropertyValue::update(UpdateStage::Enum)
{
    // Tested here because shownPropertyText turns null into "", which would wipe the last text
    // shown.
    if (const PropertyReference* reference = m_reference.get())
        show(shownPropertyText(reference));
}

} // namespace KRN
