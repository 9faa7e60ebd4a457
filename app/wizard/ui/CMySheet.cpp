// The wizard sheet: its pages by project type, the welcome page and the cancel path out of the
// program.
#include "app/wizard/ui/CMySheet.h"

#include "app/image/resstring.h"
#include "app/shell/projectsession.h"
#include "app/wizard/ui/CBrowsePage.h"
#include "app/wizard/ui/CFromPage.h"
#include "app/wizard/ui/CResizePage.h"
#include "app/wizard/ui/CSendPage.h"
#include "app/wizard/ui/CSequencePage.h"
#include "app/wizard/ui/CSlidePage.h"
#include "app/wizard/ui/CStylePage.h"
#include "app/wizard/ui/CToPage.h"
#include "app/wizard/ui/CWelcomePage.h"
#include "app/wizard/ui/CWelcomePage1.h"
#include "platform/profile.h"

#include <QAbstractButton>
#include <QMetaObject>

namespace app {

namespace {

// The final page of a project type, made anew each time the type joins the sheet.
CMyPage* MakeFinalPage(int type)
{
    switch (type) {
    case 19871: return new CSendPage;
    case 19872: return new CToPage;
    case 19873: return new CSlidePage;
    case 19874: return new CBrowsePage;
    default: return nullptr;
    }
}

} // namespace

bool IsProjectType(int type)
{
    return type >= 19871 && type <= 19874;
}

CMySheet::CMySheet(unsigned captionId, QWidget* parent, int firstPage) : HostedWizard(parent)
{
    SetCaptionId(captionId);
    if (firstPage > 0)
        setStartId(firstPage);
    setWizardStyle(QWizard::ModernStyle);
    // Pages keep what the user entered when the sheet goes back, as property pages do.
    setOption(QWizard::IndependentPages, true);
    setOption(QWizard::HaveHelpButton, true);
    welcomePage_ = new CWelcomePage;
    outputRequirementsPage_ = new CWelcomePage1;
    addPhotosPage_ = new CFromPage;
    stylePage_ = new CStylePage;
    createAndFixPage_ = new CResizePage;
    sequencePage_ = new CSequencePage;
    // Back asks the page first, as Next does: a page may refuse to be left.
    if (QAbstractButton* backButton = button(QWizard::BackButton)) {
        disconnect(backButton, SIGNAL(clicked()), this, SLOT(back()));
        connect(backButton, &QAbstractButton::clicked, this, [this] {
            if (CMyPage* page = activePage(); page && !page->OnWizardBack())
                return;
            back();
        });
    }
    connect(this, &QWizard::helpRequested, this, [this] {
        if (CMyPage* page = activePage())
            emit helpRequestedFor(page->dialogId());
    });
    connect(this, &QWizard::currentIdChanged, this, [this] {
        if (!passingThrough_)
            setActivePage();
    });
}

CMySheet::~CMySheet()
{
    // Pages that never joined the sheet are not its children; the others go with it.
    for (CMyPage* page : {static_cast<CMyPage*>(welcomePage_), static_cast<CMyPage*>(outputRequirementsPage_),
                          static_cast<CMyPage*>(addPhotosPage_), static_cast<CMyPage*>(stylePage_),
                          static_cast<CMyPage*>(createAndFixPage_), static_cast<CMyPage*>(sequencePage_)})
        if (!page->parent())
            delete page;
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

CMyPage* CMySheet::commonPage(int id) const
{
    // Steps 3 and 5 join here as their pages are built.
    switch (id) {
    case kWelcomePageId: return welcomePage_;
    case kOutputRequirementsPageId: return outputRequirementsPage_;
    case kAddPhotosPageId: return addPhotosPage_;
    case kStylePageId: return stylePage_;
    case kCreateAndFixPageId: return createAndFixPage_;
    case kSequencePageId: return sequencePage_;
    default: return nullptr;
    }
}

CMyPage* CMySheet::activePage() const
{
    return qobject_cast<CMyPage*>(currentPage());
}

void CMySheet::addFinalPage(int type)
{
    finalPage_ = MakeFinalPage(type);
    if (finalPage_)
        setPage(kFinalPageId, finalPage_);
    welcomePage_->projectType = type;
    welcomePage_->ShowProjectTypePicture();
}

void CMySheet::AddPagesForType(int type)
{
    if (projectType_ != 0)
        return;
    if (!IsProjectType(type))
        type = kDefaultProjectType;
    for (int id = kWelcomePageId; id < kFinalPageId; ++id)
        if (CMyPage* page = commonPage(id))
            setPage(id, page);
    addFinalPage(type);
    projectType_ = type;
    platform::WriteProfileInt("Program", "start", type);
}

bool CMySheet::swapFinalPage(int type)
{
    if (projectType_ == 0 || projectType_ == type || !IsProjectType(type))
        return false;
    platform::WriteProfileInt("Program", "start", type);
    if (finalPage_) {
        removePage(kFinalPageId);
        // A removed final page loses its window; the type's page is made anew.
        finalPage_->deleteLater();
        finalPage_ = nullptr;
    }
    addFinalPage(type);
    projectType_ = type;
    return true;
}

void CMySheet::SetProjectType(int type)
{
    if (swapFinalPage(type))
        ActivateWelcomePage();
}

void CMySheet::TakeProjectType(int type)
{
    if (swapFinalPage(type))
        emit projectTypeChanged(type);
}

void CMySheet::setActivePage()
{
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_FINISH);
    if (CMyPage* page = activePage())
        page->OnSetActive();
}

bool CMySheet::ActivateWelcomePage()
{
    if (pageIds().isEmpty())
        return false;
    if (visitedIds().size() > 1) {
        // The pages on the way back are not shown: none of them starts its work (a framing
        // run, a thumbnail queue) for a project that is being left.
        passingThrough_ = true;
        while (visitedIds().size() > 1)
            back();
        passingThrough_ = false;
        setActivePage();
    }
    return currentId() == pageIds().front();
}

void CMySheet::ProjectOpened()
{
    for (int id : pageIds())
        if (auto* page = qobject_cast<CMyPage*>(this->page(id)))
            page->OnProjectOpened();
}

void CMySheet::PressButton(int button)
{
    if (button != PSBTN_CANCEL)
        return;
    QMetaObject::invokeMethod(
        this, [this] { reject(); }, Qt::QueuedConnection);
}

bool CMySheet::RunUnderWay() const
{
    for (int id : pageIds())
        if (const auto* page = qobject_cast<const CMyPage*>(this->page(id)); page && page->RunUnderWay())
            return true;
    return false;
}

void CMySheet::StopRun()
{
    for (int id : pageIds())
        if (auto* page = qobject_cast<CMyPage*>(this->page(id)); page && page->RunUnderWay())
            page->StopRun();
}

bool CMySheet::KeepShownValues()
{
    CMyPage* page = activePage();
    return !page || page->KeepShownValues();
}

void CMySheet::SetWizardButtons(int flags)
{
    wizardButtons_ = flags;
    // The wizard keeps its own buttons up to date from these two: Back follows the option on
    // the last page, Finish the page's completeness.
    setOption(QWizard::DisabledBackButtonOnLastPage, !(flags & PSWIZB_BACK));
    if (CMyPage* page = activePage())
        emit page->completeChanged();
}

void CMySheet::CloseMainWindow()
{
    if (QWidget* mainWindow = window(); mainWindow && mainWindow != this)
        QMetaObject::invokeMethod(mainWindow, &QWidget::close, Qt::QueuedConnection);
    else
        QWizard::reject();
}

void CMySheet::accept()
{
    if (CMyPage* page = activePage())
        page->OnWizardFinish();
}

void CMySheet::reject()
{
    if (CMyPage* page = activePage(); page && !page->OnQueryCancel())
        return;
    AskSaveProjectOnExit();
    CloseMainWindow();
}

} // namespace app
