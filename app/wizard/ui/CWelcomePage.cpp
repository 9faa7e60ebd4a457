// The welcome step's window: the project combo with its history, the new-or-update choice,
// Copy and Delete, and the picture of the project type.
#include "app/wizard/ui/CWelcomePage.h"

#include "app/res/resource.h"
#include "app/shell/projectsession.h"
#include "app/shell/ui/Artwork.h"
#include "app/shell/ui/CHistoryCombo.h"
#include "app/wizard/WelcomeProject.h"
#include "app/wizard/projectfiles.h"
#include "app/wizard/ui/CMySheet.h"
#include "app/wizard/ui/CWelcomePage1.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace app {

namespace {

// Bitmaps of the four project types, in the order of the types 19871..19874, and where each
// stands in the strip of project-type pictures (send, export, slideshow, photo show).
struct TypePicture {
    int type;
    unsigned bitmapId;
    int stripIndex;
};
constexpr TypePicture kTypePictures[] = {
    {19871, res::IDB_WELCOME_SEND, 0},
    {19872, res::IDB_WELCOME_EXPORT, 1},
    {19873, res::IDB_WELCOME_SLIDESHOW, 2},
    {19874, res::IDB_WELCOME_BROWSER, 3},
};
constexpr int kPictureCell = 128;

// Delete takes only a project chosen from the list: a typed name may be a slip of the keyboard.
constexpr const char* kDeleteByChoosing = "A project is deleted by choosing it from the list.";

QString id(unsigned controlId)
{
    return QString::number(controlId);
}

} // namespace

CWelcomePage::CWelcomePage() : CMyPage(res::IDD_WELCOME, res::IDS_WELCOME_TITLE, res::IDS_WELCOME_SUBTITLE)
{
    auto* nameLabel = new QLabel("Enter your project name:");
    nameLabel->setObjectName(id(res::IDC_PROJECT_NAME_LABEL));
    combo_ = new CHistoryCombo(false);
    combo_->setObjectName(id(res::IDC_PROJECT_NAME));
    combo_->setEditable(true);
    combo_->setCompleter(nullptr); // typed names are taken as typed, never completed
    nameLabel->setBuddy(combo_);
    delete_ = new QPushButton("Delete");
    delete_->setObjectName(id(res::IDC_DELETE_PROJECT));
    copy_ = new QPushButton("Copy");
    copy_->setObjectName(id(res::IDC_COPY_PROJECT));
    auto* choose = new QLabel("Choose to start a new or update an existing project:");
    newProject_ = new QRadioButton("Start a new project");
    newProject_->setObjectName(id(res::IDC_NEW_PROJECT));
    updateProject_ = new QRadioButton("Update an existing project");
    updateProject_->setObjectName(id(res::IDC_UPDATE_PROJECT));
    auto* radios = new QButtonGroup(this);
    radios->addButton(newProject_, kStartNewProject);
    radios->addButton(updateProject_, kUpdateExistingProject);

    const QPixmap strip = ProjectTypeStrip(kPictureCell);
    for (int i = 0; i < 4; ++i) {
        pictures_[i] = new QLabel;
        pictures_[i]->setObjectName(id(kTypePictures[i].bitmapId));
        pictures_[i]->setPixmap(CellOf(strip, kTypePictures[i].stripIndex, kPictureCell));
        pictures_[i]->setAlignment(Qt::AlignCenter);
        pictures_[i]->hide();
    }

    // The combo stretches with the page; Delete and Copy stay at the top right.
    auto* grid = new QGridLayout(this);
    grid->addWidget(nameLabel, 0, 0, 1, 3);
    grid->addWidget(combo_, 1, 0);
    grid->addWidget(delete_, 1, 1);
    grid->addWidget(copy_, 1, 2);
    grid->addItem(new QSpacerItem(0, 12), 2, 0);
    grid->addWidget(choose, 3, 0, 1, 3);
    grid->addWidget(newProject_, 4, 0, 1, 3);
    grid->addWidget(updateProject_, 5, 0, 1, 3);
    for (QLabel* picture : pictures_)
        grid->addWidget(picture, 6, 0, 1, 3);
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(0, 1);

    // Typing makes the box's text a name of its own; choosing an entry makes it that entry again.
    connect(combo_->lineEdit(), &QLineEdit::textEdited, this, [this] { typedSinceChoice_ = true; });
    const auto chosen = [this] {
        if (!endingEdit_)
            typedSinceChoice_ = false;
    };
    connect(combo_, &QComboBox::currentIndexChanged, this, chosen);
    connect(combo_, &QComboBox::activated, this, chosen);
    // The box's line edit takes its focus through the combo, which hands it the focus and key
    // events directly: they are watched on the combo.
    combo_->installEventFilter(this);
    connect(copy_, &QPushButton::clicked, this, &CWelcomePage::OnCopyProject);
    connect(delete_, &QPushButton::clicked, this, &CWelcomePage::OnDeleteProject);
}

