// The change news has no code of its own; this file gives its header to the build's moc.
#include "platform/ui/changenews.h"
