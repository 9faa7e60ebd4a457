// The document's comment: the text of its "comment" data block, which the readers fill from the
// source file and the writers put back.
#pragma once

#include <string>

namespace engine {

class CImageDoc;

// The text up to its terminator (or the block's end when a file left it out); empty without a
// block.
std::string ReadImageComment(const CImageDoc& document);
// The comment as the document's "comment" block, with its terminating zero: the first such
// block is replaced, or a new one is added.
void StoreImageComment(CImageDoc& document, const std::string& comment);

} // namespace engine
