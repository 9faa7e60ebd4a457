// The About box and the file-association dialog.
#include "engine/ui/AboutDialogs.h"

#include "engine/core/Utilities.h"
#include "engine/document/CEngineApp.h"
#include "engine/res/resource.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyle>
#include <QSysInfo>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <sys/utsname.h>

namespace engine {

namespace {

// Gathers facts about the computer, turns them into name and value rows for the About box, and
// runs the dialog in which the user ticks file formats to associate with the editor.
// ReadSystemFacts fills a SystemFacts, AboutRows drops what is missing and formats the rest, and
// CAboutDlg only displays the resulting rows. The association dialog is driven by one static
// table: its boxes and flags share the table's index, and TickedFormats reorders the flags by
// AssociationFormat value before RunFileAssociations hands them to the application.
constexpr unsigned IDS_ABOUT_VERSION = 47923;
constexpr unsigned IDS_VERSION = 47924;
constexpr unsigned IDS_BUILD = 47925;
constexpr unsigned IDS_TIP_ABOUT_OK = 61451;
constexpr unsigned IDS_TIP_ABOUT_LIST = 61452;

// Reads the part of a meminfo line after the colon. For "   16384 kB" the blanks are skipped,
// from_chars stops after 16384, and the rest trims to "kB". A bare number passes too, while
// another unit, a minus sign or a number too big for 64 bits gives nullopt.
std::optional<std::uint64_t> parseKilobytes(const std::string& value)
{
    std::size_t start = value.find_first_not_of(' ');
    if (start == std::string::npos)
        return std::nullopt;
    std::uint64_t number = 0;
    const char* first = value.data() + start;
    const char* last = value.data() + value.size();
    auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end == first)
        return std::nullopt;
    std::string unit(end, last);
    // With nothing but blanks left, find_first_not_of gives npos and erase clears the whole
    // string, so trailing blanks count as no unit.
    unit.erase(0, unit.find_first_not_of(' '));
    if (!unit.empty() && unit != "kB")
        return std::nullopt;
    return number;
}

// Formats with one or two strings. A format with a single %s simply ignores b, and snprintf cuts
// the result at 999 characters plus the terminator.
std::string fill(const char* format, const std::string& a, const std::string& b = {})
{
    char text[1000];
    std::snprintf(text, sizeof text, format, a.c_str(), b.c_str());
    return text;
}

} // namespace

// The key must match in full, so "SwapCached" is not taken for a swap figure. If a key comes
// twice, the later line replaces the earlier value, even with an unset one.
void ParseMemInfo(const std::string& text, SystemFacts& facts)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key = line.substr(0, colon);
        const auto value = parseKilobytes(line.substr(colon + 1));
        if (key == "MemTotal")
            facts.memTotalKb = value;
        else if (key == "MemAvailable")
            facts.memAvailableKb = value;
        else if (key == "SwapTotal")
            facts.swapTotalKb = value;
        else if (key == "SwapFree")
            facts.swapFreeKb = value;
    }
}

SystemFacts ReadSystemFacts()
{
    SystemFacts facts;
    facts.osName = QSysInfo::prettyProductName().toStdString();
    utsname system {};
    if (uname(&system) == 0) {
        int major = 0, minor = 0;
        // Keeps just the first two numbers of the kernel release: "6.8.0-45-generic" becomes
        // "6.8". If two numbers can't be read, osVersion stays empty and AboutRows leaves its row
        // out.
        if (std::sscanf(system.release, "%d.%d", &major, &minor) == 2)
            facts.osVersion = std::to_string(major) + "." + std::to_string(minor);
        facts.osBuild = system.version;
    }
    facts.osFolder = "/";
    std::ifstream meminfo("/proc/meminfo");
    if (meminfo) {
        std::ostringstream text;
        text << meminfo.rdbuf();
        ParseMemInfo(text.str(), facts);
    }
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Real file systems sit on a device; the kernel's own (proc, tmpfs, ...) do not.
        if (!volume.isValid() || !volume.isReady() || !volume.device().startsWith("/dev/"))
            continue;
        // QStorageInfo reports -1 when the size is unknown; the check must come before the cast,
        // which would turn -1 into an enormous unsigned count.
        const qint64 free = volume.bytesAvailable();
        if (free >= 0)
            facts.drives.push_back({ volume.rootPath().toStdString(), static_cast<std::uint64_t>(free) });
    }
    return facts;
}

