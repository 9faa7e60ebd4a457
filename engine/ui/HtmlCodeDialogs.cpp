// The HTML code dialogs.
#include "engine/ui/HtmlCodeDialogs.h"

#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/core/ui/DibPaint.h"
#include "engine/document/CImageDoc.h"
#include "engine/res/resource.h"
#include "engine/ui/ChooseColorSheet.h"
#include "engine/ui/FrameFileRoads.h"
#include "engine/ui/ServiceWindowsQt.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/png.h"
#include "platform/profile.h"
#include "platform/waitcursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace engine {

namespace {

// The spacing and size edits take any number a picture could have.
constexpr int kLargestCodeNumber = 1 << 20;

QString qtext(const std::string& s) { return QString::fromStdString(s); }

// The control's number becomes its object name, so the edit made for 5130 can be found as "5130".
QSpinBox* numberEdit(QWidget* parent, int id)
{
    auto* edit = new QSpinBox(parent);
    edit->setObjectName(QString::number(id));
    edit->setRange(0, kLargestCodeNumber);
    return edit;
}

// Item texts come from consecutive string ids starting at firstText, or from ids when that list is
// given. The list is indexed unchecked, so it must hold at least count entries.
QComboBox* combo(QWidget* parent, int id, unsigned firstText, int count, const std::vector<unsigned>& ids = {})
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::number(id));
    for (int i = 0; i < count; ++i)
        box->addItem(qtext(LoadResCString(ids.empty() ? firstText + static_cast<unsigned>(i) : ids[static_cast<std::size_t>(i)])));
    return box;
}

} // namespace

// ---- both ----

void CodeDialog::OnInitDialog()
{
    // The fields go into the controls before the first build, because a build reads the controls
    // back into the fields and would otherwise replace the starting values with blanks.
    putControls();
    ready_ = true;
    buildCode();
}

void CodeDialog::accept()
{
    // Builds once more before closing, so the code the caller finds matches the controls as they
    // stood at the end.
    buildCode();
    QDialog::accept();
}

// ---- Add Image Code ----

