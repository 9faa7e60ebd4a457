// The modal property sheet and its pages.
#include "engine/ui/PropertySheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace engine {

// Runs a modal dialog of tabbed pages that are set up lazily: a page's first show event marks it
// visited and calls OnInitDialog, and OK then deals with visited pages alone.
CPropertyPage::CPropertyPage(const QString& caption, unsigned templateId, QWidget* parent)
    : QWidget(parent)
    , caption_(caption)
    , templateId_(templateId)
{
    setObjectName(QString::number(templateId));
}

void CPropertyPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Coming back to a tab shows the page again; without the flag OnInitDialog would run a second
    // time.
    if (!visited_) {
        visited_ = true;
        OnInitDialog();
    }
}

CPropertySheet::CPropertySheet(const QString& caption, QWidget* owner)
    : QDialog(owner)
    , tabs_(new QTabWidget(this))
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CPropertySheet::AddPage(CPropertyPage* page) { tabs_->addTab(page, page->caption()); }

int CPropertySheet::DoModal() { return exec() == QDialog::Accepted ? 1 : 2; }

void CPropertySheet::accept()
{
    // All checks run before any page keeps its values, so a failure on the third page leaves the
    // first two unkept as well.
    for (int i = 0; i < tabs_->count(); ++i) {
        // The unchecked cast requires each tab to be a CPropertyPage, so nothing else may be added
        // through tabs().
        auto* page = static_cast<CPropertyPage*>(tabs_->widget(i));
        if (page->visited() && !page->OnKillActive()) {
            tabs_->setCurrentIndex(i);
            return;
        }
    }
    for (int i = 0; i < tabs_->count(); ++i)
        if (auto* page = static_cast<CPropertyPage*>(tabs_->widget(i)); page->visited())
            page->OnOK();
    QDialog::accept();
}

} // namespace engine
