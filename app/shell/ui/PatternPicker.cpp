// The pattern picker button and its drop-down grid.
#include "app/shell/ui/PatternPicker.h"

#include "app/image/folders.h"
#include "app/image/paths.h"
#include "app/image/ui/DibImageUi.h"
#include "app/imagefiles/Patterns.h"
#include "app/shell/ui/OpenFileDialog.h"
#include "platform/profile.h"
#include "platform/ui/dropdownface.h"

#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace app {
namespace {

constexpr int kDefaultPatternFilterIndex = 9;

CButtonCombo2::MenuChooser& menuChooser()
{
    static CButtonCombo2::MenuChooser chooser = [](QWidget* owner, QPoint screen) {
        QMenu menu(owner);
        menu.addAction("&Change Pattern...")->setData(ID_CHANGE_PATTERN);
        menu.addAction("&Reset All Patterns")->setData(ID_RESET_ALL_PATTERNS);
        QAction* chosen = menu.exec(screen);
        return chosen ? chosen->data().toInt() : 0;
    };
    return chooser;
}

CButtonCombo2::FileChooser& fileChooser()
{
    static CButtonCombo2::FileChooser chooser = [](QWidget* owner, const std::string& folder, int& filterIndex,
                                                    std::string& file) {
        // The program's open-image list, so the saved index 9 stands for the same entry as ever.
        std::vector<std::string> files;
        if (!ChooseFilesToOpen(owner, "Get File Name", folder, OpenImageFilters(), false, true, filterIndex, files)
            || files.empty())
            return false;
        file = files.front();
        return true;
    };
    return chooser;
}

} // namespace

platform::ChangeNews& PatternListNews()
{
    static platform::ChangeNews news;
    return news;
}

// --- CButtonCombo2

CButtonCombo2::CButtonCombo2(QWidget* owner)
    : QWidget(owner)
    , m_grid(new CWndCombo(this))
{
    setMouseTracking(true);
    connect(&PatternListNews(), &platform::ChangeNews::changed, this, [this](const QObject* from) {
        if (from != this)
            RebuildPatterns();
    });
    connect(m_grid, &CWndCombo::itemChanged, this, [this](int value, int cell) { OnItemChanged(value, cell); });
    connect(m_grid, &CWndCombo::patternMenu, this, &CButtonCombo2::OnPatternMenu);
    connect(m_grid, &CWndCombo::closedWithoutPick, this, [this] {
        m_dropped = false;
        update();
    });
}

CButtonCombo2::MenuChooser CButtonCombo2::SetMenuChooser(MenuChooser chooser)
{
    MenuChooser previous = std::move(menuChooser());
    menuChooser() = std::move(chooser);
    return previous;
}

CButtonCombo2::FileChooser CButtonCombo2::SetFileChooser(FileChooser chooser)
{
    FileChooser previous = std::move(fileChooser());
    fileChooser() = std::move(chooser);
    return previous;
}

bool CButtonCombo2::SetPatternSource(const QRect& rect, int columns, int rows, const QImage& strip, int count,
                                     int controlId, const QString& tips)
{
    m_controlId = controlId;
    m_current = m_selection = g_currentPatternIndex;
    setObjectName(QString::number(controlId));
    setGeometry(rect);
    show();
    if (!m_grid->Create(rect.left(), rect.bottom() + 1, columns, rows, strip, count, tips))
        return false;
    if (!strip.isNull() && count > 0) {
        m_strip = strip;
        m_cellSize = QSize(strip.width() / count, strip.height());
    }
    return true;
}

void CButtonCombo2::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const platform::FaceArea a = platform::DrawDropDownFace(painter, *this, m_pressed || m_hover);
    if (!isEnabled())
        return;
    platform::DrawDropDownContent(painter, a, m_strip, m_cellSize, m_current, Qt::NoPen, Qt::black);
}

void CButtonCombo2::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

void CButtonCombo2::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    if (!rect().contains(point)) {
        m_pressed = m_dropped = false;
    } else if (point.x() < width() - platform::kDropDownArrowZone) {
        m_pressed = true;
        m_dropped = false;
    } else {
        m_dropped = !m_dropped;
    }
    if (m_dropped) {
        m_grid->move(mapToGlobal(QPoint(0, height())));
        m_grid->SetSelection(m_selection);
        m_grid->show();
        m_hover = false;
    }
    update();
}

void CButtonCombo2::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_dropped)
        m_grid->grabMouse();
    m_pressed = false;
    update();
}

void CButtonCombo2::mouseMoveEvent(QMouseEvent* event)
{
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != m_hover) {
        m_hover = inside;
        update();
    }
}

void CButtonCombo2::showCell(int cell, int selection)
{
    m_current = cell;
    m_selection = selection;
    m_pressed = m_dropped = false;
    m_grid->SetSelection(selection);
    m_grid->hide();
    update();
}

void CButtonCombo2::OnItemChanged(int cell, int selection)
{
    showCell(cell, selection);
    if (m_current < 0)
        return;
    g_currentPatternIndex = m_current;
    platform::WriteProfileInt("pattern", "index", m_current);
    emit patternChosen(m_controlId, m_current);
}

void CButtonCombo2::ApplySelection(int cell, int selection) { showCell(cell, selection); }

void CButtonCombo2::RebuildPatterns()
{
    std::unique_ptr<CDibImage> strip = BuildPatternStrip();
    if (!strip)
        return;
    m_strip = CreateBitmap(*strip);
    m_grid->SetStripBitmap(m_strip);
    SetTips(QString::fromStdString(GetPatternNameList()));
    update();
    m_grid->update();
}

void CButtonCombo2::OnPatternMenu(int cell, QPoint screen)
{
    m_menuCell = cell;
    const int command = menuChooser() ? menuChooser()(this, screen) : 0;
    if (command == ID_CHANGE_PATTERN)
        ChangePattern();
    else if (command == ID_RESET_ALL_PATTERNS)
        ResetAllPatternsCommand();
    m_grid->releaseMouse();
}

void CButtonCombo2::ResetAllPatternsCommand()
{
    ResetAllPatterns();
    LoadPatterns();
    RebuildPatterns();
    PatternListNews().Tell(this);
}

void CButtonCombo2::ChangePattern()
{
    int filterIndex = platform::GetProfileInt("open", "pattern index", kDefaultPatternFilterIndex);
    std::string folder = platform::GetProfileString("open", "pattern folder", GetMyPicturesFolder());
    std::string file;
    if (!fileChooser() || !fileChooser()(this, folder, filterIndex, file))
        return;
    platform::WriteProfileInt("open", "pattern index", filterIndex);
    if (file.empty())
        return;
    platform::WriteProfileString("open", "pattern folder", GetFolderPart(file));
    CDibImage* picture = SetCustomPattern(file, m_menuCell);
    if (!picture)
        return;
    // The strip is drawn through the image model, then shown again.
    std::unique_ptr<CDibImage> strip = BuildPatternStrip();
    if (strip) {
        m_strip = CreateBitmap(*strip);
        m_grid->SetStripBitmap(m_strip);
    }
    m_grid->SetTipAt(QString::fromStdString(GetPatternLabel(m_menuCell)), m_menuCell);
    update();
    // The other pickers show the new pattern and its name too.
    PatternListNews().Tell(this);
    OnItemChanged(m_menuCell, m_menuCell);
}

} // namespace app
