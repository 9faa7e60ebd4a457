// The Photo CD size dialog shared by the main program and the engine.
#include "platform/ui/pcddlg.h"

#include "platform/msgbox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace platform {

namespace {

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdSizeList = 1019;
constexpr int kPreselected = 3; // 512 x 768
constexpr int k64Base = 6;

} // namespace

CPCDDlg::CPCDDlg(QWidget* parent, int dialogId, const QString& caption, bool refuse64Base)
    : QDialog(parent)
    , m_combo(new QComboBox(this))
    , m_refuse64Base(refuse64Base)
{
    setObjectName(QString::number(dialogId));
    setWindowTitle(caption);
    m_combo->setObjectName(QString::number(kIdSizeList));
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName(QString::number(kIdOk));
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName(QString::number(kIdCancel));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Please select size:", this), 0, 0);
    layout->addWidget(m_combo, 1, 0);
    layout->addWidget(ok, 0, 1);
    layout->addWidget(cancel, 1, 1);
    connect(ok, &QPushButton::clicked, this, &CPCDDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CPCDDlg::setVisible(bool visible)
{
    if (visible && !m_initialized) {
        m_initialized = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

bool CPCDDlg::OnInitDialog()
{
    static const char* const sizes[kSizeCount] = { " 64 x 96", " 128 x 192", " 256 x 384", " 512 x 768",
        " 1024 x 1536", " 2048 x 3072", " 4096 x 6144" };
    m_combo->clear();
    for (const char* size : sizes)
        m_combo->addItem(size);
    m_selectedIndex = kPreselected;
    DoDataExchange(false);
    return true;
}

void CPCDDlg::DoDataExchange(bool save)
{
    if (save)
        m_selectedIndex = m_combo->currentIndex();
    else
        m_combo->setCurrentIndex(m_selectedIndex);
}

void CPCDDlg::OnOK()
{
    DoDataExchange(true);
    // 64Base is kept in files of their own beside the image pack, which the reader does not read:
    // saying so here beats an open that fails without a word.
    if (m_refuse64Base && m_selectedIndex == k64Base) {
        MessageBox("The 4096 x 6144 size is kept outside the Photo CD file and cannot be read. Please choose "
                   "2048 x 3072 or a smaller size.");
        return;
    }
    accept();
}

int CPCDDlg::DoModal() { return exec() == QDialog::Accepted ? kIdOk : kIdCancel; }

} // namespace platform
