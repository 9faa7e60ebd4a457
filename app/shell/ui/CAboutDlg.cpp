// The about box.
#include "app/shell/ui/CAboutDlg.h"

#include "app/image/resstring.h"
#include "app/res/resource.h"
#include "app/shell/WebPages.h"
#include "app/shell/ui/Artwork.h"
#include "app/shell/ui/StaticControls.h"
#include "platform/msgbox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <initializer_list>

namespace app {

namespace {

// The format with each "%s" in turn replaced by the next text; the texts are never read as formats.
std::string fillPlaceholders(std::string format, std::initializer_list<std::string> texts)
{
    // Where the next search starts. It moves past each inserted text, so a "%s" inside one stays
    // as it is: "%s (%s)" with "1%s" and "7" gives "1%s (7)".
    std::size_t from = 0;
    for (const std::string& text : texts) {
        std::size_t at = format.find("%s", from);
        // Texts left over are dropped; placeholders left over stay in the result.
        if (at == std::string::npos)
            break;
        format.replace(at, 2, text);
        from = at + text.size();
    }
    return format;
}

} // namespace

// The version text set here is only a stand-by, replaced from the resource strings when the dialog
// is first shown.
CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
    , m_version(new QLabel("Tessaline Version 1.0", this))
    , m_link(new CStaticLink(this))
{
    setObjectName(QString::number(res::IDD_ABOUTBOX));
    setWindowTitle("About Tessaline");
    auto* icon = new QLabel(this);
    icon->setPixmap(LoadProgramIcon());
    icon->setAlignment(Qt::AlignTop);
    m_version->setObjectName(QString::number(res::IDC_ABOUT_VERSION));
    auto* notice = new QLabel("Copyright (C) Korvelline. All rights reserved.", this);
    m_link->setObjectName(QString::number(res::IDC_ABOUT_HOME_LINK));
    m_link->setText(QString::fromStdString(HomePageAddress()));
    m_link->setCursor(Qt::PointingHandCursor);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName(QString::number(platform::IDOK));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setHorizontalSpacing(14);
    layout->addWidget(icon, 0, 0, 3, 1);
    layout->addWidget(m_version, 0, 1);
    layout->addWidget(notice, 1, 1);
    layout->addWidget(m_link, 2, 1);
    layout->addWidget(ok, 0, 2, Qt::AlignTop);
    // The dialog keeps to its layout's size, so it follows the version line's length and the user
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CAboutDlg::setVisible(bool visible)
{
    // Showing by any route, modal or not, passes through here, so the fill-in runs once, before
    // the window appears. The flag is set first so that a nested call cannot repeat it.
    if (visible && !m_initialized) {
        m_initialized = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

bool CAboutDlg::OnInitDialog()
{
    // The order matters: the format's first placeholder takes the version, its second the build.
    m_version->setText(QString::fromStdString(fillPlaceholders(
        LoadResString(res::IDS_ABOUT_VERSION_FORMAT), {LoadResString(res::IDS_VERSION), LoadResString(res::IDS_BUILD)})));
    return true;
}

} // namespace app
