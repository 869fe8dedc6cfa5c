#pragma once

#include <cstddef>
#include <string>

class TiXmlDocument;

namespace KRN {

// Loading and saving the engine's XML documents (TinyXML, UTF-8). Every file
// has the root element "root"; saved files indent with tabs.
namespace XmlUtils {

// Elements nested deeper than this are refused before parsing, like a
// malformed file: the parser's recursion would exhaust the stack.
constexpr int MaxDepth = 256;

// Reads and parses a data file. A missing or unreadable file gives false
// (logged as "skipping missing file '%s'" when asked). A parse error is
// fatal: data files ship with the game and must be well-formed. The
// document's value becomes the path, so saveDocument writes it back there.
// Bytes that are not UTF-8 read as U+FFFD.
bool loadDocument(TiXmlDocument& document, const char* path, bool logMissing);

// The same for a file of the per-user save data, and for any file that comes
// from outside (user or downloaded content): a parse error only gives false,
// so the caller can discard the file.
bool loadDocumentFromSaveData(TiXmlDocument& document, const char* path, bool logMissing);

// Parses length bytes of XML, as the loaders below do: nothing past them is
// read (they need not end in a zero), bytes that are not UTF-8 read as
// U+FFFD, elements nested deeper than MaxDepth are refused. False, with the
// document's error set, for a text that does not parse.
bool parseText(TiXmlDocument& document, const char* text, size_t length);

// Prints the document with a tab per indentation level and "\n" line breaks
// and saves it under the document's own file name (its value), replacing the
// file in one step (File::saveAtomic): on failure the old file stays. Bytes
// of names and values that are not UTF-8 are written as U+FFFD, so the file
// reads back.
bool saveDocument(const TiXmlDocument& document);

// The text with every byte that does not belong to a valid UTF-8 sequence
// (overlong forms, surrogates and code points past U+10FFFF included)
// replaced by U+FFFD.
std::string validUtf8(const char* text, size_t length);

// What TinyXML reads back as an element name. An element of another name
// would make the whole saved file unreadable, losing everything else in it.
bool isElementName(const char* name);

// Saves a document whose only content is an empty element "root" to the path.
bool createEmptyDocument(const char* path);

} // namespace XmlUtils

} // namespace KRN
