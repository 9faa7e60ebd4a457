// The bases of the editor's option windows.
#include "engine/ui/DialogBars.h"

#include "engine/core/Utilities.h"
#include "platform/profile.h"

#include <QDockWidget>
#include <QPointer>
#include <QResizeEvent>
#include <QStackedWidget>

#include <cstdio>

namespace engine {

// Keeps a dock bar's docked and floating sizes, and swaps tool panels in and out of one such bar.
// Sizes start from the contents' hint, change through CalcDynamicLayout as the floating bar is
// resized, and go to and from the profile. The options bar holds its panels in a stack and a list
// of entries; ShowPanel moves between them, calling each panel's hooks and then reporting the
// change. A global pointer lets other code show or hide that bar.
CResizableDlgBar::CResizableDlgBar(unsigned id, QWidget* parent)
    : QDockWidget(parent)
    , id_(id)
{
    setObjectName(QString::number(id));
    // Floated out, the bar takes the size it keeps for floating.
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (floating && sizesSet_)
            resize(m_floatingCx, m_floatingCy);
    });
}

void CResizableDlgBar::SetContent(QWidget* content)
{
    setWidget(content);
    // Clearing the flag makes StartSizes measure the new contents. It also overwrites sizes
    // already loaded, so LoadState belongs after this call.
    sizesSet_ = false;
    StartSizes();
}

void CResizableDlgBar::StartSizes()
{
    // Sizes must hold something before the first layout: what the contents ask for.
    if (sizesSet_)
        return;
    sizesSet_ = true;
    // The base class's hint is named outright: with the flag now set, the override would return
    // the stored sizes that are still to be filled.
    const QSize start = QDockWidget::sizeHint();
    m_dockedCx = m_floatingCx = start.width();
    m_dockedCy = m_floatingCy = start.height();
}

// Docked and LM_MRUWIDTH requests only read the stored sizes; the rest store `length` as the new
// floating height (LM_LENGTHY) or width. With 180 x 300 stored, length 240 and LM_LENGTHY give 180
// x 240.
QSize CResizableDlgBar::CalcDynamicLayout(int length, unsigned mode)
{
    StartSizes();
    if (mode & (LM_HORZDOCK | LM_VERTDOCK)) {
        // A stretched bar is unbounded along its dock side and keeps its docked size across it.
        if (mode & LM_STRETCH)
            return mode & LM_HORZ ? QSize(kBarUnbounded, m_dockedCy) : QSize(m_dockedCx, kBarUnbounded);
        return QSize(m_dockedCx, m_dockedCy);
    }
    if (mode & LM_MRUWIDTH)
        return QSize(m_floatingCx, m_floatingCy);
    if (mode & LM_LENGTHY) {
        m_floatingCy = length;
        if (m_bResizeDockedToo)
            m_dockedCy = length;
        return QSize(m_floatingCx, length);
    }
    m_floatingCx = length;
    if (m_bResizeDockedToo)
        m_dockedCx = length;
    return QSize(length, m_floatingCy);
}

std::string CResizableDlgBar::ProfileSection(const std::string& name) const
{
    char section[300];
    // Name "Bar" with id 900 gives "Bar-900"; a longer result is cut to 299 characters.
    std::snprintf(section, sizeof section, "%s-%d", name.c_str(), static_cast<int>(id_));
    return section;
}

void CResizableDlgBar::LoadState(const std::string& name)
{
    StartSizes();
    const std::string section = ProfileSection(name);
    // The current size is the default, so a missing entry leaves it as it is. Docked sizes are not
    // stored.
    m_floatingCx = platform::GetProfileInt(section, "szFloatCX", m_floatingCx);
    m_floatingCy = platform::GetProfileInt(section, "szFloatCY", m_floatingCy);
}

void CResizableDlgBar::SaveState(const std::string& name)
{
    StartSizes();
    const std::string section = ProfileSection(name);
    platform::WriteProfileInt(section, "szFloatCX", m_floatingCx);
    platform::WriteProfileInt(section, "szFloatCY", m_floatingCy);
}

QSize CResizableDlgBar::sizeHint() const
{
    if (!sizesSet_)
        return QDockWidget::sizeHint();
    return isFloating() ? QSize(m_floatingCx, m_floatingCy) : QSize(m_dockedCx, m_dockedCy);
}

void CResizableDlgBar::resizeEvent(QResizeEvent* event)
{
    QDockWidget::resizeEvent(event);
    // Docked resizes come from the frame's layout and must not overwrite the floating size.
    if (!isFloating() || !sizesSet_)
        return;
    // A person resizing the floating bar: each changed dimension is a new floating length.
    if (event->size().height() != event->oldSize().height())
        CalcDynamicLayout(event->size().height(), LM_LENGTHY);
    if (event->size().width() != event->oldSize().width())
        CalcDynamicLayout(event->size().width(), 0);
}

