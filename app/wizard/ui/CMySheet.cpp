// The wizard sheet: project type, welcome page and the cancel path out of the program.
#include "app/wizard/ui/CMySheet.h"

#include "app/image/resstring.h"
#include "app/shell/projectsession.h"
#include "platform/profile.h"

#include <QAbstractButton>
#include <QMetaObject>

namespace app {

CMySheet::CMySheet(unsigned captionId, QWidget* parent, int firstPage) : QWizard(parent)
{
    SetCaptionId(captionId);
    if (firstPage > 0)
        setStartId(firstPage);
    setWizardStyle(QWizard::ModernStyle);
    // Pages keep what the user entered when the sheet goes back, as property pages do.
    setOption(QWizard::IndependentPages, true);
}

void CMySheet::SetHeaderBitmap(const QPixmap& bitmap)
{
    if (!bitmap.isNull())
        setPixmap(QWizard::LogoPixmap, bitmap);
}

void CMySheet::SetCaptionId(unsigned captionId)
{
    setWindowTitle(QString::fromStdString(LoadResString(captionId)));
}

void CMySheet::MarkEmbedded()
{
    embedded_ = 1;
}

void CMySheet::AddPagesForType(int type)
{
    if (projectType_ != 0)
        return;
    projectType_ = type;
    platform::WriteProfileInt("Program", "start", type);
}

void CMySheet::SetProjectType(int type)
{
    if (projectType_ == 0 || projectType_ == type)
        return;
    platform::WriteProfileInt("Program", "start", type);
    projectType_ = type;
    ActivateWelcomePage();
}

bool CMySheet::ActivateWelcomePage()
{
    if (pageIds().isEmpty())
        return false;
    while (visitedIds().size() > 1)
        back();
    return currentId() == pageIds().front();
}

void CMySheet::PressButton(int button)
{
    if (button != PSBTN_CANCEL)
        return;
    QMetaObject::invokeMethod(
        this, [this] { reject(); }, Qt::QueuedConnection);
}

void CMySheet::reject()
{
    AskSaveProjectOnExit();
    if (QWidget* mainWindow = window(); mainWindow && mainWindow != this)
        QMetaObject::invokeMethod(mainWindow, &QWidget::close, Qt::QueuedConnection);
    else
        QWizard::reject();
}

} // namespace app