void CWelcomePage::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        mode = updateProject_->isChecked() ? kUpdateExistingProject : kStartNewProject;
        name = combo_->currentText();
    } else {
        (mode == kUpdateExistingProject ? updateProject_ : newProject_)->setChecked(true);
        combo_->setEditText(name);
    }
}

bool CWelcomePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != combo_)
        return CMyPage::eventFilter(watched, event);
    const bool ends = event->type() == QEvent::FocusOut
        || (event->type() == QEvent::KeyPress
            && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return
                || static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter));
    if (!ends)
        return CMyPage::eventFilter(watched, event);
    // The combo matches the typed text while this event is handled; the flag is dropped once
    // the event loop comes round again.
    endingEdit_ = true;
    QTimer::singleShot(0, this, [this] { endingEdit_ = false; });
    return CMyPage::eventFilter(watched, event);
}

int CWelcomePage::chosenEntry() const
{
    const int entry = combo_->currentIndex();
    if (entry < 0 || typedSinceChoice_ || combo_->currentText() != combo_->itemText(entry))
        return -1;
    return entry;
}

void CWelcomePage::OnInitDialog()
{
    combo_->LoadHistory("Settings", "Project", true);
    name = QString::fromStdString(platform::GetProfileString("Settings", "Project"));
    if (combo_->count() > 0)
        combo_->setCurrentIndex(0);
    if (name.isEmpty())
        name = QString::fromStdString(ProposeProjectName());
    else
        mode = kUpdateExistingProject;
    DoDataExchange(false);
}

void CWelcomePage::ShowProjectTypePicture()
{
    for (int i = 0; i < 4; ++i)
        pictures_[i]->setVisible(kTypePictures[i].type == projectType);
}

void CWelcomePage::OnSetActive()
{
    ShowProjectTypePicture();
}

bool CWelcomePage::OnWizardNext()
{
    DoDataExchange(true);
    if (const QString taken = QString::fromStdString(ProjectNameFromText(name.toStdString())); taken != name) {
        name = taken;
        combo_->setEditText(name);
    }
    CMySheet* owner = sheet();
    if (!StartProject(name.toStdString(), mode, owner ? owner->projectType() : 0))
        return false;
    if (owner) {
        // A project opens as the type it was made for: the side bar and the final step follow.
        if (const ProjectSettings* record = CurrentProject())
            owner->TakeProjectType(record->projectType);
        owner->ProjectOpened();
        if (owner->outputRequirementsPage())
            owner->outputRequirementsPage()->LoadFromProject();
    }
    // The project exists now: coming back to this page (another project after an export, or
    // Back) offers to reopen it, never to start it anew over itself.
    mode = kUpdateExistingProject;
    DoDataExchange(false);
    combo_->SaveHistory(true);
    return true;
}

void CWelcomePage::OnCopyProject()
{
    DoDataExchange(true);
    const std::string newName = CopyProject(name.toStdString());
    if (newName.empty())
        return;
    name = QString::fromStdString(newName);
    combo_->AddToHistory(name);
    mode = kUpdateExistingProject;
    DoDataExchange(false);
}

void CWelcomePage::OnDeleteProject()
{
    DoDataExchange(true);
    // Only a project chosen from the list is deleted: a typed name, even one the list holds,
    // may be a slip of the keyboard.
    const int entry = name.isEmpty() ? -1 : chosenEntry();
    if (entry < 0 && !name.isEmpty())
        platform::MessageBox(kDeleteByChoosing, {}, platform::MB_OK | platform::MB_ICONINFORMATION);
    if (entry < 0 || !DeleteProject(name.toStdString()))
        return;
    // The project used last is offered at the next start for as long as it exists.
    const std::string lastUsed = platform::GetProfileString("Settings", "Project");
    const bool lastUsedDeleted = lastUsed == name.toStdString();
    combo_->removeItem(entry);
    // The box is emptied before the history is saved: the entry Qt makes current in place of the
    // deleted one was not chosen, and saved first it would be offered as the last project. An
    // empty box also keeps a second click of Delete from taking that project as well.
    name.clear();
    combo_->setCurrentIndex(-1);
    combo_->setEditText(name);
    combo_->SaveHistory(true);
    if (!lastUsedDeleted)
        platform::WriteProfileString("Settings", "Project", lastUsed);
}

} // namespace app
