// "Browse Folder": a folder picker over the browser's folder tree (folders only, read as they
// are opened), a path field that follows the selection and selects what is typed, an optional
// button that creates the typed folder, and checks on OK.
#pragma once

#include "engine/browser/ui/CFolderTreeView.h"

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeView;

namespace engine {

class CBrowseFolderDlg : public QDialog {
    Q_OBJECT
public:
    explicit CBrowseFolderDlg(QWidget* parent = nullptr);
    // Lays out the controls, sets the title and OK text and selects the start folder (My
    // Computer without one); called by DoModal.
    void OnInitDialog();
    int DoModal();
    void accept() override;
    void reject() override;

    // The tree's selection changed: a folder's path goes into the field (unless it is being typed
    // in) and OK is enabled; My Computer reads "Virtual folder" and disables OK.
    void OnSelChanged();
    // The field was edited: the deepest existing folder of the typed path is selected, and the
    // create button is enabled for a valid folder path that does not exist yet.
    void OnEditUpdate();
    // Creates the typed folder with every missing level and selects it.
    void OnCreateFolder();

    std::string resultPath; // the chosen folder; empty until OK
    std::string caption;
    std::string okText;
    std::string startFolder;
    bool showCreateButton = false;

    QTreeView* Tree() const { return tree_; }
    FolderTreeModel& Folders() { return model_; }
    // The folder node selected in the tree; null when none.
    FolderNode* SelectedNode() const;

private:
    void selectNode(FolderNode* node);

    FolderTreeModel model_;
    QTreeView* tree_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QToolButton* create_ = nullptr;
    QPushButton* ok_ = nullptr;
    bool selecting_ = false;
};

// Shows the dialog modally; the chosen folder, empty when cancelled.
std::string RunBrowseFolderDialog(const std::string& caption, const std::string& okText, const std::string& start,
    bool showCreateButton, QWidget* parent);

} // namespace engine
