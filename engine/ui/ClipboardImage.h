// The picture on the clipboard as a new image, for the pastes and Paste as New.
#pragma once

#include <memory>
#include <string>

namespace engine {

class CDibImage;
class CImageDoc;

// A new image from the clipboard, belonging to the document (or to none): the editor's own record
// when there is one, which keeps the alpha plane, else the picture, with an alpha plane either
// way. Null when there is none; then the message to show, when the clipboard held something that
// could not be read, goes to `failure`.
std::unique_ptr<CDibImage> ClipboardImage(CImageDoc* document, std::string* failure);

} // namespace engine