std::string FormatKilobytes(std::uint64_t kilobytes)
{
    std::string number = std::to_string(kilobytes);
    InsertThousandsSeparators(number);
    // The drawing code in CAboutDlg recognises memory rows by this "KB" ending, so the two must
    // change together.
    return fill("%sKB", number);
}

// Builds the rows in display order. Empty strings are dropped, but a memory figure is tested for
// presence and not for value, so a reading of zero still shows as "0KB".
std::vector<AboutRow> AboutRows(const SystemFacts& facts)
{
    std::vector<AboutRow> rows;
    auto add = [&](const char* name, const std::string& value) {
        if (!value.empty())
            rows.push_back({ name, value });
    };
    add("OS Name", facts.osName);
    add("OS Version", facts.osVersion);
    add("OS Build", facts.osBuild);
    add("OS Folder", facts.osFolder);
    if (facts.memTotalKb)
        rows.push_back({ "Total Physical Memory", FormatKilobytes(*facts.memTotalKb) });
    if (facts.memAvailableKb)
        rows.push_back({ "Free Physical Memory", FormatKilobytes(*facts.memAvailableKb) });
    // A free count above the total is no reading at all.
    if (facts.swapTotalKb && facts.swapFreeKb && *facts.swapFreeKb <= *facts.swapTotalKb)
        rows.push_back({ "Paging File Used", FormatKilobytes(*facts.swapTotalKb - *facts.swapFreeKb) });
    // This needs SwapFree alone, so the row can appear when the one for used space does not. With
    // a total of 2000 and 1500 free, the rows show 500KB used and 1,500KB remaining.
    if (facts.swapFreeKb)
        rows.push_back({ "Paging File Remaining", FormatKilobytes(*facts.swapFreeKb) });
    // Drive sizes arrive in bytes and the division rounds down: 1,048,575 bytes show as "1,023KB".
    for (const SystemFacts::Drive& drive : facts.drives)
        rows.push_back({ fill("Drive %s Free Space", drive.root), FormatKilobytes(drive.freeBytes / 1024) });
    return rows;
}

CAboutDlg::CAboutDlg(const SystemFacts& facts, QWidget* parent)
    : QDialog(parent)
    , list_(new QTreeWidget)
{
    setObjectName("100");
    setWindowTitle("About Image Quillory");
    setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    // The widgets below are created without a parent; joining the dialog's layout makes them its
    // children, so the dialog deletes them.
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_DesktopIcon).pixmap(32, 32));
    top->addWidget(icon);
    // The loaded text serves as the format, with the version filled in first and the build second.
    auto* version = new QLabel(QString::fromStdString(
        fill(LoadResText(IDS_ABOUT_VERSION), LoadResCString(IDS_VERSION), LoadResCString(IDS_BUILD))));
    version->setObjectName("1691");
    top->addWidget(version, 1);
    layout->addLayout(top);

    list_->setObjectName("1010");
    list_->setToolTip(QString::fromStdString(LoadResCString(IDS_TIP_ABOUT_LIST)));
    list_->setColumnCount(2);
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setAllColumnsShowFocus(true);
    list_->setUniformRowHeights(true);
    for (const AboutRow& row : AboutRows(facts)) {
        auto* item
            = new QTreeWidgetItem(list_, { QString::fromStdString(row.name), QString::fromStdString(row.value) });
        // Matches the "Drive %s Free Space" names made in AboutRows. Drive values end in "KB" as
        // well, so the icon choice has to test for a drive before memory.
        const bool drive = row.name.rfind("Drive ", 0) == 0;
        const bool memory = row.value.size() > 2 && row.value.compare(row.value.size() - 2, 2, "KB") == 0;
        item->setIcon(0,
            style()->standardIcon(drive ? QStyle::SP_DriveHDIcon
                    : memory            ? QStyle::SP_FileIcon
                                        : QStyle::SP_ComputerIcon));
    }
    layout->addWidget(list_, 1);

    auto* ok = new QPushButton("OK");
    ok->setObjectName("1");
    ok->setDefault(true);
    ok->setToolTip(QString::fromStdString(LoadResCString(IDS_TIP_ABOUT_OK)));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    resize(440, 320);
    // Both columns fit their contents; the first takes what is left of the width.
    list_->resizeColumnToContents(0);
    list_->resizeColumnToContents(1);
    const int spare = list_->viewport()->width() - list_->columnWidth(0) - list_->columnWidth(1);
    if (spare > 0)
        list_->setColumnWidth(0, list_->columnWidth(0) + spare);
}

