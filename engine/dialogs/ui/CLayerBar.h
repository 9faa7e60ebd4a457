// The editor's layer window: one row for each layer of the active document, top layer first,
// with its eye, its link, its picture and its mask's picture; the active layer's mode, opacity
// and locks; and buttons for the document's layer commands. A dock of the editor frame, made
// the first time it is shown.
#pragma once

#include "engine/dialogs/ui/ListBitmaps.h"
#include "engine/ui/DialogBars.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QMenu;
class QPushButton;

namespace platform {
class wcSliderButton;
} // namespace platform

namespace engine {

class CChannel;
class CImageDoc;
class CImageListBox;
class CMainFrame;
class CSprite;

// One row of the list.
struct LayerListItem {
    QImage layerPreview; // ThumbBoxSize square, made on first use
    QImage maskPreview;
    QImage row; // ListRowWidth x ThumbBoxSize
    CImageDoc* document = nullptr;
    CSprite* layer = nullptr;
    int previewWidth = -1;
    int previewHeight = -1;
    bool maskIsTarget = false;
    bool hasMask = false;
    bool applyMask = false;
    bool editMask = false;
    bool showMask = false;
    bool mark = false;
    bool selectable = true;
    QString name; // at most 99 characters
    int image = -1;
    bool visible = false;
    bool linked = false;
};

class CLayerBar : public CInitDialogBar {
    Q_OBJECT
public:
    explicit CLayerBar(CMainFrame* frame);
    ~CLayerBar() override;
    bool OnInitDialogBar() override;

    // The idle step with the document of the active editing view (null for none).
    void OnIdleUpdate(CImageDoc* active);
    // WM_REFRESHLIST and WM_RESETTOOLOPTIONS: the next idle step rebuilds or synchronises.
    void OnRefreshList() { rebuild_ = true; }
    void OnResetToolOptions() { refresh_ = true; }
    // WM_DOCUMENTCLOSING.
    void OnDocumentClosing(CImageDoc* document);
    // WM_LISTITEMCLICKED: the row and the x the click hit.
    void OnListItemClicked(int row, int x);
    // WM_LISTITEMDBLCLK: the document's Rename command.
    void OnListItemDblClk();
    // WM_LISTITEMRBUTTONUP: the layer menu at the screen point.
    void OnListItemRButtonUp(QPoint screen);

    // The refresh of one row from its layer.
    void UpdateItem(LayerListItem& item);
    LayerListItem* FindItem(const CSprite* layer) const;

    CImageDoc* ShownDocument() const { return document_; }
    CImageListBox* List() const { return list_; }
    int RowCount() const { return static_cast<int>(items_.size()); }
    const LayerListItem* Item(int row) const;
    // The row the window shows selected; -1 for none.
    int SelectedRow() const;
    double PreviewScale() const { return scale_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetLayerListDocument(CImageDoc* document);
    void ComputeLayerPreviewScale();
    void SyncLayerList();
    void EmptyList();
    LayerListItem& CreateLayerListItem(CSprite* layer, int row);
    void RemoveRow(int row);
    int RowOf(const LayerListItem* item) const;
    void SelectRow(LayerListItem* item);
    void SelectActiveLayerRow();
    void ShowLayerOptions(const LayerListItem& item);
    void UpdateLayerButtons();

    void DrawVisibilityBox(LayerListItem& item);
    void DrawLinkBox(LayerListItem& item);
    void DrawLayerBoxFrame(LayerListItem& item, int kind);
    void DrawBoxFrames(LayerListItem& item);
    void BuildLayerPreview(LayerListItem& item, int kind);
    void InvalidateRow(const LayerListItem& item);
    void BoxClick(LayerListItem& item, int x, bool control, bool alt);

    void OnModeChanged();
    void OnOpacityChanged();
    void OnLockTransparency();
    void OnLock();
    void OnButton(unsigned command);
    // Sends the command to the shown document's editing view once the mouse action is over.
    void PostViewCommand(unsigned command);
    void UpdateLayerMenu();
    void InvalidateLayerArea(CSprite* layer);
    void MarkKeptChange();

    CMainFrame* frame_;
    CImageListBox* list_ = nullptr;
    QGroupBox* group_ = nullptr;
    QComboBox* mode_ = nullptr;
    platform::wcSliderButton* opacity_ = nullptr;
    QCheckBox* lockTransparency_ = nullptr;
    QCheckBox* lock_ = nullptr;
    QPushButton* buttons_[6] {};
    QMenu* menu_ = nullptr;
    CImageList images_;
    std::vector<std::unique_ptr<LayerListItem>> items_;
    LayerListItem* selected_ = nullptr;
    CImageDoc* document_ = nullptr;
    int canvasWidth_ = 0;
    int canvasHeight_ = 0;
    double scale_ = 1.0;
    int boxWidth_ = 1;
    int boxHeight_ = 1;
    CSprite* activeLayer_ = nullptr;
    CChannel* activeChannel_ = nullptr;
    CSprite* floatingLayer_ = nullptr;
    bool rebuild_ = false;
    bool refresh_ = false;
    bool showing_ = false; // the options are being put into the controls
    int listener_ = 0;

    // The control values.
    int lockTransparencyValue_ = 0;
    int lockValue_ = 0;
    int modeIndex_ = 0;
    int opacityValue_ = 100;
};

// The layer window once the frame has made it, else null.
CLayerBar* GetLayerBar();
// The row item that shows the layer; null without a layer window or such a row.
LayerListItem* FindLayerListItem(const CSprite* layer);
// Refreshes the row from its layer; a null item is ignored.
void UpdateLayerListItem(LayerListItem* item);
// Frees the window and its rows, and the eye and chain pictures; nothing when none was made.
void DestroyLayerBar();

} // namespace engine
