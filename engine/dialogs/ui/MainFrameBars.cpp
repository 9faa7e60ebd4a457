// The colour panel and the swatch panel as members of the editor frame: built with the frame
// (their constructors read "qpaint" and "swatch" and make no window), set up when the frame
// first shows them, and answering their command ids in the frame's chain.
#include "engine/dialogs/ui/CChannelBar.h"
#include "engine/dialogs/ui/CColorBar.h"
#include "engine/dialogs/ui/CInfoBar.h"
#include "engine/dialogs/ui/CSwatchBar.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/FrameColorBars.h"

#include <QGuiApplication>

namespace engine {

namespace {

bool isColorBarCommand(unsigned id)
{
    switch (id) {
    case IDC_COLOR_BAR_FOREGROUND:
    case IDC_COLOR_BAR_BACKGROUND:
    case IDC_COLOR_BAR_SWAP:
    case IDC_COLOR_BAR_BLACK:
    case IDC_COLOR_BAR_WHITE:
        return true;
    default:
        return id >= IDC_COLOR_BAR_QUICK_FIRST && id <= IDC_COLOR_BAR_QUICK_LAST;
    }
}

bool isSwatchBarCommand(unsigned id)
{
    switch (id) {
    case ID_SWATCH_MORE:
    case ID_SWATCH_DELETE:
    case ID_SWATCH_ADD:
    case ID_SWATCH_WEB:
    case ID_SWATCH_LOAD:
    case ID_SWATCH_SAVE:
    case ID_SWATCH_SORT_FLAGS:
    case ID_SWATCH_SORT_HUE:
    case ID_SWATCH_SORT_LUMINANCE:
        return true;
    default:
        return false;
    }
}

class MainFrameBars : public CFrameColorBars {
public:
    explicit MainFrameBars(CMainFrame& frame)
        : frame_(frame)
    {
        // The information bar shows a right-clicked swatch once its window exists.
        QObject::connect(&swatchBar_, &CSwatchBar::showColorInfo, &frame, [&frame](platform::COLORREF colour, int index) {
            if (CInfoBar* info = FindInfoBar(frame))
                info->OnShowColorInfo(colour, index);
        });
        QObject::connect(&colorBar_, &CColorBar::barClosed, &frame, [&frame] { frame.RecalcLayout(); });
        QObject::connect(&swatchBar_, &CSwatchBar::barClosed, &frame, [&frame] {
            frame.swatchesVisible = 0;
            frame.RecalcLayout();
        });
        QObject::connect(&colorBar_, &CColorBar::barHidden, &frame, [&frame] {
            if (PanelSideTabMode)
                frame.ShowPanelTab(kPanelPaint);
        });
        QObject::connect(&swatchBar_, &CSwatchBar::barHidden, &frame, [&frame] {
            if (PanelSideTabMode)
                frame.ShowPanelTab(kPanelSwatches);
        });
    }

    // The channels window goes with the frame; nothing when it was never made.
    ~MainFrameBars() override { DestroyChannelBar(); }

    QDockWidget* BarWindow(int kind) override
    {
        if (kind == kPanelInfo)
            return EnsureInfoBar(frame_);
        if (kind == kPanelChannelWindow)
            return EnsureChannelBar(frame_);
        if (kind == kPanelPaint)
            return setUp(colorBar_, colorReady_);
        if (kind == kPanelSwatches)
            return setUp(swatchBar_, swatchReady_);
        return nullptr;
    }

    void ColorChanged(platform::COLORREF colour, bool foreground) override
    {
        colorBar_.SetColor(colour, true, foreground, true);
    }

    bool OnUpdateCommand(unsigned id, CCmdUI& ui) override
    {
        if (isColorBarCommand(id)) {
            ui.Enable();
            return true;
        }
        if (!isSwatchBarCommand(id))
            return false;
        // The swatches are read when the panel is first shown; before that there is nothing
        // to act on.
        ui.Enable(swatchReady_ && swatchBar_.IsCommandEnabled(id));
        return true;
    }

    void OnCommand(unsigned id) override
    {
        if (isColorBarCommand(id))
            colorBar_.OnCommand(id, QGuiApplication::keyboardModifiers());
        else if (id == ID_SWATCH_MORE)
            swatchBar_.OnMoreMenu();
        else
            swatchBar_.OnCommand(id);
    }

private:
    template <class Bar>
    QDockWidget* setUp(Bar& bar, bool& ready)
    {
        if (!ready) {
            bar.OnInitDialogBar();
            ready = true;
        }
        return &bar;
    }

    CMainFrame& frame_;
    CColorBar colorBar_;
    CSwatchBar swatchBar_;
    bool colorReady_ = false;
    bool swatchReady_ = false;
};

std::unique_ptr<CFrameColorBars> MakeMainFrameBars(CMainFrame& frame)
{
    return std::make_unique<MainFrameBars>(frame);
}

[[maybe_unused]] const bool kInstalled = (SetFrameColorBarsMaker(MakeMainFrameBars), true);

} // namespace

} // namespace engine
