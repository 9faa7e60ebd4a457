// The Browse Folder dialog.
#include "engine/browser/ui/CBrowseFolderDlg.h"

#include "engine/core/Utilities.h"
#include "engine/ui/FolderPicker.h"
#include "platform/msgbox.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace engine {

namespace {

// Lets the user choose a folder by clicking a tree or typing a path, and hands the choice back as
// a string. The edit line holds the answer: picking a node writes its path there, typing moves the
// tree's selection to the matching node, and accept reads only the text. The selecting_ flag and
// the line's focus keep these two directions from overwriting each other. The caption, button
// text, start folder and create mode have to be set before DoModal, which applies them before it
// shows the dialog.
constexpr unsigned kVirtualFolderText = 62849;
constexpr unsigned kFolderNotCreated = 62851;
constexpr unsigned kExistsAsFile = 65191;
constexpr unsigned kDoesNotExist = 65193;

} // namespace

CBrowseFolderDlg::CBrowseFolderDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Browse Folder"));
    auto* layout = new QVBoxLayout(this);
    tree_ = new QTreeView(this);
    tree_->setObjectName("1000");
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setDragDropMode(QAbstractItemView::NoDragDrop);
    tree_->setModel(&model_);
    layout->addWidget(tree_, 1);
    auto* below = new QLabel(this); // only marks where the tree ends
    below->setObjectName("1012");
    layout->addWidget(below);
    auto* label = new QLabel(QStringLiteral("Selected folder:"), this);
    layout->addWidget(label);
    auto* row = new QHBoxLayout;
    edit_ = new QLineEdit(this);
    edit_->setObjectName("1025");
    label->setBuddy(edit_);
    row->addWidget(edit_, 1);
    create_ = new QToolButton(this);
    create_->setObjectName("1002");
    create_->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    create_->setToolTip(QStringLiteral("Create folder"));
    create_->setAutoRaise(true);
    row->addWidget(create_);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CBrowseFolderDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CBrowseFolderDlg::reject);
    // Connected after setModel, because setting a model gives the view a new selection model and a
    // connection to the earlier one would go silent.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { OnSelChanged(); });
    connect(tree_, &QTreeView::clicked, tree_, [this] { tree_->setFocus(); });
    // textEdited fires for the user's edits but not for setText, so a path written by OnSelChanged
    // doesn't come back through OnEditUpdate.
    connect(edit_, &QLineEdit::textEdited, this, [this] { OnEditUpdate(); });
    connect(create_, &QToolButton::clicked, this, &CBrowseFolderDlg::OnCreateFolder);
    resize(360, 420);
}

FolderNode* CBrowseFolderDlg::SelectedNode() const { return model_.Node(tree_->currentIndex()); }

void CBrowseFolderDlg::selectNode(FolderNode* node)
{
    if (!node)
        return;
    const QModelIndex index = model_.IndexOf(node);
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index);
}

void CBrowseFolderDlg::OnInitDialog()
{
    create_->setEnabled(false);
    create_->setVisible(showCreateButton);
    if (!caption.empty())
        setWindowTitle(QString::fromStdString(caption));
    if (!okText.empty())
        ok_->setText(QString::fromStdString(okText));
    model_.Reset();
    model_.FillChildren(model_.Root());
    tree_->expand(model_.IndexOf(model_.Root()));
    if (!startFolder.empty()) {
        std::vector<FolderNode*> searched;
        FolderNode* found = model_.WalkToPath(startFolder, &searched);
        // The nodes passed on the way to the start folder are opened before the found one is
        // selected. If the walk finds nothing, selectNode ignores the null and the selection stays
        // as it is.
        for (FolderNode* opened : searched)
            tree_->expand(model_.IndexOf(opened));
        selectNode(found);
    } else {
        for (auto& child : model_.Root()->children)
            if (child->flags & kTreeMyComputer)
                selectNode(child.get());
    }
    // Called directly so that the line and the OK button match the starting node even if no change
    // signal came.
    OnSelChanged();
}

int CBrowseFolderDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CBrowseFolderDlg::OnSelChanged()
{
    FolderNode* node = SelectedNode();
    if (!node)
        return;
    // Changing the current node runs this at once, in the middle of OnEditUpdate. Without the
    // test, the node's own path would replace what the user is typing, and the cursor would jump.
    const bool typing = selecting_ || edit_->hasFocus();
    if (!node->path.empty()) {
        if (!typing)
            edit_->setText(QString::fromStdString(node->path));
        ok_->setEnabled(true);
    } else {
        // A node without a path is no folder on disk, so the line shows a text instead and OK is
        // disabled.
        if (!typing)
            edit_->setText(QString::fromStdString(LoadResCString(kVirtualFolderText)));
        ok_->setEnabled(false);
    }
}

void CBrowseFolderDlg::OnEditUpdate()
{
    const std::string typed = edit_->text().toStdString();
    std::vector<FolderNode*> searched;
    FolderNode* found = model_.WalkToPath(typed, &searched);
    // Type 0 means that nothing exists there, 1 a file and 2 a folder. With "/home" present and
    // "/home/new" not, typing the latter enables the button.
    create_->setEnabled(IsValidFolderPath(typed) && GetPathType(typed) == 0);
    if (found && found != SelectedNode()) {
        selecting_ = true;
        for (FolderNode* opened : searched)
            tree_->expand(model_.IndexOf(opened));
        selectNode(found);
        selecting_ = false;
    }
    // Whatever is typed may be accepted or refused on OK; a half-typed path keeps OK usable.
    ok_->setEnabled(!typed.empty());
}

// Success is judged by what is at the path afterwards, not by what CreateFolderPath reports.
void CBrowseFolderDlg::OnCreateFolder()
{
    const std::string path = edit_->text().toStdString();
    CreateFolderPath(path);
    switch (GetPathType(path)) {
    case 2:
        // The selected node's children are read again before the walk, so that a folder just made
        // beneath it can be found.
        if (FolderNode* node = SelectedNode())
            model_.RefreshChildren(node);
        selecting_ = true;
        selectNode(model_.WalkToPath(path));
        selecting_ = false;
        create_->setEnabled(false);
        break;
    case 1:
        platform::MessageBox(LoadResCStringWith(kExistsAsFile, path));
        break;
    default:
        platform::MessageBox(LoadResCStringWith(kFolderNotCreated, path));
        break;
    }
}

// A refusal returns early and leaves the dialog open with the text intact. In create mode only an
// existing file is refused, so a path of type 0 passes and the caller may receive a folder that
// doesn't exist yet. Otherwise the path must be an existing folder.
void CBrowseFolderDlg::accept()
{
    const std::string typed = edit_->text().toStdString();
    // The file system's root is accepted as it stands, as a drive root would be.
    if (typed != "/") {
        const int type = GetPathType(typed);
        if (showCreateButton && type == 1) {
            platform::MessageBox(LoadResCStringWith(kExistsAsFile, typed));
            return;
        }
        if (!showCreateButton && type != 2) {
            platform::MessageBox(LoadResCStringWith(kDoesNotExist, typed));
            return;
        }
    }
    resultPath = typed;
    QDialog::accept();
}

// Escape and closing the window also end here, so a cancelled dialog keeps no earlier result.
void CBrowseFolderDlg::reject()
{
    resultPath.clear();
    QDialog::reject();
}

// Blocks until the dialog closes; cancelling gives an empty string.
std::string RunBrowseFolderDialog(const std::string& caption, const std::string& okText, const std::string& start,
    bool showCreateButton, QWidget* parent)
{
    CBrowseFolderDlg dialog(parent);
    dialog.caption = caption;
    dialog.okText = okText;
    dialog.startFolder = start;
    dialog.showCreateButton = showCreateButton;
    return dialog.DoModal() == QDialog::Accepted ? dialog.resultPath : std::string();
}

namespace {

// Adapts the dialog to the picker's argument order; the empty button text keeps the standard OK
// label.
std::string pickWithBrowseFolder(QWidget* parent, const std::string& title, const std::string& start, bool showCreate)
{
    return RunBrowseFolderDialog(title, {}, start, showCreate, parent);
}

// The comma expression registers the picker while the program's statics are initialised, so no
// start-up code has to call it. The value itself is never read.
[[maybe_unused]] const bool kInstalled = (SetFolderPicker(pickWithBrowseFolder), true);

} // namespace

} // namespace engine
