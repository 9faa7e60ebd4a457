// Texts of the main program's string resources.
#include "app/image/resstring.h"

#include "app/res/strings.h"

namespace app {

std::string LoadResString(unsigned id)
{
    return AppStringTable().Get(id);
}

} // namespace app