CToolOptionsPanel::CToolOptionsPanel(unsigned templateId, QWidget* parent)
    : QDialog(parent)
    , templateId_(templateId)
{
    setObjectName(QString::number(templateId));
}

bool CToolOptionsPanel::OnInitDialog()
{
    for (QWidget* child : findChildren<QWidget*>()) {
        bool numeric = false;
        // A control's object name holds its id in decimal; children with other names, such as a
        // widget's inner parts, are passed over.
        const int id = child->objectName().toInt(&numeric);
        if (!numeric || id == -1)
            continue;
        child->setToolTip(QString::fromStdString(LoadResCString(static_cast<unsigned>(id))));
    }
    return true;
}

CToolOptionsBar::CToolOptionsBar(unsigned id, QWidget* parent)
    : CInitDialogBar(id, parent)
    , stack_(new QStackedWidget)
{
    SetContent(stack_);
}

CToolOptionsBar::~CToolOptionsBar()
{
    // The panels go while this object is still whole, so that their hooks run; left to the stack's
    // own destruction they would be deleted without them.
    DestroyPanels();
}

CToolOptionsBar::PanelEntry& CToolOptionsBar::AddPanel(std::unique_ptr<CToolOptionsPanel> panel)
{
    PanelEntry entry;
    entry.live = true;
    entry.key = static_cast<int>(panel->templateId());
    // The stack becomes the panel's parent on addWidget, and the entry keeps a plain pointer. The
    // list keeps the returned reference valid while more panels are added.
    entry.panel = panel.release();
    stack_->addWidget(entry.panel);
    entry.panel->hide();
    entries_.push_back(entry);
    return entries_.back();
}

CToolOptionsBar::PanelEntry* CToolOptionsBar::GetCurrentPanel()
{
    for (PanelEntry& entry : entries_)
        if (entry.shown)
            return &entry;
    return nullptr;
}

CToolOptionsBar::PanelEntry* CToolOptionsBar::FindPanel(int key)
{
    for (PanelEntry& entry : entries_)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

void CToolOptionsBar::ShowPanel(int key)
{
    PanelEntry* shown = GetCurrentPanel();
    PanelEntry* wanted = FindPanel(key);
    // The old panel is hidden before the new one shows, so at most one entry is marked shown. An
    // unknown key leaves none shown, and the current key hides and shows its panel again.
    if (shown)
        Hide(*shown);
    if (wanted)
        Show(*wanted);
}

void CToolOptionsBar::Hide(PanelEntry& entry)
{
    // The hook runs while the panel is still visible. The flag is cleared before the change is
    // reported, so a listener that asks for the current panel gets null.
    entry.panel->OnPanelHiding();
    entry.panel->hide();
    entry.shown = false;
    OnPanelChanged(entry.key, false);
}

void CToolOptionsBar::Show(PanelEntry& entry)
{
    stack_->setCurrentWidget(entry.panel);
    entry.panel->show();
    entry.panel->repaint();
    entry.panel->OnPanelShown();
    // Set after OnPanelShown but before the report: listeners find this entry as the current
    // panel, the hook does not yet.
    entry.shown = true;
    OnPanelChanged(entry.key, true);
}

void CToolOptionsBar::DestroyPanels()
{
    for (PanelEntry& entry : entries_) {
        if (!entry.live)
            continue;
        entry.live = false;
        // Each live panel gets both hooks, even one that was not showing, and then is deleted.
        // OnPanelChanged is not called here.
        entry.panel->OnPanelHiding();
        entry.panel->OnPanelDestroying();
        delete entry.panel;
        entry.panel = nullptr;
    }
    entries_.clear();
}

namespace {
// Does not own the bar, and turns null by itself when the bar is destroyed.
QPointer<CToolOptionsBar> g_toolOptionsBar;

// The bar sits in a dock of the frame when docked: the dock is what shows and hides.
QWidget* toolOptionsWindow()
{
    CToolOptionsBar* bar = g_toolOptionsBar.data();
    if (!bar)
        return nullptr;
    if (auto* dock = qobject_cast<QDockWidget*>(bar->parentWidget()))
        return dock;
    return bar;
}
} // namespace

void SetToolOptionsBar(CToolOptionsBar* bar)
{
    g_toolOptionsBar = bar;
}

CToolOptionsBar* GetToolOptionsBar()
{
    return g_toolOptionsBar.data();
}

void ShowToolOptionsBar()
{
    if (QWidget* window = toolOptionsWindow())
        window->show();
}

void HideToolOptionsBar()
{
    if (QWidget* window = toolOptionsWindow())
        window->hide();
}

} // namespace engine
