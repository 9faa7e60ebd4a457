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

private:
    CMainFrame* frame_;
};

} // namespace app
