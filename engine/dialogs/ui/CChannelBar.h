// The editor's channels window: one row for each colour channel of the active document (red,
// green, blue) and one for each saved channel, each with its eye and its thumbnail; buttons to
// make, order, duplicate and delete saved channels; a menu that loads a saved channel into the
// selection; and the Channel Options dialog that names and colours one. The window is a dock of
// the editor frame, made the first time it is shown.
#pragma once

#include "engine/dialogs/document/ChannelRows.h"
#include "engine/dialogs/ui/EffectDialogKit.h"
#include "engine/dialogs/ui/ListBitmaps.h"
#include "engine/ui/DialogBars.h"
#include "platform/gdi.h"

#include <QImage>
#include <QString>

#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QTimer;

namespace engine {

class CChannel;
class CImageDoc;
class CImageListBoxC;
class CMainFrame;

// Channel Options (dialog 393): a saved channel's name, opacity in percent and colour.
class CChannelOptionsDlg : public effects::CPositionedDialog {
    Q_OBJECT
public:
    explicit CChannelOptionsDlg(QWidget* parent = nullptr);
    // The values into the controls; run when the dialog shows.
    void OnInitDialog();

    QString m_strName = QStringLiteral("New Channel");
    int m_nOpacity = 100; // percent
    platform::COLORREF m_color = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override;

private:
    void PaintSwatch();
    QLineEdit* name_ = nullptr;
    QLineEdit* opacity_ = nullptr;
    QSlider* slider_ = nullptr;
    QPushButton* swatch_ = nullptr;
    QComboBox* source_ = nullptr;
    bool initialised_ = false;
};

// One row of the list.
struct ChannelListItem {
    enum Kind { kRed = 0, kGreen = 1, kBlue = 2, kSaved = 5 };
    QImage thumbnail; // 32 x 32
    QImage row; // ListRowWidth x ThumbBoxSize
    CImageDoc* document = nullptr;
    CChannel* channel = nullptr; // saved rows only
    int previewWidth = -1;
    int previewHeight = -1;
    bool enabled = true;
    bool seen = false;
    int kind = kRed;
    QString text;
    int image = -1;
};

class CChannelBar : public CInitDialogBar {
    Q_OBJECT
public:
    explicit CChannelBar(CMainFrame* frame);
    ~CChannelBar() override;
    bool OnInitDialogBar() override;

    // Follows the active editing view's document; runs while the window shows.
    void OnIdleUpdate();
    // WM_RESETTOOLOPTIONS and WM_REFRESHLIST.
    void OnResetToolOptions() { refresh_ = true; }
    void OnRefreshList() { rebuild_ = true; }
    // WM_DOCUMENTCLOSING: the shown document goes.
    void OnDocumentClosing(CImageDoc* document);
    // The buttons' and the menu's commands.
    void OnCommand(unsigned id);

    CImageDoc* ShownDocument() const { return document_; }
    CImageListBoxC* List() const { return list_; }
    int RowCount() const { return static_cast<int>(items_.size()); }
    const ChannelListItem* Item(int row) const;
    ChannelPreviewBox PreviewBox() const { return box_; }
    // The menu of a saved row (menu 394's first pop-up), open after a right press on one.
    QMenu* ContextMenu() const { return menu_; }
    // A row's channel is shown (its eye is drawn).
    bool RowShown(int row) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Rebuild(CImageDoc* document);
    void Synchronise();
    void EmptyList();
    void AddRow(int at, int kind, CChannel* channel);
    void RemoveRow(int row);
    void DrawVisibilityBox(ChannelListItem& item, bool selected);
    void DrawThumbnail(ChannelListItem& item);
    bool NeedsThumbnail(const ChannelListItem& item) const;
    void SetRowShown(int row, bool shown);
    void UpdateButtons();
    void RefreshRows();
    bool EditOptions(CChannel* channel);
    CChannel* CommandTarget() const;
    void LoadIntoSelection(CChannel* channel, int operation);

    void OnLeftDown(int row, int x);
    void OnLeftUp(int row, int x);
    void OnDoubleClick(int row);
    void OnRightDown(int row, QPoint global);
    void OnRightUp(int row);

    CMainFrame* frame_;
    CImageListBoxC* list_ = nullptr;
    QPushButton* buttons_[5] {};
    QMenu* menu_ = nullptr;
    QTimer* idle_ = nullptr;
    CImageList images_;
    std::vector<std::unique_ptr<ChannelListItem>> items_;
    CImageDoc* document_ = nullptr;
    int builtWidth_ = 0;
    int builtHeight_ = 0;
    ChannelPreviewBox box_;
    CChannel* activeChannel_ = nullptr;
    bool floating_ = false;
    bool refresh_ = false;
    bool rebuild_ = false;
    int chosenRow_ = -1;
    bool pressShown_ = false;
    bool soloed_ = false;
    int listener_ = 0;
};

// The frame's channels window, made (docked, hidden) on the first call; it is also the
// process-wide channels window from then on.
CChannelBar* EnsureChannelBar(CMainFrame& frame);
// The channels window when one has been made, else null.
CChannelBar* GetChannelBar();
// Frees the window and its rows when one was made; nothing otherwise.
void DestroyChannelBar();

} // namespace engine
