// The file browser's two docking bars in the editor frame: the folder tree's bar, and the file
// list's bar that holds the list and the thumbnail view on top of each other, shows the tree's
// folder in the one its list type chooses, and keeps the list type across starts.
#pragma once

#include "engine/browser/ui/CBaseListView.h"
#include "engine/browser/ui/CFileListView.h"
#include "engine/document/DocumentCommands.h"

#include <QDockWidget>
#include <QPointer>

#include <memory>
#include <string>

class QStackedWidget;

namespace engine {

class CFolderTreeView;
class CMainFrame;
class CThumbnailView;
class FolderWatch;
struct FolderNode;

// The browser's status texts on the editor frame's status bar (nothing before it exists).
class FrameStatusPanes : public BrowserStatusBar {
public:
    void SetPaneText(int pane, const std::string& text) override;
};

class CPeltoListView : public QDockWidget, public ListTypeHost, public FileListHost {
    Q_OBJECT
public:
    // Reads the list types ("Default" "list type" and "file list type") and makes no window.
    explicit CPeltoListView(QWidget* parent = nullptr);
    // Writes the list types back (bar 1 only).
    ~CPeltoListView() override;

    // Makes the file list and the thumbnail view, and has the tree hand its folders here.
    void Create(CFolderTreeView* tree);
    bool Created() const { return fileList_ != nullptr; }

    // Shows the tree's folder in the list or the thumbnail view, as the list type says.
    void ShowFolder(FolderNode* node);
    // Reads the shown folder again in whichever view shows it.
    void RefreshList();
    // Focuses the shown view.
    void ActivateView();

    CFileListView* fileList() const { return fileList_; }
    CThumbnailView* thumbnailView() const { return thumbnails_; }
    bool ThumbnailsShown() const { return thumbnailsShown_; }
    unsigned BarId() const { return barId_; }

    // ListTypeHost
    int ListType() const override { return listType_; }
    void SetListType(int type) override { listType_ = std::int16_t(type); }
    int FileListType() const override { return fileListType_; }
    void SetFileListType(int type) override { fileListType_ = std::int16_t(type); }
    // The list has stored the new type: the tree's current folder is shown again.
    void SwitchListType(int type) override;

    // FileListHost of the thumbnail view: opening and going into folders as the list does.
    void OpenRequest(const std::string& path, const std::string& displayName) override;
    void OpenImageFile(const std::string& path) override;
    void NavigateToFolder(const std::string& path) override;
    bool TreeBusy() const override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    FrameStatusPanes statusPanes_;
    QStackedWidget* stack_ = nullptr;
    CFileListView* fileList_ = nullptr;
    CThumbnailView* thumbnails_ = nullptr;
    FolderWatch* thumbnailWatch_ = nullptr;
    QPointer<CFolderTreeView> tree_;
    std::string folderText_;
    std::int16_t listType_ = kThumbnails;
    std::int16_t fileListType_ = kThumbnails;
    unsigned barId_ = 1;
    bool thumbnailsShown_ = false;
};

class CPeltoTreeView : public QDockWidget {
    Q_OBJECT
public:
    explicit CPeltoTreeView(QWidget* parent = nullptr);

    // Makes the folder tree (the list bar links itself to it as it is made).
    void Create();
    CFolderTreeView* tree() const { return tree_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The tree's menu for the folder at a point of the bar (the current folder off the items).
    void ShowTreeMenu(const QPoint& local, const QPoint& screen);
    CFolderTreeView* tree_ = nullptr;
};

// The two bars as a member of the editor frame: made with it (the list bar reading its keys),
// their windows made and docked the first time the browser is shown, and the frame's browser
// commands answered here.
class CBrowserBars : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    CBrowserBars();
    ~CBrowserBars() override;

    CPeltoListView& listBar() { return *listBar_; }
    // Makes both bars' windows and docks them, hidden, in the frame.
    bool EnsureWindows(CMainFrame& frame);

    bool OnUpdateCommand(unsigned id, CCmdUI& ui) override;
    void OnCommand(unsigned id) override;

private:
    // The tree is filled the first time the browser is about to be shown.
    void FillTreeOnce(CMainFrame& frame);
    std::unique_ptr<CPeltoTreeView> treeBar_;
    std::unique_ptr<CPeltoListView> listBar_;
    bool treeFilled_ = false;
    bool sized_ = false;
};

} // namespace engine
