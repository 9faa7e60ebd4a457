// The maker's web pages: addresses and opening them in the default browser.
#include "app/shell/WebPages.h"

#include "app/image/paths.h"
#include "app/image/resstring.h"
#include "app/res/resource.h"
#include "platform/helpfile.h"
#include "platform/spawn.h"

namespace app {

namespace {

// Settings of this build: where the maker's site is and how it knows this product.
constexpr char kWebSite[] = "https://www.korvelline.com";
constexpr char kProductCode[] = "tessaline";
constexpr char kLanguage[] = "eng";

// The kind of program asking for updates, in three fields of three digits.
std::string productType()
{
    return std::string("000") + "000" + "001";
}

} // namespace

std::string SupportPageAddress()
{
    return std::string(kWebSite) + "/support.html";
}

std::string UpdateCheckAddress()
{
    return std::string(kWebSite) + "/update/index.htm" + "?app=" + kProductCode + "&type=" + productType()
        + "&ver=" + LoadResString(res::IDS_VERSION) + "&build=" + LoadResString(res::IDS_BUILD)
        + "&lang=" + kLanguage;
}

std::string HomePageAddress()
{
    return std::string(kWebSite) + "/tessaline";
}

bool OpenWebPage(const std::string& address)
{
    return !address.empty() && platform::StartProcess("xdg-open", {address});
}

std::string ProgramHelpFile()
{
    return JoinPath(GetModuleFolder(), "tessaline.chm");
}

bool ShowProgramHelp()
{
    return platform::ShowHelpFile(ProgramHelpFile());
}

} // namespace app
