#pragma once

// The document's own XML format, read with libxml2 (no network, no DTDs, no entity expansion) and
// written by a small writer of our own that produces exact bytes.

#include <string>
#include <string_view>

#include "document/document.h"

namespace quillbar {

// Reads a whole XML document from bytes; `sourceName` names it in messages. Throws Error.
Document parseXML(std::string_view bytes, const std::string& sourceName);

// The bytes of the document in the format: one line of ASCII. Throws Error, before producing
// anything, for a document that the format cannot hold.
std::string writeXML(const Document& document);

}  // namespace quillbar
