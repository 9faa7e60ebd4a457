// Dialog 100 "About Tessaline": the program's icon, version line, notice and home-page link.
#pragma once

#include <QDialog>

class QLabel;

namespace app {

class CStaticLink;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // Makes control 1261 the home page's link and fills in the version line.    // Fills in the version line: version, then build.
    bool OnInitDialog();

    void setVisible(bool visible) override;

private:
    QLabel* m_version;
    CStaticLink* m_link;
    bool m_initialized = false;
};

} // namespace app
