#pragma once

#include "base/Symbol.h"

#include <string>

class TiXmlDocument;
class TiXmlElement;

namespace KRN {

// The file part of reading a resource element, shared by the managers whose
// files live in a folder per kind (shaders, textures, atlases, fonts, sounds).
namespace ResourceFiles {

// A file name from a resource element may name subfolders of its kind's
// folder but never leave it: not empty, not absolute, no ".." part, no
// backslash.
bool staysInsideFolder(const char* fileName);

// primaryFolder followed by fileName when that file exists, otherwise
// fallbackFolder followed by fileName (unchecked). Both folders end in the
// kind's folder name and a slash. A name that would leave the folder gives
// an empty path and a log line.
std::string resolve(const char* primaryFolder, const char* fallbackFolder, const char* fileName);

// resolve() of the element's "filename" attribute, interned; empty when the
// element has none or the name would leave its folder.
FixedSymbol resolveFilename(const TiXmlElement* element, const char* primaryFolder, const char* fallbackFolder);

// What writers save of a resolved path: the part after its last occurrence
// of `folder` (for example "/textures/"), or the whole path without one.
const char* relativeToFolder(const char* path, const char* folder);

// Hands the elements of one resource file to the managers of the kinds they
// name ("shader", "material", "texture", "atlas", "font"; animations need
// the scene loader's folders and are left to it), each
// requested under its "name" (else its "filename") with the scope; the
// managers still have to process their requests. File folders are the kind's
// folder below packageBase, then below resourceBase (both ending in a slash).
// A missing file requests nothing (false). A file of the application's data
// folder must be well-formed (a parse error is fatal); one from anywhere else
// is outside input and a malformed one is logged and requests nothing.
bool requestFromFile(const char* path, FixedSymbol scope, const char* packageBase, const char* resourceBase);
// Appends an element `kind` with "name" and "filename", the path relative
// to its last `folder` (for example "/fonts/").
void appendNamedFile(TiXmlElement* parent, const char* kind, const char* name, const char* path,
                     const char* folder);

// Reads a resource's XML file; a missing one is logged ("skipping missing
// file '%s'") and gives false. Files shipped in the application's data
// folder must be well-formed: a parse error there is fatal. A file from
// anywhere else (a user's or a downloaded package) is outside input: a
// malformed one is logged and gives false.
bool loadDocument(TiXmlDocument& document, const char* path);

} // namespace ResourceFiles

} // namespace KRN
