// The one view of the main frame: an empty form that hosts the wizard sheet.
#pragma once

#include <QWidget>

namespace app {

class CMainFrame;

class CTessalineView : public QWidget {
    Q_OBJECT
public:
    explicit CTessalineView(CMainFrame* frame);
    // After the frame has been made: asks the frame, one message later, for the wizard.
    void OnInitialUpdate();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Gives the wizard the view's size, unless the view is too narrow for it.
    void fitWizard(int width, int height);

    CMainFrame* frame_;
};

} // namespace app
