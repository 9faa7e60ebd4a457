// The page base: header texts from the string table and the page's steps hooked to the sheet.
#include "app/wizard/ui/CMyPage.h"

#include "app/image/resstring.h"
#include "app/wizard/ui/CMySheet.h"

namespace app {

CMyPage::CMyPage(unsigned dialogId, unsigned headerTitleId, unsigned headerSubtitleId) : dialogId_(dialogId)
{
    setTitle(QString::fromStdString(LoadResString(headerTitleId)));
    setSubTitle(QString::fromStdString(LoadResString(headerSubtitleId)));
}

CMySheet* CMyPage::sheet() const
{
    return qobject_cast<CMySheet*>(wizard());
}

void CMyPage::initializePage()
{
    if (initialized_)
        return;
    initialized_ = true;
    OnInitDialog();
}

bool CMyPage::validatePage()
{
    return OnWizardNext();
}

void CMyPage::TellRunState()
{
    if (CMySheet* owner = sheet())
        emit owner->runStateChanged();
}

bool CMyPage::isComplete() const
{
    const CMySheet* owner = sheet();
    return !owner || !(owner->wizardButtons() & PSWIZB_DISABLEDFINISH);
}

} // namespace app
