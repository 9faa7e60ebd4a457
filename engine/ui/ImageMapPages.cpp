// The area pages, their sheet and the image-map options page.
#include "engine/ui/ImageMapPages.h"

#include "engine/core/RecentList.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/core/ui/DibPaint.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/urilist.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <memory>

namespace engine {

using platform::LONG;

namespace {

// Numbers beyond these come from no picture: the edits stop there.
constexpr int kLargestEditValue = 1 << 20;

// One row of the link type list: the scheme put before an address and the resource id of the text
// that the combo box shows for it.
struct LinkScheme {
    const char* prefix;
    unsigned textId;
};
// The position in this table is the link type itself: the combo box is filled in this order,
// LinkTypeOfUrl returns it, ComposeAreaUrl indexes with it and the profile stores it as
// "linktype". Reordering the rows would change the meaning of values already saved. The empty
// prefix matches any text, so it has to stay last.
constexpr LinkScheme kLinkSchemes[8] = { { "http://", 584 }, { "ftp://", 585 }, { "gopher://", 588 },
    { "file:/", 590 }, { "wais://", 591 }, { "telnet://", 592 }, { "mailto:", 593 }, { "", 594 } };

// The length test comes first so that the loop can't run past the end of a short text. The casts
// to unsigned char are needed because tolower is undefined for negative char values, which bytes
// beyond ASCII can be.
bool startsWithIgnoringCase(const std::string& text, const char* prefix)
{
    const std::size_t n = std::char_traits<char>::length(prefix);
    if (text.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The two overloads convert between the UTF-8 strings of the engine and Qt's strings; the
// argument's type picks the direction.
QString text(const std::string& s) { return QString::fromStdString(s); }
std::string text(const QString& s) { return s.toStdString(); }

// A size is never negative; a position may be: an area may lie partly off the picture's left
// or top edge, and an OK with nothing edited must leave it where it is.
enum class NumberKind { size, position };

// Makes a spin box whose object name is the control's number, so that it can be found by it. The
// value is clamped to the same limits as the range.
QSpinBox* numberEdit(QWidget* parent, int id, int value, NumberKind kind)
{
    auto* edit = new QSpinBox(parent);
    edit->setObjectName(QString::number(id));
    const int lowest = kind == NumberKind::position ? -kLargestEditValue : 0;
    // The range has to be set before the value: a new QSpinBox only takes 0 to 99 and would cut a
    // larger value down.
    edit->setRange(lowest, kLargestEditValue);
    edit->setValue(std::clamp(value, lowest, kLargestEditValue));
    return edit;
}

// A point of the polygon page's list as it shows it, and back.
QString pointText(int x, int y)
{
    return QString::asprintf("%d,%d", x, y);
}

// Text that is no number gives 0, as toInt does; anything else is held to the limits that the spin
// boxes have.
int pointCoordinate(const QString& text)
{
    return std::clamp(text.trimmed().toInt(), -kLargestEditValue, kLargestEditValue);
}

QLineEdit* lineEdit(QWidget* parent, int id, const std::string& value)
{
    auto* edit = new QLineEdit(text(value), parent);
    edit->setObjectName(QString::number(id));
    return edit;
}

RECT normalizedPosition(const CDrawObj* area)
{
    return area->GetNormalizedPosition();
}

} // namespace

int LinkTypeOfUrl(const std::string& url)
{
    for (int i = 0; i < 7; ++i)
        if (startsWithIgnoringCase(url, kLinkSchemes[i].prefix))
            return i;
    return 7;
}

std::string ComposeAreaUrl(const std::string& typed, int linkType)
{
    std::string remain = typed;
    if (const auto slashes = typed.find("//"); slashes != std::string::npos) {
        remain = typed.substr(slashes + 2);
    } else if (const auto colon = typed.find(':'); colon != std::string::npos) {
        // Only reached when there is no "//", as in "mailto:me" or "file:/docs/a.htm". The single
        // slash after the colon is dropped because the "file:/" prefix brings its own:
        // "docs/a.htm" under type 3 becomes "file:/docs/a.htm" again.
        remain = typed.substr(colon + 1);
        if (!remain.empty() && remain[0] == '/')
            remain.erase(0, 1);
    }
    // A combo box without a current row reports -1; that and any other number outside the table
    // count as the last type, so the index below stays within the array.
    if (linkType < 0 || linkType > 7)
        linkType = 7;
    // A local path under "File": a file URL with an empty host, the path's bytes encoded.
    if (linkType == 3 && !remain.empty() && remain[0] == '/')
        return "file://" + platform::PercentEncodePath(remain);
    return kLinkSchemes[linkType].prefix + remain;
}

namespace {
// Owns the one history list that the link pages share; null until AreaUrlHistory is first called
// and again after FreeAreaUrlHistory.
std::unique_ptr<CRecentList> history;
} // namespace

// Destroys the list without writing it, so entries must have been saved with WriteList before.
// References handed out by AreaUrlHistory are dangling afterwards.
void FreeAreaUrlHistory()
{
    history.reset();
}

// The reference stays valid until FreeAreaUrlHistory is called. There is no locking around the
// creation.
CRecentList& AreaUrlHistory()
{
    if (!history) {
        history = std::make_unique<CRecentList>("Recent List", "Address%d", 20);
        history->ReadList();
    }
    return *history;
}

// ---- link page ----

CImageMapPage1::CImageMapPage1(CDrawObj* area, bool hasData, QWidget* parent)
    : ImageMapPage(parent)
    , m_pArea(area)
{
    setObjectName("381");
    setWindowTitle("Settings");
    // An area that already has data shows its own link, and its type is worked out from the URL. A
    // new one starts from what the last OK left in the profile, with the URL left empty.
    if (hasData) {
        m_strUrl = area->m_link[ImageMapAreaLink::kUrl];
        m_strTarget = area->m_link[ImageMapAreaLink::kTarget];
        m_strComment = area->m_link[ImageMapAreaLink::kComment];
        m_nLinkType = LinkTypeOfUrl(m_strUrl);
    } else {
        m_strTarget = platform::GetProfileString("Imagemap", "target", "");
        m_bRelative = platform::GetProfileInt("Imagemap", "relative", 0);
        m_nLinkType = platform::GetProfileInt("Imagemap", "linktype", 0);
        m_strComment = platform::GetProfileString("Imagemap", "comment", "");
    }
    auto* form = new QFormLayout(this);
    linkType_ = new QComboBox(this);
    linkType_->setObjectName("1519");
    url_ = new QComboBox(this);
    url_->setObjectName("1357");
    url_->setEditable(true);
    target_ = lineEdit(this, 1537, "");
    relative_ = new QCheckBox("Relative link", this);
    relative_->setObjectName("1536");
    comment_ = lineEdit(this, 1355, "");
    form->addRow("Link type:", linkType_);
    form->addRow("URL:", url_);
    form->addRow("Target:", target_);
    form->addRow(QString(), relative_);
    form->addRow("Comment:", comment_);
    // Fills the controls before the signals below are connected, so that the first filling doesn't
    // mark the page as modified.
    OnInitDialog();
    for (QObject* each : { static_cast<QObject*>(target_), static_cast<QObject*>(comment_) })
        connect(static_cast<QLineEdit*>(each), &QLineEdit::textChanged, this, [this] { SetModified(); });
    connect(url_, &QComboBox::editTextChanged, this, [this] { SetModified(); });
    connect(linkType_, &QComboBox::currentIndexChanged, this, [this] { SetModified(); });
    connect(relative_, &QCheckBox::toggled, this, [this] { SetModified(); });
}

// Puts the members into the controls, the reverse of takeControls. Both lists are cleared first,
// so a second call doesn't double their rows.
void CImageMapPage1::OnInitDialog()
{
    linkType_->clear();
    for (const LinkScheme& scheme : kLinkSchemes)
        linkType_->addItem(text(LoadResCString(scheme.textId)));
    // This local reference hides the file's own history pointer of the same name.
    const CRecentList& history = AreaUrlHistory();
    url_->clear();
    // The first empty entry ends the list, even when GetSize reports more places.
    for (int i = 0; i < history.GetSize() && !history[i].empty(); ++i)
        url_->addItem(text(history[i]));
    // Must come after the items are added: the first item put into an empty combo box becomes
    // current and would replace the text in the edit.
    url_->setEditText(text(m_strUrl));
    target_->setText(text(m_strTarget));
    relative_->setChecked(m_bRelative != 0);
    comment_->setText(text(m_strComment));
    linkType_->setCurrentIndex(m_nLinkType);
}

// Copies the controls into the members. Both OnKillActive and OnOK call it, so neither relies on
// the other having run first.
void CImageMapPage1::takeControls()
{
    m_strUrl = text(url_->currentText());
    m_strTarget = text(target_->text());
    m_bRelative = relative_->isChecked() ? 1 : 0;
    m_nLinkType = linkType_->currentIndex();
    m_strComment = text(comment_->text());
}

// Refuses to let go while the URL is empty. The sheet asks this both when the user changes tabs
// and on OK, so an area can't be given a link page without a URL through the sheet.
bool CImageMapPage1::OnKillActive()
{
    takeControls();
    if (m_strUrl.empty()) {
        platform::MessageBox(LoadResCString(res::IDS_ENTER_URL), "", platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
    return true;
}

void CImageMapPage1::OnOK()
{
    takeControls();
    CRecentList& history = AreaUrlHistory();
    history.Add(m_strUrl);
    history.WriteList();
    platform::WriteProfileInt("Imagemap", "linktype", m_nLinkType);
    platform::WriteProfileInt("Imagemap", "relative", m_bRelative);
    platform::WriteProfileString("Imagemap", "comment", m_strComment);
    platform::WriteProfileString("Imagemap", "target", m_strTarget);
    m_pArea->m_link[ImageMapAreaLink::kUrl] = ComposeAreaUrl(m_strUrl, m_nLinkType);
    m_pArea->m_link[ImageMapAreaLink::kTarget] = m_strTarget;
    m_pArea->m_link[ImageMapAreaLink::kComment] = m_strComment;
}

// ---- geometry pages ----

CImageMapRect::CImageMapRect(CDrawObj* area, QWidget* parent)
    : ImageMapPage(parent)
    , m_pArea(area)
{
    setObjectName("30249");
    setWindowTitle("Rectangle");
    // An area drawn towards its top left shows its box the usual way round.
    const RECT r = normalizedPosition(area);
    auto* form = new QFormLayout(this);
    x = numberEdit(this, 1524, r.left, NumberKind::position);
    y = numberEdit(this, 1525, r.top, NumberKind::position);
    width = numberEdit(this, 1389, r.right - r.left, NumberKind::size);
    height = numberEdit(this, 1308, r.bottom - r.top, NumberKind::size);
    form->addRow("X:", x);
    form->addRow("Y:", y);
    form->addRow("Width:", width);
    form->addRow("Height:", height);
    for (QSpinBox* each : { x, y, width, height })
        connect(each, &QSpinBox::valueChanged, this, [this] { SetModified(); });
}

// Turns position and size back into corners: X 10 with width 30 gives a right edge of 40. As sizes
// can't be negative, the box written is always the usual way round. An area that is no CDrawRect
// is left alone.
void CImageMapRect::OnOK()
{
    if (auto* rect = dynamic_cast<CDrawRect*>(m_pArea))
        rect->SetPosition(x->value(), y->value(), x->value() + width->value(), y->value() + height->value());
}

CImageMapCircle::CImageMapCircle(CDrawObj* area, QWidget* parent)
    : ImageMapPage(parent)
    , m_pArea(area)
{
    setObjectName("30251");
    setWindowTitle("Circle");
    const RECT r = normalizedPosition(area);
    // The shorter side decides the radius. A box from (10,20) to (50,60) gives radius 20 and
    // centre (30,40). The local variable hides the spin box of the same name, hence this->radius
    // below.
    const int radius = std::min(r.right - r.left, r.bottom - r.top) / 2;
    auto* form = new QFormLayout(this);
    centreX = numberEdit(this, 1528, r.left + radius, NumberKind::position);
    centreY = numberEdit(this, 1529, r.top + radius, NumberKind::position);
    this->radius = numberEdit(this, 1390, radius, NumberKind::size);
    form->addRow("Center X:", centreX);
    form->addRow("Center Y:", centreY);
    form->addRow("Radius:", this->radius);
    for (QSpinBox* each : { centreX, centreY, this->radius })
        connect(each, &QSpinBox::valueChanged, this, [this] { SetModified(); });
}

// Writes the square around the circle: centre (30,40) with radius 20 gives the corners (10,20) and
// (50,60).
void CImageMapCircle::OnOK()
{
    const int cx = centreX->value(), cy = centreY->value(), r = radius->value();
    if (auto* rect = dynamic_cast<CDrawRect*>(m_pArea))
        rect->SetPosition(cx - r, cy - r, cx + r, cy + r);
}

// The rows of the list are the page's working copy of the points: edits change the text of a row,
// and only OnOK carries the rows back to the area. Cancel therefore leaves the polygon as it was.
CImageMapPoly::CImageMapPoly(CDrawObj* area, QWidget* parent)
    : ImageMapPage(parent)
    , m_pArea(area)
{
    setObjectName("30250");
    setWindowTitle("Polygon");
    auto* layout = new QVBoxLayout(this);
    list = new QListWidget(this);
    list->setObjectName("1363");
    layout->addWidget(list);
    auto* form = new QFormLayout;
    x = numberEdit(this, 1538, 0, NumberKind::position);
    y = numberEdit(this, 1539, 0, NumberKind::position);
    form->addRow("X:", x);
    form->addRow("Y:", y);
    layout->addLayout(form);
    if (auto* poly = dynamic_cast<CDrawPoly*>(area))
        for (const POINT& p : poly->Points())
            list->addItem(pointText(p.x, p.y));
    connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { SelectItem(list->row(item)); });
    // Mouse presses on a list go to its viewport, so the filter sits there and not on the list
    // itself; their positions are then already in the coordinates that itemAt expects.
    list->viewport()->installEventFilter(this);
    connect(x, &QSpinBox::valueChanged, this, [this] { onEditChanged(); });
    connect(y, &QSpinBox::valueChanged, this, [this] { onEditChanged(); });
}


bool CImageMapPoly::eventFilter(QObject* watched, QEvent* event)
{
    // A click below the rows lets go of the point: the edits then change none.
    if (watched == list->viewport() && event->type() == QEvent::MouseButtonPress
        && !list->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        list->clearSelection();
        list->setCurrentRow(-1);
        SelectItem(-1);
        // The press is used up here, so the list doesn't handle it as well.
        return true;
    }
    return ImageMapPage::eventFilter(watched, event);
}

// Loads a row's point into the two edits. An index outside the list, such as the -1 from
// eventFilter, just leaves no point selected.
void CImageMapPoly::SelectItem(int index)
{
    m_nSelected = -1;
    if (index < 0 || index >= list->count())
        return;
    const QString item = list->item(index)->text();
    const int comma = static_cast<int>(item.indexOf(','));
    // Setting the edits fires onEditChanged. Without a guard the first call would write the new x
    // with the old y into a row and mark the page as modified. The flag prevents that, and
    // m_nSelected is set only when both edits hold the new point. "12,-5" has its comma at 2 and
    // gives 12 and -5.
    filling_ = true;
    x->setValue(pointCoordinate(item.left(comma)));
    y->setValue(pointCoordinate(item.mid(comma + 1)));
    filling_ = false;
    m_nSelected = index;
}

// Writes both edits back into the selected row as text. With no row selected the edits can be
// turned freely and change nothing.
void CImageMapPoly::onEditChanged()
{
    if (filling_ || m_nSelected < 0 || m_nSelected >= list->count())
        return;
    SetModified();
    list->item(m_nSelected)->setText(pointText(x->value(), y->value()));
}

// Rebuilds the polygon from the rows in their order, so the area's old points have to be cleared
// first. A row without a comma is passed over.
void CImageMapPoly::OnOK()
{
    auto* poly = dynamic_cast<CDrawPoly*>(m_pArea);
    if (!poly)
        return;
    poly->ClearPoints();
    for (int i = 0; i < list->count(); ++i) {
        const QString item = list->item(i)->text();
        const qsizetype comma = item.indexOf(',');
        if (comma < 0)
            continue;
        poly->AddPoint(POINT { pointCoordinate(item.left(comma)), pointCoordinate(item.mid(comma + 1)) }, nullptr);
    }
}

// ---- script page ----

ImageMapJava::ImageMapJava(CDrawObj* area, bool hasData, QWidget* parent)
    : ImageMapPage(parent)
    , m_pArea(area)
{
    setObjectName("30252");
    setWindowTitle("JavaScript");
    // Picks the starting text of one script: the area's own when it has data, otherwise the one
    // saved in the profile by the last OK.
    auto value = [&](int index, const char* key) {
        return hasData ? area->m_link[index] : platform::GetProfileString("Imagemap", key, "");
    };
    auto* form = new QFormLayout(this);
    focus = lineEdit(this, 1539, value(ImageMapAreaLink::kFocus, "focus"));
    blur = lineEdit(this, 1540, value(ImageMapAreaLink::kBlur, "blur"));
    mouseover = lineEdit(this, 1538, value(ImageMapAreaLink::kMouseOver, "mouseover"));
    mouseout = lineEdit(this, 1356, value(ImageMapAreaLink::kMouseOut, "mouseout"));
    form->addRow("onFocus (HTML 4.0):", focus);
    form->addRow("onBlur (HTML 4.0):", blur);
    form->addRow("onMouseover:", mouseover);
    form->addRow("onMouseout:", mouseout);
    for (QLineEdit* each : { focus, blur, mouseover, mouseout })
        connect(each, &QLineEdit::textChanged, this, [this] { SetModified(); });
}

// As on the link page, the texts go to the profile as defaults for the next new area and also into
// this area. Empty texts are written too, which clears an earlier script.
void ImageMapJava::OnOK()
{
    platform::WriteProfileString("Imagemap", "mouseover", text(mouseover->text()));
    platform::WriteProfileString("Imagemap", "mouseout", text(mouseout->text()));
    platform::WriteProfileString("Imagemap", "focus", text(focus->text()));
    platform::WriteProfileString("Imagemap", "blur", text(blur->text()));
    m_pArea->m_link[ImageMapAreaLink::kMouseOver] = text(mouseover->text());
    m_pArea->m_link[ImageMapAreaLink::kMouseOut] = text(mouseout->text());
    m_pArea->m_link[ImageMapAreaLink::kFocus] = text(focus->text());
    m_pArea->m_link[ImageMapAreaLink::kBlur] = text(blur->text());
}

// ---- the sheet ----

CAreaSettingsSheet::CAreaSettingsSheet(CDrawObj* area, bool hasData, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(text(LoadResCString(res::IDS_AREA_SETTINGS)));
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    layout->addWidget(tabs_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The shape decides the geometry page. A shape that has none leaves pages_ empty; HasPages
    // then tells the caller not to run the sheet, and accept does nothing.
    ImageMapPage* geometry = nullptr;
    if (dynamic_cast<CDrawPoly*>(area)) {
        geometry = new CImageMapPoly(area);
    } else if (auto* rect = dynamic_cast<CDrawRect*>(area)) {
        if (rect->m_nShape == CDrawRect::kRectangle)
            geometry = new CImageMapRect(area);
        else if (rect->m_nShape == CDrawRect::kCircle)
            geometry = new CImageMapCircle(area);
    }
    if (!geometry)
        return;
    // The pages are made without a parent; addTab hands them to the tab widget, which then owns
    // them, and pages_ only refers to them. Its order must match the tabs, because tab indexes are
    // used to look pages up here.
    pages_ = { new CImageMapPage1(area, hasData), geometry, new ImageMapJava(area, hasData) };
    for (ImageMapPage* page : pages_)
        tabs_->addTab(page, page->windowTitle());
    // A page that refuses to let go keeps the sheet on it.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        // Going back to the old tab fires this same signal again; the flag stops that second call
        // from asking the page once more.
        if (switching_)
            return;
        // The signal only brings the new index and comes after the tab has changed, so previous_
        // is what still names the page being left. It starts at 0, the first tab, and moves on
        // only when that page agrees.
        ImageMapPage* left = pages_[static_cast<std::size_t>(previous_)];
        if (!left->OnKillActive()) {
            switching_ = true;
            tabs_->setCurrentIndex(previous_);
            switching_ = false;
            return;
        }
        previous_ = index;
    });
}

// Asks only the page in front, since the others had to agree when the user left them. Then every
// page writes its values, whether modified or not; pages never opened write what they were filled
// with.
void CAreaSettingsSheet::accept()
{
    if (pages_.empty() || !pages_[static_cast<std::size_t>(tabs_->currentIndex())]->OnKillActive())
        return;
    for (ImageMapPage* page : pages_)
        page->OnOK();
    QDialog::accept();
}

// False means either that the user cancelled or that the shape has no pages, in which case no
// dialog appears. In both cases the area is unchanged.
bool RunAreaSheetFor(QWidget* parent, CDrawObj* area, bool hasData)
{
    CAreaSettingsSheet sheet(area, hasData, parent);
    if (!sheet.HasPages())
        return false;
    return sheet.exec() == QDialog::Accepted;
}

// ---- options page ----

CImageMapOption::CImageMapOption(QWidget* parent)
    : ImageMapPage(parent)
    , m_color(GetEngineSettings().imageMapColor)
    , m_nFormat(GetEngineSettings().imageMapFormat)
{
    setObjectName("30253");
    setWindowTitle("Image Map");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Map file format", this);
    auto* radios = new QVBoxLayout(group);
    const char* names[3] = { "NCSA", "CERN", "CSIM" };
    for (int i = 0; i < 3; ++i) {
        formats[i] = new QRadioButton(names[i], group);
        formats[i]->setObjectName(QString::number(980 + i));
        radios->addWidget(formats[i]);
        // Uses clicked because setChecked doesn't emit it: choosing the starting format below
        // doesn't mark the page as modified.
        connect(formats[i], &QRadioButton::clicked, this, [this] { SetModified(); });
    }
    // A saved format outside 0 to 2 selects the nearest button, so one is always checked.
    formats[std::clamp(m_nFormat, 0, 2)]->setChecked(true);
    layout->addWidget(group);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Map Color:", this));
    colorButton = new QPushButton(this);
    colorButton->setObjectName("1404");
    colorButton->setFixedSize(48, 22);
    row->addWidget(colorButton);
    row->addStretch(1);
    layout->addLayout(row);
    connect(colorButton, &QPushButton::clicked, this, [this] { OnColorButton(); });
    showColour();
}

// Paints the button in the page's current colour; to be called after each change of m_color.
void CImageMapOption::showColour()
{
    colorButton->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;").arg(ToQColor(m_color).name()));
}

void CImageMapOption::OnColorButton()
{
    const QColor chosen = QColorDialog::getColor(ToQColor(m_color), this);
    // The chooser returns an invalid colour when it is cancelled; the old one then stays.
    if (!chosen.isValid())
        return;
    // Changes the page's copy only; the settings get the colour in OnOK.
    m_color = platform::RGB(chosen.red(), chosen.green(), chosen.blue());
    showColour();
}

// The index of the checked button is the format number. Colour and format go both into the
// settings in memory, so that they hold at once, and into the profile for the next start.
void CImageMapOption::OnOK()
{
    for (int i = 0; i < 3; ++i)
        if (formats[i]->isChecked())
            m_nFormat = i;
    EngineSettings& s = GetEngineSettings();
    s.imageMapColor = m_color;
    platform::WriteProfileInt("image map", "normal color", static_cast<int>(m_color));
    s.imageMapFormat = m_nFormat;
    platform::WriteProfileInt("image map", "format", m_nFormat);
}

// The page has no part in closing the dialog, so its OnOK is called here by hand. This is possible
// after exec because the dialog, which owns the page, lives until the function returns. On Cancel
// neither the settings nor the profile are touched.
bool RunImageMapOptions(QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle("Image Map");
    auto* layout = new QVBoxLayout(&dialog);
    auto* page = new CImageMapOption(&dialog);
    layout->addWidget(page);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    page->OnOK();
    return true;
}

} // namespace engine
