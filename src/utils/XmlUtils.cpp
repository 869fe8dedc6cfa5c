#include "utils/XmlUtils.h"

#include "core/Fatal.h"
#include "platform/File.h"
#include "platform/Logger.h"

#include <cctype>
#include <memory>
#include <tinyxml.h>

namespace KRN::XmlUtils {

namespace {

enum class OnParseError { Fatal, ReturnFalse };

bool load(TiXmlDocument& document, const char* path, bool logMissing, bool saveData, OnParseError onError)
{
    char* raw = nullptr;
    int length = 0;
    bool read = path && (saveData ? File::loadSaveData(path, raw, length) : File::load(path, raw, length));
    std::unique_ptr<char[]> bytes(raw);
    if (!read) {
        if (logMissing)
            KRN_LOG("skipping missing file '%s'", path ? path : "");
        return false;
    }
    document.Clear();
    document.SetValue(path);
    document.Parse(bytes.get(), nullptr, TIXML_ENCODING_UTF8);
    if (!document.Error())
        return true;
    if (onError == OnParseError::Fatal)
        KRN_FATAL("Error parsing file '%s':\nTinyXML error '%s' at row %i, col %i!", path, document.ErrorDesc(),
                  document.ErrorRow(), document.ErrorCol());
    return false;
}

} // namespace

bool loadDocument(TiXmlDocument& document, const char* path, bool logMissing)
{
    return load(document, path, logMissing, false, OnParseError::Fatal);
}

bool loadDocumentFromSaveData(TiXmlDocument& document, const char* path, bool logMissing)
{
    return load(document, path, logMissing, true, OnParseError::ReturnFalse);
}

bool saveDocument(const TiXmlDocument& document)
{
    TiXmlPrinter printer;
    printer.SetIndent("\t");
    printer.SetLineBreak("\n");
    document.Accept(&printer);
    // Written as one step: a crash or a full disk never leaves half a file.
    return File::saveAtomic(document.Value(), printer.CStr(), printer.Size());
}

bool isElementName(const char* name)
{
    if (!name || !*name)
        return false;
    auto letter = [](unsigned char c) { return std::isalpha(c) || c == '_' || c == ':' || c >= 0x80; };
    if (!letter(static_cast<unsigned char>(name[0])))
        return false;
    for (const char* p = name + 1; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (!letter(c) && !std::isdigit(c) && c != '-' && c != '.')
            return false;
    }
    return true;
}

bool createEmptyDocument(const char* path)
{
    if (!path)
        return false;
    TiXmlDocument document(path);
    document.LinkEndChild(new TiXmlElement("root"));
    return saveDocument(document);
}

} // namespace KRN::XmlUtils
