// The hand, zoom and move panels, whose buttons only send commands to the editing view, and two
// small behaviours of the image-choosing dialogs: list images supplied on request, and a dialog
// that stretches its two controls to its width.
#pragma once

#include "engine/dialogs/ui/ToolPanel.h"

#include <QDialog>

class QMenu;

namespace engine {

constexpr unsigned IDD_HAND_OPTIONS = 30289;
constexpr unsigned IDD_ZOOM_OPTIONS = 30290;
constexpr unsigned IDD_MOVE_OPTIONS = 30291;
constexpr unsigned IDC_ZOOM_MORE = 1581;
constexpr unsigned IDR_ZOOM_MENU = 10195;
constexpr unsigned ID_ZOOM_ACTUAL = 42802;
constexpr unsigned ID_ZOOM_LARGE = 43827;
constexpr unsigned ID_ZOOM_FIT = 43679;
constexpr unsigned ID_MOVE_LEFT = 37100;
constexpr unsigned ID_MOVE_RIGHT = 37102;
constexpr unsigned ID_MOVE_UP = 37108;
constexpr unsigned ID_MOVE_DOWN = 37110;
constexpr unsigned IDC_IMAGE_CHOICE_LIST = 22915;

// The hand and zoom panels: the same buttons, and the zoom menu.
class CViewZoomOptions : public CToolPanel {
    Q_OBJECT
public:
    CViewZoomOptions(unsigned dialogId, unsigned tipId, const QString& actualText, QWidget* parent);

    // The zoom menu with its items (item data = command id); the caller owns it.
    QMenu* MakeZoomMenu();
    // How the zoom menu is tracked; tests answer for the person. The chosen command or 0.
    using MenuTracker = std::function<unsigned(QMenu& menu, QPoint screen)>;
    static MenuTracker SetZoomMenuTracker(MenuTracker tracker);

protected:
    void BuildControls() override;
    void OnPanelCommand(unsigned id) override;

private:
    QString actualText_;
};

class CHandOptions : public CViewZoomOptions {
    Q_OBJECT
public:
    explicit CHandOptions(QWidget* parent = nullptr);
};

class CZoomOptions : public CViewZoomOptions {
    Q_OBJECT
public:
    explicit CZoomOptions(QWidget* parent = nullptr);
};

class CMoveOptions : public CToolPanel {
    Q_OBJECT
public:
    explicit CMoveOptions(QWidget* parent = nullptr);

protected:
    void BuildControls() override;
    void OnPanelCommand(unsigned id) override;
};

// A list view's request for an item's picture (LVN_GETDISPINFO): which list, which item, what is
// asked (mask) and the answer.
constexpr unsigned kListItemImage = 0x2; // LVIF_IMAGE
constexpr unsigned kListKeepAnswer = 0x1000; // LVIF_DI_SETITEM
struct ListDisplayRequest {
    unsigned listId = 0;
    int item = 0;
    unsigned mask = 0;
    int image = -1;
};
// The image-choosing dialogs' answer: the picture of item n is image n, kept by the list. False
// for other lists and requests.
bool AnswerListImageRequest(ListDisplayRequest& request);

// A dialog whose two controls keep their left edge, top and height, and take the dialog's width
// less twice their left edge.
class CStretchDialog : public QDialog {
    Q_OBJECT
public:
    explicit CStretchDialog(QWidget* parent = nullptr);
    void SetControls(QWidget* first, QWidget* second);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* controls_[2] = {};
};

} // namespace engine