// The table is built on the first call and shared afterwards. Row position links it to m_flags and
// boxes_, so it must stay fixed while a dialog exists.
const std::vector<AssociationChoice>& AssociationChoices()
{
    using F = AssociationFormat;
    static const std::vector<AssociationChoice> choices = {
        { 1572, "BMP/RLE -  Standard Windows Bitmap", ".bmp|", int(F::Bmp) },
        { 1446, "GIF - Graphics Interchange Format ", ".gif|", int(F::Gif) },
        { 1445, "JPEG - Joint Photographic Experts Group", ".jpg|.jpeg|.jpe|", int(F::Jpeg) },
        { 1370, "PCD - Kodak Photo CD", ".pcd|", int(F::PhotoCd) },
        { 1573, "PCX - PC Exchange", ".pcx|", int(F::Pcx) },
        { 1369, "PNG - Portable Network Graphics ", ".png|", int(F::Png) },
        { 1574, "TGA - Truevision Targa", ".tga|", int(F::Tga) },
        { 1576, "TIFF - Tagged-Image File Format ", ".tif|.tiff|", int(F::Tiff) },
        { 1575, "VKA - Image Quillory  (Default)", ".vka|", int(F::Vka) },
        { 1577, "PSD - Adobe Photoshop", ".psd|", int(F::Psd) },
        { 1578, "PSP - JASC Paint Shop Pro", ".psp|", int(F::Psp) },
        { 1579, "Digital Camera Raw Files", ".crw|.cr2|.nef|.dng|.x3f|.raf|.orf|.mrw|.kdc|.k25|.dcr|", int(F::Raw) },
    };
    return choices;
}

CAssociationDlg::CAssociationDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("396");
    setWindowTitle("Association");
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel("Please check off the file formats for Image Quillory as you default image editing "
                            "program. To remove the assocaiation simply uncheck the box.");
    note->setWordWrap(true);
    layout->addWidget(note);
    for (const AssociationChoice& choice : AssociationChoices()) {
        // A format counts as ours only when every one of its extensions is.
        bool ours = true;
        // Only pieces closed by a bar are checked, so the last extension needs one too.
        // ".jpg|.jpeg|.jpe|" has bars at 4, 10 and 15, giving three extensions; the search from 16
        // then finds none and ends the loop.
        const std::string list = choice.extensions;
        for (std::size_t start = 0, bar; (bar = list.find('|', start)) != std::string::npos; start = bar + 1)
            ours = ours && IsAssociatedWithApp(list.substr(start, bar - start));
        // Flag and box are appended in the same pass, which keeps both vectors equal in length and
        // in table order.
        m_flags.push_back(ours);
        auto* box = new QCheckBox(choice.text);
        box->setObjectName(QString::number(choice.controlId));
        box->setChecked(ours);
        layout->addWidget(box);
        boxes_.push_back(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    // QDialog::accept is virtual, so OK reaches the override below and stores the ticks first.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Copies the boxes into m_flags before the base class closes the dialog and signals acceptance.
// Cancel does not come through here, so the flags then keep the state found at opening.
void CAssociationDlg::accept()
{
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        m_flags[i] = boxes_[i]->isChecked();
    QDialog::accept();
}

// Moves each flag from its table row to the slot numbered by its format: the third row's flag
// lands at the value of AssociationFormat::Jpeg. Formats without a row stay false, and every
// format in the table must be below Count.
std::vector<bool> CAssociationDlg::TickedFormats() const
{
    std::vector<bool> ticked(static_cast<std::size_t>(AssociationFormat::Count), false);
    for (std::size_t i = 0; i < m_flags.size(); ++i)
        ticked[static_cast<std::size_t>(AssociationChoices()[i].format)] = m_flags[i];
    return ticked;
}

// Returns false on Cancel, with nothing applied. After OK it returns true even if there is no
// application object to take the choice.
bool RunFileAssociations(QWidget* owner)
{
    CAssociationDlg dialog(owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (CEngineApp* app = TheEngineApp())
        app->ApplyFileAssociations(dialog.TickedFormats());
    return true;
}

} // namespace engine
