#include "utils/XmlUtils.h"

#include "base/Fatal.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"

#include <cctype>
#include <cstring>

#include <memory>
#include <string>
#include <tinyxml.h>

namespace KRN::XmlUtils {

namespace {

enum class OnParseError { Fatal, ReturnFalse };

// Zeros after the text: the parser steps over a multi-byte lead byte's
// declared length, also past a terminating zero, and must land on a zero.
constexpr size_t Padding = 8;

bool startsWith(const char* p, const char* prefix, bool ignoreCase = false)
{
    for (; *prefix; ++p, ++prefix)
        if (ignoreCase ? std::tolower(static_cast<unsigned char>(*p)) != *prefix : *p != *prefix)
            return false;
    return true;
}

// Not strstr: the sanitizers' strstr measures the whole rest of the text at
// every call, which made this walk quadratic in the sanitizer builds.
const char* skipPast(const char* p, const char* end)
{
    for (const char* at = p; (at = std::strchr(at, *end)); ++at)
        if (startsWith(at, end))
            return at + std::strlen(end);
    return p + std::strlen(p);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// An attribute value after its name, as the parser reads it: quoted up to the
// same quote, or unquoted up to a blank, "/" or ">".
const char* skipValue(const char* p)
{
    while (isBlank(*p))
        ++p;
    if (*p != '=')
        return p;
    ++p;
    while (isBlank(*p))
        ++p;
    if (*p == '"' || *p == '\'') {
        const char* close = std::strchr(p + 1, *p);
        return close ? close + 1 : p + std::strlen(p);
    }
    while (*p && !isBlank(*p) && *p != '/' && *p != '>')
        ++p;
    return p;
}

// The end of an "<?xml" declaration where the parser ends it: quotes count
// only in the values of "version", "encoding" and "standalone".
const char* skipDeclaration(const char* p)
{
    while (*p) {
        while (isBlank(*p))
            ++p;
        if (*p == '>')
            return p + 1;
        bool known = false;
        for (const char* name : {"version", "encoding", "standalone"})
            if (startsWith(p, name, true)) {
                p = skipValue(p + std::strlen(name));
                known = true;
                break;
            }
        if (!known)
            while (*p && *p != '>' && !isBlank(*p))
                ++p;
    }
    return p;
}

// Whether elements nest deeper than the limit, counted before parsing: the
// parser recurses once per level, so a deep file would exhaust the stack.
// Markup is taken apart as the parser takes it (comments, CDATA, the
// declaration, other "<!" and "<?" up to ">", quoted attribute values).
bool nestsDeeperThan(const char* p, int limit)
{
    int depth = 0;
    while (*p) {
        if (*p != '<') {
            ++p;
        } else if (startsWith(p, "<!--")) {
            p = skipPast(p + 4, "-->");
        } else if (startsWith(p, "<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
        } else if (startsWith(p, "<?xml", true)) {
            p = skipDeclaration(p + 5);
        } else if (p[1] == '?' || p[1] == '!') {
            p = skipPast(p + 2, ">");
        } else if (p[1] == '/') {
            depth -= depth > 0;
            p = skipPast(p + 2, ">");
        } else {
            bool empty = false;
            for (++p; *p; ++p) {
                if (*p == '"' || *p == '\'') {
                    const char* close = std::strchr(p + 1, *p);
                    p = close ? close : p + std::strlen(p) - 1;
                } else if (*p == '>') {
                    empty = p[-1] == '/';
                    ++p;
                    break;
                }
            }
            if (!empty && ++depth > limit)
                return true;
        }
    }
    return false;
}

enum class Parsed { Ok, TooDeep, Malformed };

// The parser reads a copy: made valid UTF-8 and padded with zeros, so it
// never reads past the given bytes.
Parsed parse(TiXmlDocument& document, const char* bytes, size_t length)
{
    std::string text = validUtf8(bytes, length);
    text.append(Padding, '\0');
    if (nestsDeeperThan(text.c_str(), MaxDepth)) {
        // An error of the document, as for any malformed file.
        document.SetError(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, TIXML_ENCODING_UTF8);
        return Parsed::TooDeep;
    }
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return document.Error() ? Parsed::Malformed : Parsed::Ok;
}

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
    switch (parse(document, bytes.get(), size_t(length))) {
    case Parsed::Ok:
        return true;
    case Parsed::TooDeep:
        if (onError == OnParseError::Fatal)
            KRN_FATAL("Error parsing file '%s':\nelements nest deeper than %i levels!", path, MaxDepth);
        KRN_LOG("XML file '%s' nests elements deeper than %i levels; it is not read", path, MaxDepth);
        return false;
    case Parsed::Malformed:
        break;
    }
    if (onError == OnParseError::Fatal)
        KRN_FATAL("Error parsing file '%s':\nTinyXML error '%s' at row %i, col %i!", path, document.ErrorDesc(),
                  document.ErrorRow(), document.ErrorCol());
    return false;
}

} // namespace

bool parseText(TiXmlDocument& document, const char* text, size_t length)
{
    document.Clear();
    return parse(document, text, length) == Parsed::Ok;
}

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
    // Texts are bytes to the engine; the file must be UTF-8 to read back.
    const std::string text = validUtf8(printer.CStr(), printer.Size());
    // Written as one step: a crash or a full disk never leaves half a file.
    return File::saveAtomic(document.Value(), text.data(), text.size());
}

std::string validUtf8(const char* text, size_t length)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + length;
    std::string out;
    // With room for the parser's padding, which then needs no second copy.
    out.reserve(length + Padding);
    while (p < end) {
        // Plain ASCII, most of any file, goes over in runs.
        const auto* ascii = p;
        while (ascii < end && *ascii < 0x80)
            ++ascii;
        if (ascii != p) {
            out.append(reinterpret_cast<const char*>(p), size_t(ascii - p));
            p = ascii;
            continue;
        }
        size_t n = 0;
        uint32_t code = 0;
        if (*p >= 0xc2 && *p <= 0xdf) {
            n = 2, code = *p & 0x1f;
        } else if (*p >= 0xe0 && *p <= 0xef) {
            n = 3, code = *p & 0x0f;
        } else if (*p >= 0xf0 && *p <= 0xf4) {
            n = 4, code = *p & 0x07;
        }
        bool valid = n > 0 && size_t(end - p) >= n;
        for (size_t i = 1; valid && i < n; ++i) {
            valid = (p[i] & 0xc0) == 0x80;
            code = (code << 6) | (p[i] & 0x3f);
        }
        // No overlong forms, no surrogates, nothing past U+10FFFF.
        if (valid && n > 1)
            valid = code >= (n == 2 ? 0x80u : n == 3 ? 0x800u : 0x10000u) && (code < 0xd800 || code > 0xdfff) &&
                    code <= 0x10ffff;
        if (valid) {
            out.append(reinterpret_cast<const char*>(p), n);
            p += n;
        } else {
            out += "\xef\xbf\xbd"; // U+FFFD in place of one byte
            ++p;
        }
    }
    return out;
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
