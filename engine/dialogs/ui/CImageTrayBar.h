// The image tray: every open document as a 48 x 48 thumbnail with its name, in a strip, with
// buttons to activate, reorder, select all, close, save and print the selected ones.
#pragma once

#include "engine/ui/DialogBars.h"

#include <QImage>

#include <list>
#include <memory>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace engine {

class CImageDoc;

constexpr int TrayThumbSize = 48;

struct TrayItem {
    int imageIndex = -1;
    CImageDoc* document = nullptr;
    int upToDate = 0;
    int thumbHeight = 0;
    int thumbWidth = 0;
    double scale = 0.0;
    int present = 0;
    int canvasHeight = 0;
    int canvasWidth = 0;
};

class CImageTrayBar : public CInitDialogBar {
    Q_OBJECT
public:
    explicit CImageTrayBar(QWidget* parent = nullptr);
    ~CImageTrayBar() override;

    bool OnInitDialogBar() override;

    // The item's thumbnail: the document's visible layers fitted into the box on black; a null
    // picture when they cannot be rendered.
    QImage MakeTrayThumbnail(TrayItem& item);
    int AddTrayItem(CImageDoc* document, int row);
    void RemoveTrayDocument(CImageDoc* document);
    void Clear();
    void Rebuild();
    void Synchronise();
    // The idle update with the active editing view's document (null for none).
    void OnIdleUpdate(CImageDoc* active);
    void UpdateButtons();

    // Messages: reload (1135), a document opened a file (1144), a document changed (1163).
    void OnRefreshList() { rebuildPending = 1; }
    void OnDocumentOpened() { synchronisePending = 1; }
    void OnDocumentChanged(CImageDoc* document);

    void OnSelect();
    void OnUp();
    void OnDown();
    void OnAll();
    void OnCloseDocuments();
    void OnSave();
    void OnPrint();
    // Photo Print for the selected pictures, in row order; a message when none is selected.
    void PrintSelected();

    QListWidget* list() const { return list_; }
    const std::list<std::unique_ptr<TrayItem>>& items() const { return items_; }
    TrayItem* ItemOfRow(int row) const;
    int rebuildPending = 0;
    int synchronisePending = 0;
    CImageDoc* activeDocument = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The selected rows' documents in row order; empty, with the message shown, when none.
    std::vector<CImageDoc*> SelectedDocuments(bool tell);
    void MoveRow(int from, int to);
    QString Caption(const CImageDoc& document) const;

    QListWidget* list_;
    QPushButton* buttons_[7] {};
    std::list<std::unique_ptr<TrayItem>> items_;
    int listener_ = 0;
};

// The tray window, null while none exists (nothing in the engine makes one).
CImageTrayBar* ImageTray();
void SetImageTray(CImageTrayBar* tray);
// Frees the tray and its items when there is one.
void DestroyImageTray();

} // namespace engine
