// The editor's information bar: the colour under the cursor (red, green, blue, palette index and
// its hexadecimal form), the cursor's image coordinates, and the size of the selection or of a
// rectangle being dragged. A member of the editor frame, its window made the first time it is
// shown.
#pragma once

#include "engine/ui/DialogBars.h"
#include "platform/gdi.h"

class QLabel;
class QTimer;

namespace engine {

class CMainFrame;

class CInfoBar : public CInitDialogBar {
    Q_OBJECT
public:
    explicit CInfoBar(CMainFrame* frame);
    bool OnInitDialogBar() override;

    // WM_SHOWCOLORINFO: a colour and its palette index picked in another window; the cursor
    // fields show "...".
    void OnShowColorInfo(platform::COLORREF colour, int index);
    // WM_SHOWRECTINFO: a rectangle being dragged, in image coordinates; null clears every field.
    void OnShowRectInfo(const platform::RECT* rect);
    // The live read-out of the active view's pixel under the cursor; runs while the bar shows.
    void OnIdleUpdate();
    // The read-out for the cursor at that screen point.
    void ReadOut(QPoint cursor);

    // The text of a value field by its control id.
    QString FieldText(int id) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void SetField(int id, const QString& text);
    void ClearFields();
    void ShowColour(platform::COLORREF colour);
    // The read-out itself; true when it showed a pixel or a dragged rectangle.
    bool LiveReadOut(QPoint cursor);

    CMainFrame* frame_;
    QLabel* fields_[9] {};
    QTimer* idle_ = nullptr;
    // A colour message is shown and no picture has been read since.
    bool reported_ = false;
};

// The frame's information bar, made (docked, hidden) on the first call.
CInfoBar* EnsureInfoBar(CMainFrame& frame);
// The bar when it has been made, else null.
CInfoBar* FindInfoBar(CMainFrame& frame);

} // namespace engine