CAddImageCodeDlg::CAddImageCodeDlg(QWidget* parent)
    : CodeDialog(parent)
    , m_nPathType(platform::GetProfileInt("html image", "path", 0))
    , m_nLowPathType(platform::GetProfileInt("html image", "low res path", 0))
{
    setObjectName("350");
    setWindowTitle("Add Image Code");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // Makes one row of file edit, browse button and path type, and hands the edit and the combo
    // back through the reference parameters into the members.
    auto fileRow = [&](const char* label, int editId, int buttonId, QLineEdit*& edit, QComboBox*& type) {
        auto* row = new QHBoxLayout;
        edit = new QLineEdit(this);
        edit->setObjectName(QString::number(editId));
        auto* browseButton = new QPushButton("...", this);
        browseButton->setObjectName(QString::number(buttonId));
        type = combo(this, editId == 1208 ? 5129 : 5135, res::IDS_PATH_TYPE_FIRST, 3);
        row->addWidget(edit, 1);
        row->addWidget(browseButton);
        row->addWidget(type);
        form->addRow(label, row);
        // Worked out here and captured by value, because the click comes long after this row's
        // parameters are gone.
        const bool low = buttonId == 1017;
        connect(browseButton, &QPushButton::clicked, this, [this, low] { browse(low); });
    };
    fileRow("&Image source:", 1208, 1016, source_, pathType_);
    fileRow("&Low resoution:", 1209, 1017, lowSource_, lowPathType_);
    alt_ = new QLineEdit(this);
    alt_->setObjectName("5138");
    form->addRow("Alternate text:", alt_);
    border_ = numberEdit(this, 5130);
    hspace_ = numberEdit(this, 5117);
    vspace_ = numberEdit(this, 5131);
    form->addRow("Border size:", border_);
    form->addRow("Horizontal:", hspace_);
    form->addRow("Vertical:", vspace_);
    auto sizeRow = [&](const char* label, int id, int checkId, QSpinBox*& edit, QCheckBox*& percent) {
        auto* row = new QHBoxLayout;
        edit = numberEdit(this, id);
        percent = new QCheckBox("%", this);
        percent->setObjectName(QString::number(checkId));
        row->addWidget(edit, 1);
        row->addWidget(percent);
        form->addRow(label, row);
    };
    sizeRow("Width:", 5127, 1339, width_, widthPercent_);
    sizeRow("Height:", 5128, 1340, height_, heightPercent_);
    // "Not set" and the nine ids 65231 to 65239 make ten entries, which is the count passed to
    // combo and the 0..9 range putControls clamps to. The three have to change together.
    std::vector<unsigned> alignIds { res::IDS_ALIGN_NOT_SET };
    for (unsigned id = 65231; id <= 65239; ++id)
        alignIds.push_back(id);
    alignment_ = combo(this, 8755, 0, 10, alignIds);
    form->addRow("Alignment:", alignment_);
    code_ = new QLineEdit(this);
    code_->setObjectName("1000");
    layout->addWidget(code_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("Copy", QDialogButtonBox::AcceptRole)->setObjectName("1");
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("2");
    layout->addWidget(buttons);
    // QDialog::accept is virtual, so this connection reaches the accept override below and the
    // path types are saved.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Connected after the controls are made and filled with items, since BuildImageCode reads them
    // all. The code edit is not connected: text typed there stands until the next build writes
    // m_strCode over it.
    for (QLineEdit* edit : { source_, lowSource_, alt_ })
        connect(edit, &QLineEdit::textChanged, this, [this] { BuildImageCode(); });
    for (QSpinBox* edit : { border_, hspace_, vspace_, width_, height_ })
        connect(edit, &QSpinBox::valueChanged, this, [this] { BuildImageCode(); });
    for (QComboBox* box : { pathType_, lowPathType_, alignment_ })
        connect(box, &QComboBox::currentIndexChanged, this, [this] { BuildImageCode(); });
    // clicked comes from the user alone. The setChecked calls in putControls do not raise it.
    for (QCheckBox* box : { widthPercent_, heightPercent_ })
        connect(box, &QCheckBox::clicked, this, [this] { BuildImageCode(); });
}

void CAddImageCodeDlg::accept()
{
    // The base class builds the code first, which settles the path types stored below. Cancel goes
    // to reject and leaves the profile as it was.
    CodeDialog::accept();
    platform::WriteProfileInt("html image", "path", m_nPathType);
    platform::WriteProfileInt("html image", "low res path", m_nLowPathType);
}

void CAddImageCodeDlg::putControls()
{
    // The setters below raise the same change signals as the user's typing, and those lead back to
    // BuildImageCode. The flag marks this stretch so that a build does not start from half-filled
    // controls.
    filling_ = true;
    code_->setText(qtext(m_strCode));
    source_->setText(qtext(m_strImageSource));
    lowSource_->setText(qtext(m_strLowSource));
    alt_->setText(qtext(m_strAlt));
    // The limit is applied while the number is still unsigned: 4000000000 becomes 1048576, where a
    // direct cast to int would turn negative.
    border_->setValue(static_cast<int>(std::min<unsigned>(m_nBorder, kLargestCodeNumber)));
    hspace_->setValue(static_cast<int>(std::min<unsigned>(m_nHSpace, kLargestCodeNumber)));
    vspace_->setValue(static_cast<int>(std::min<unsigned>(m_nVSpace, kLargestCodeNumber)));
    width_->setValue(static_cast<int>(std::min<unsigned>(m_nWidth, kLargestCodeNumber)));
    height_->setValue(static_cast<int>(std::min<unsigned>(m_nHeight, kLargestCodeNumber)));
    widthPercent_->setChecked(m_bWidthPercent);
    heightPercent_->setChecked(m_bHeightPercent);
    // The index may come straight from the profile, so it is brought into the list: 7 shows the
    // last entry and -1 the first. The next takeControls stores the corrected value in the field.
    pathType_->setCurrentIndex(std::clamp(m_nPathType, 0, 2));
    lowPathType_->setCurrentIndex(std::clamp(m_nLowPathType, 0, 2));
    alignment_->setCurrentIndex(std::clamp(m_nAlignment, 0, 9));
    filling_ = false;
}

// The reverse of putControls, except that the code edit is not read: the code is a result and
// never an input.
void CAddImageCodeDlg::takeControls()
{
    m_strImageSource = source_->text().toStdString();
    m_strLowSource = lowSource_->text().toStdString();
    m_strAlt = alt_->text().toStdString();
    m_nBorder = static_cast<unsigned>(border_->value());
    m_nHSpace = static_cast<unsigned>(hspace_->value());
    m_nVSpace = static_cast<unsigned>(vspace_->value());
    m_nWidth = static_cast<unsigned>(width_->value());
    m_nHeight = static_cast<unsigned>(height_->value());
    m_bWidthPercent = widthPercent_->isChecked();
    m_bHeightPercent = heightPercent_->isChecked();
    m_nPathType = pathType_->currentIndex();
    m_nLowPathType = lowPathType_->currentIndex();
    m_nAlignment = alignment_->currentIndex();
}

// Every change of a control comes through here: the controls go into the fields, a new source is
// measured, the code is built, and the fields go back so that a measured size shows in the edits.
void CAddImageCodeDlg::BuildImageCode()
{
    if (!mayBuild())
        return;
    takeControls();
    // Measures once for each source, compared without regard to case. After a 640 x 480 picture is
    // measured, a width of 320 typed by the user stays, because the source is still the same on
    // the next build.
    if (qtext(m_strImageSource).compare(qtext(m_strMeasured), Qt::CaseInsensitive) != 0) {
        // The picture's own size; a file that cannot be read leaves the fields as they are.
        const QSize size
            = platform::PngChunksFitFile(m_strImageSource) ? QImageReader(qtext(m_strImageSource)).size() : QSize();
        // QImageReader::size() gives the dimensions without decoding the picture. A file refused
        // by the chunk check yields an invalid size and is treated like an unreadable one.
        if (size.isValid() && size.width() > 0 && size.height() > 0) {
            m_nWidth = static_cast<unsigned>(size.width());
            m_nHeight = static_cast<unsigned>(size.height());
        }
        // Stored after a failure too, so a half-typed or unreadable name is not tried again until
        // the text changes.
        m_strMeasured = m_strImageSource;
    }
    ImageCodeFields fields;
    fields.source = m_strImageSource;
    fields.sourcePathType = m_nPathType;
    fields.lowSource = m_strLowSource;
    fields.lowPathType = m_nLowPathType;
    fields.alt = m_strAlt;
    fields.border = m_nBorder;
    fields.vspace = m_nVSpace;
    fields.hspace = m_nHSpace;
    fields.alignment = m_nAlignment;
    fields.width = m_nWidth;
    fields.widthPercent = m_bWidthPercent;
    fields.height = m_nHeight;
    fields.heightPercent = m_bHeightPercent;
    // The qualifier is needed because the member function of the same name hides the free one.
    m_strCode = engine::BuildImageCode(fields);
    putControls();
}

void CAddImageCodeDlg::OnFileChosen(bool lowResolution, const std::string& path)
{
    // Picks up what the user has typed so far, since putControls would otherwise put older field
    // values over it.
    takeControls();
    (lowResolution ? m_strLowSource : m_strImageSource) = path;
    putControls();
    // Keeps the folder alone, so /pics/a/logo.png leaves /pics/a. The next browse starts there.
    platform::WriteProfileString("APP", "Open Directory", std::filesystem::path(path).parent_path().string());
    // Called directly because putControls holds back the builds its own signals would start.
    BuildImageCode();
}

void CAddImageCodeDlg::browse(bool lowResolution)
{
    // The engine's one file chooser, so the picture is picked the way every other file is.
    FileDialogRequest request;
    request.title = LoadResCString(res::IDS_GET_FILE_NAME_TITLE);
    request.folder = platform::GetProfileString("APP", "Open Directory", "");
    request.filter = LoadResCString(res::IDS_IMAGE_CODE_FILTER);
    request.filterIndex = 1;
    const std::optional<FileDialogAnswer> answer = GetFileDialogProvider().RunOpen(this, request);
    // A cancelled chooser leaves the fields, the code and the remembered folder untouched.
    if (answer && !answer->paths.empty())
        OnFileChosen(lowResolution, answer->paths.front());
}

// ---- Add Color Code ----

CAddColorCodeDlg::CAddColorCodeDlg(QWidget* parent)
    : CodeDialog(parent)
{
    setObjectName("352");
    setWindowTitle("Add Color Code");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // Seven types, matching the 0..6 clamp in putControls.
    types_ = combo(this, 1389, res::IDS_COLOR_TYPE_FIRST, 7);
    names_ = combo(this, 1500, res::IDS_COLOR_NAME_FIRST, 16);
    // The list offers sixteen names, but the user may type another text. currentTextChanged covers
    // both ways, so one connection is enough for this box.
    names_->setEditable(true);
    colourButton_ = new QPushButton(this);
    colourButton_->setObjectName("1403");
    colourButton_->setFixedSize(48, 22);
    auto* row = new QHBoxLayout;
    row->addWidget(names_, 1);
    row->addWidget(colourButton_);
    form->addRow("Select the type of color:", types_);
    form->addRow("Color:", row);
    code_ = new QLineEdit(this);
    code_->setObjectName("1000");
    layout->addWidget(code_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("Copy", QDialogButtonBox::AcceptRole)->setObjectName("1");
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("2");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(types_, &QComboBox::currentIndexChanged, this, [this] { BuildColorCode(); });
    connect(names_, &QComboBox::currentTextChanged, this, [this] { BuildColorCode(); });
    // A typed change of the code gives way to the built one at once.
    connect(code_, &QLineEdit::textChanged, this, [this] { BuildColorCode(); });
    // The chooser works on copies, so the dialog's colour and text change only if it returns true.
    connect(colourButton_, &QPushButton::clicked, this, [this] {
        takeControls();
        platform::COLORREF colour = m_color;
        std::string text = m_strColor;
        if (ChooseColorSheet(&colour, &text))
            OnColorChosen(colour, text);
    });
}

void CAddColorCodeDlg::putControls()
{
    // Needed here above all for the code edit, whose textChanged is connected to BuildColorCode:
    // setting the text would otherwise start another build from inside this one.
    filling_ = true;
    types_->setCurrentIndex(std::clamp(m_nColorType, 0, 6));
    // Set as text and not by index, because the colour need not be one of the names in the list.
    names_->setEditText(qtext(m_strColor));
    code_->setText(qtext(m_strCode));
    colourButton_->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid black;").arg(ToQColor(m_color).name()));
    filling_ = false;
}

// Leaves m_color alone: a typed name changes the text for the code but not the colour shown on the
// button.
void CAddColorCodeDlg::takeControls()
{
    m_nColorType = types_->currentIndex();
    m_strColor = names_->currentText().toStdString();
}

void CAddColorCodeDlg::BuildColorCode()
{
    if (!mayBuild())
        return;
    takeControls();
    // With no colour there is nothing to build. The last code stays and is put back, which also
    // undoes anything typed into the code edit.
    if (m_strColor.empty()) {
        putControls();
        return;
    }
    // Qualified to reach the free function, which the member of the same name hides.
    m_strCode = engine::BuildColorCode(m_nColorType, m_strColor);
    putControls();
}

void CAddColorCodeDlg::OnColorChosen(platform::COLORREF colour, const std::string& text)
{
    // Brings in the selected colour type first; putControls would otherwise reset the list to the
    // type stored earlier.
    takeControls();
    m_color = colour;
    m_strColor = text;
    putControls();
    update();
    BuildColorCode();
}

// ---- View Source ----

std::string ImageMapSourceOf(const CImageDoc& document)
{
    // The map is named after the title without its last extension: "photo.jpg" gives "photo" and
    // "photo.tar.gz" gives "photo.tar". An empty title falls back to "map".
    std::string name = std::filesystem::path(document.GetTitle()).stem().string();
    if (name.empty())
        name = "map";
    return WriteImageMap(document.drawObjects, GetEngineSettings().imageMapFormat, name);
}

// The source arrives ready made and can be edited in the dialog. The document is kept because
// SaveTo records the chosen path in it.
CViewSourceDlg::CViewSourceDlg(CImageDoc& document, const std::string& source, QWidget* parent)
    : QDialog(parent)
    , m_strSource(source)
    , document_(document)
{
    setObjectName("384");
    setWindowTitle("View Source");
    auto* layout = new QVBoxLayout(this);
    text_ = new QPlainTextEdit(qtext(source), this);
    text_->setObjectName("1306");
    layout->addWidget(text_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("Save As...", QDialogButtonBox::ActionRole)->setObjectName("3");
    buttons->addButton("Close", QDialogButtonBox::RejectRole)->setObjectName("2");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The button has the action role, which raises neither accepted nor rejected, so it is
    // connected by itself. It is looked up by the object name given above, and the two must agree.
    connect(buttons->findChild<QPushButton*>("3"), &QPushButton::clicked, this, [this] { OnSaveAs(); });
    resize(520, 360);
}

// Writes the text as it now stands in the edit, with the user's changes. On success the path is
// recorded and the dialog closes; on failure it stays open with the text intact and the document
// keeps its old path.
bool CViewSourceDlg::SaveTo(const std::string& path)
{
    m_strSource = text_->toPlainText().toStdString();
    bool written = false;
    {
        // The inner block ends the wait cursor before the message box can appear. The folder is
        // remembered whether or not the write succeeds.
        const platform::WaitCursor wait;
        platform::WriteProfileString("save", "image map folder", std::filesystem::path(path).parent_path().string());
        // The text alone: no terminating zero goes into the file.
        written = platform::WriteFileReplacing(path, m_strSource);
    }
    if (!written) {
        platform::MessageBox("Fails to write to" + path, "", platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
    document_.imageMapPath = path;
    accept();
    return true;
}

void CViewSourceDlg::OnSaveAs()
{
    FileDialogRequest request;
    request.title = LoadResCString(res::IDS_SAVE_MAP_AS);
    request.filter = LoadResCString(res::IDS_HTML_FILTER);
    request.folder = platform::GetProfileString("save", "image map folder", "");
    // Until a map folder has been remembered in the profile, the chooser starts in the one from
    // GetImageMapFolder.
    if (request.folder.empty())
        request.folder = GetImageMapFolder();
    if (!document_.imageMapFileName.empty())
        request.fileName = std::filesystem::path(document_.imageMapFileName).filename().string();
    // The engine's own dialog, without a preview: the source is text.
    request.engineDialog = true;
    const std::optional<FileDialogAnswer> answer = GetFileDialogProvider().RunSave(this, request);
    // Cancelling the chooser closes the source dialog as well, and edits made in it are dropped.
    if (!answer || answer->paths.empty()) {
        reject();
        return;
    }
    // The result needs no handling here: SaveTo has already either closed the dialog or told the
    // user of the failure.
    SaveTo(answer->paths.front());
}

} // namespace engine
