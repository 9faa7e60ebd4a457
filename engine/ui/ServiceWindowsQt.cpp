// The save-file dialog and the clipboard for the document's service commands.
#include "engine/ui/ServiceWindowsQt.h"

#include "engine/core/DibImage.h"
#include "engine/core/Utilities.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/FrameFileRoads.h"
#include "engine/ui/HtmlCodeDialogs.h"
#include "engine/ui/PrintServices.h"
#include "platform/msgbox.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QPrinter>

namespace engine {

// Answers the document's requests for windows in three ways. File choosing, the clipboard, panels
// and the HTML code dialogs are handled here with Qt and the main frame. Backlighting, the dark
// room bar and printing go through functions that other code installs in function-local statics.
// The remaining dialogs are forwarded to one installed QtServiceWindows object, and when there is
// none each method gives its own fallback, in most cases a cancel. Installation therefore has to
// come before the first request that needs it.
QStringList NameFiltersFromTable(const std::string& filter)
{
    QStringList filters;
    const QStringList parts = QString::fromUtf8(filter).split(QLatin1Char('|'));
    // The pieces are taken in pairs: "Wave|*.wav;*.snd|" splits into "Wave", "*.wav;*.snd" and an
    // empty tail, and gives "Wave (*.wav *.snd)". The i + 1 bound drops a last piece that has no
    // partner, such as that tail.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // An empty name ends the list, so pairs after a doubled bar at a name's place are not
        // read.
        if (parts[i].isEmpty())
            break;
        // Qt reads the patterns from the last parentheses; ';' separates them in the table.
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters;
}

std::optional<std::string> RunSaveFileDialog(const SaveFileRequest& request, int* filterEntry)
{
    FileDialogRequest files;
    files.title = request.title;
    files.folder = request.folder;
    files.filter = request.filter;
    // Entries are counted from 1, so a caller that passes no pointer starts on the first filter.
    files.filterIndex = filterEntry ? *filterEntry : 1;
    files.preview = request.preview;
    files.fileName = request.startName;
    files.defaultExtension = request.defaultExtension;
    const std::optional<FileDialogAnswer> answer = GetFileDialogProvider().RunSave(QApplication::activeWindow(), files);
    if (!answer || answer->paths.empty())
        return std::nullopt;
    // Written only after a choice was made; on a cancel the caller's entry keeps its old value.
    if (filterEntry)
        *filterEntry = answer->filterIndex;
    return answer->paths.front();
}

std::optional<std::string> QtServiceWindows::ChooseSaveFile(const SaveFileRequest& request)
{
    // A request with a preview goes to the frame's provider, the others to a plain QFileDialog.
    // The null pointer means that the filter entry the user picked is not reported back.
    if (request.preview)
        return RunSaveFileDialog(request, nullptr);
    QFileDialog dialog(QApplication::activeWindow(), QString::fromUtf8(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(NameFiltersFromTable(request.filter));
    dialog.setDefaultSuffix(QString::fromUtf8(request.defaultExtension));
    if (!request.folder.empty())
        dialog.setDirectory(QString::fromUtf8(request.folder));
    // A wildcard start name only stands for the filter, which the dialog already shows.
    if (!request.startName.empty() && request.startName.find('*') == std::string::npos)
        dialog.selectFile(QString::fromUtf8(request.startName));
    // The dialog runs modally, and the path is read from it afterwards, while it is still alive on
    // the stack.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

namespace {

// Null while no window host is installed or the host has no main frame, so each caller has to test
// the result.
CMainFrame* runningFrame()
{
    QtEngineWindowHost* host = EngineWindows();
    return host ? host->mainFrame() : nullptr;
}

} // namespace

bool QtServiceWindows::IsPanelVisible(PanelKind kind)
{
    CMainFrame* frame = runningFrame();
    QWidget* panel = frame ? frame->PanelWindow(kind) : nullptr;
    // isVisible is also false for a panel whose parent window is hidden, even if the panel itself
    // was never closed.
    return panel && panel->isVisible();
}

void QtServiceWindows::ShowPanel(PanelKind kind, bool show)
{
    if (CMainFrame* frame = runningFrame())
        frame->SetPanelShown(kind, show);
}

void QtServiceWindows::SetClipboardText(const std::string& text)
{
    QApplication::clipboard()->setText(QString::fromUtf8(text));
}

int QtServiceWindows::SendMailWithFiles(const std::vector<std::string>& files)
{
    // The qualifier is needed: the bare name would find this member first, and the call would
    // recurse without end.
    return engine::SendMailWithFiles(files);
}

// ---- adjustment dialogs and the dark room bar ----

std::function<bool(BacklightingAdjustment&)>& QtServiceWindows::BacklightingDialog()
{
    // Returned by reference, so installing a dialog means assigning to the result. Being a local
    // static, it is constructed on the first call, which lets an installer run even during static
    // initialization.
    static std::function<bool(BacklightingAdjustment&)> dialog;
    return dialog;
}

std::function<void()>& QtServiceWindows::DarkRoomBarReset()
{
    static std::function<void()> reset;
    return reset;
}

bool QtServiceWindows::RunBacklighting(BacklightingAdjustment& adjustment)
{
    // An empty std::function tests false, which here reads as a cancel; calling it unchecked would
    // throw std::bad_function_call.
    return BacklightingDialog() && BacklightingDialog()(adjustment);
}

void QtServiceWindows::ResetDarkRoomBar()
{
    // The first pair of parentheses fetches the stored function, the second calls it.
    if (DarkRoomBarReset())
        DarkRoomBarReset()();
}

// ---- HTML code dialogs ----

std::optional<std::string> QtServiceWindows::RunAddImageCode(CImageDoc&, const std::string& path)
{
    CAddImageCodeDlg dialog(QApplication::activeWindow());
    dialog.m_strImageSource = path;
    // Called by hand, after the image source is set and before exec, so the path is already in the
    // dialog when its setup runs.
    dialog.OnInitDialog();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.m_strCode;
}

std::optional<std::string> QtServiceWindows::RunAddColorCode(CImageDoc&, platform::COLORREF colour)
{
    CAddColorCodeDlg dialog(QApplication::activeWindow());
    dialog.m_color = colour;
    // The same order as in RunAddImageCode: first the colour, then the setup, then the modal run.
    dialog.OnInitDialog();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.m_strCode;
}

// ---- effect dialogs ----

namespace {

// A reference to the pointer itself, so that SetEffectDialogs can swap it in place. The object is
// not owned here and must outlive its installation.
QtServiceWindows*& effectDialogs()
{
    static QtServiceWindows* dialogs = nullptr;
    return dialogs;
}

// The installed dialogs, unless they are this object itself (their own base).
QtServiceWindows* effectDialogsBesides(const QtServiceWindows* self)
{
    // The installed object is a QtServiceWindows too. If it does not override a method, the
    // version in this file runs with the installed object as self, and forwarding would call the
    // same method again forever. Null makes it take the fallback instead.
    QtServiceWindows* dialogs = effectDialogs();
    return dialogs != self ? dialogs : nullptr;
}

} // namespace

QtServiceWindows* QtServiceWindows::SetEffectDialogs(QtServiceWindows* dialogs)
{
    // After the swap the parameter holds the earlier pointer, which goes back to the caller, who
    // can reinstall it later. Passing null uninstalls the dialogs.
    std::swap(effectDialogs(), dialogs);
    return dialogs;
}

void QtServiceWindows::ShowColorTableWindow(CImageDoc& document)
{
    if (QtServiceWindows* dialogs = effectDialogsBesides(this))
        dialogs->ShowColorTableWindow(document);
}

void QtServiceWindows::HideColorTableWindow(CImageDoc& document)
{
    if (QtServiceWindows* dialogs = effectDialogsBesides(this))
        dialogs->HideColorTableWindow(document);
}

void QtServiceWindows::MarkColorTableColor(CImageDoc& document, platform::COLORREF colour, bool nearest)
{
    if (QtServiceWindows* dialogs = effectDialogsBesides(this))
        dialogs->MarkColorTableColor(document, colour, nearest);
}

bool QtServiceWindows::RunOneValueDialog(CImageDoc& document, COneValueFloatDlg& dialog)
{
    QtServiceWindows* dialogs = effectDialogsBesides(this);
    // Without installed dialogs the && stops at the null pointer and the answer is false, the same
    // as a cancel; the dialog object is then left untouched. The other forwarded questions that
    // return bool follow this pattern, except RunSaveOptionsDialog.
    return dialogs && dialogs->RunOneValueDialog(document, dialog);
}

bool QtServiceWindows::RunTwoValueDialog(CImageDoc& document, CTwoValueDlg& dialog)
{
    QtServiceWindows* dialogs = effectDialogsBesides(this);
    return dialogs && dialogs->RunTwoValueDialog(document, dialog);
}

bool QtServiceWindows::RunAddNoiseDialog(CImageDoc& document, CAddNoiseDlg& dialog)
{
    QtServiceWindows* dialogs = effectDialogsBesides(this);
    return dialogs && dialogs->RunAddNoiseDialog(document, dialog);
}

bool QtServiceWindows::RunMotionBlurDialog(CImageDoc& document, CMotionBlurDlg& dialog)
{
    QtServiceWindows* dialogs = effectDialogsBesides(this);
    return dialogs && dialogs->RunMotionBlurDialog(document, dialog);
}

bool QtServiceWindows::RunEmbossDialog(CImageDoc& document, CEmbossDlg& dialog)
{
    QtServiceWindows* dialogs = effectDialogsBesides(this);
    return dialogs && dialogs->RunEmbossDialog(document, dialog);
}

void QtServiceWindows::ShowFrameDialog(CImageDoc& document)
{
    if (QtServiceWindows* dialogs = effectDialogsBesides(this))
        dialogs->ShowFrameDialog(document);
}

bool QtServiceWindows::IsFrameDialogOpen(const CImageDoc& document)
{
    QtServiceWindows* dialogs = effectDialogsBesides(this);
    // With no dialogs installed, no frame dialog counts as open.
    return dialogs && dialogs->IsFrameDialogOpen(document);
}

bool QtServiceWindows::RunLightingDialog(CImageDoc& document, CDibImage& image)
{
    QtServiceWindows* dialogs = effectDialogsBesides(this);
    return dialogs && dialogs->RunLightingDialog(document, image);
}

bool QtServiceWindows::RunFuzzyBorderDialog(CFuzzyBorderDlg& dialog)
{
    QtServiceWindows* dialogs = effectDialogsBesides(this);
    return dialogs && dialogs->RunFuzzyBorderDialog(dialog);
}

bool QtServiceWindows::RunDecorativeBorderDialog(CDecorativeBorderDlg& dialog)
{
    QtServiceWindows* dialogs = effectDialogsBesides(this);
    return dialogs && dialogs->RunDecorativeBorderDialog(dialog);
}

bool QtServiceWindows::RunDropShadowDialog(CDropShadowDlg& dialog)
{
    QtServiceWindows* dialogs = effectDialogsBesides(this);
    return dialogs && dialogs->RunDropShadowDialog(dialog);
}

bool QtServiceWindows::RunGlowDialog(CGlowDlg& dialog)
{
    QtServiceWindows* dialogs = effectDialogsBesides(this);
    return dialogs && dialogs->RunGlowDialog(dialog);
}

bool QtServiceWindows::RunRoundCornersDialog(CRoundCornersDlg& dialog)
{
    QtServiceWindows* dialogs = effectDialogsBesides(this);
    return dialogs && dialogs->RunRoundCornersDialog(dialog);
}

void QtServiceWindows::DocumentContentsDeleted(CImageDoc& document)
{
    // A notification, not a question: with no dialogs installed it is simply dropped.
    if (QtServiceWindows* dialogs = effectDialogsBesides(this))
        dialogs->DocumentContentsDeleted(document);
}

// ---- layer location, new layer and image information dialogs ----

bool QtServiceWindows::RunNewLayerDialog(CImageDoc& document, NewImageChoice& choice)
{
    QtServiceWindows* dialogs = effectDialogsBesides(this);
    return dialogs && dialogs->RunNewLayerDialog(document, choice);
}

void QtServiceWindows::RunLayerLocationDialog(CImageDoc& document, CSprite* layer)
{
    if (QtServiceWindows* dialogs = effectDialogsBesides(this))
        dialogs->RunLayerLocationDialog(document, layer);
}

bool QtServiceWindows::IsLayerLocationOpen()
{
    QtServiceWindows* dialogs = effectDialogsBesides(this);
    return dialogs && dialogs->IsLayerLocationOpen();
}

void QtServiceWindows::ShowImageInformation(CImageDoc& document)
{
    if (QtServiceWindows* dialogs = effectDialogsBesides(this))
        dialogs->ShowImageInformation(document);
}

// ---- printing ----

bool QtServiceWindows::RunPrintSheet(CImageDoc&)
{
    const PrintServices& print = GetPrintServices();
    // The document is not passed on; the sheet gets only the active window as its owner.
    return print.runPrintSheet && print.runPrintSheet(QApplication::activeWindow());
}

void QtServiceWindows::PrintImageWithOptions(const CDibImage& image, const std::string& path)
{
    // One number in two roles: the result that printImageWithLayout is compared with, and the
    // string resource shown to the user.
    constexpr int kErrorPrintingFile = 48007;
    const PrintServices& print = GetPrintServices();
    if (!print.printImageWithLayout || !image.dib)
        return;
    // Without a printer the printing gives up before any job: said, not passed over in silence.
    const bool printer = print.createPrinter && print.createPrinter();
    // The printer made above serves only as a test and is destroyed at once. If there is none, the
    // || skips the printing and goes straight to the message. Any result other than 48007 passes
    // without a message.
    if (!printer || print.printImageWithLayout(image.dib, path) == kErrorPrintingFile)
        platform::MessageBox(LoadResCString(kErrorPrintingFile));
}

namespace {

PrintServices& InstalledPrintServices()
{
    // Starts with every function pointer null, which is why users of the table test a member
    // before calling it.
    static PrintServices services;
    return services;
}

} // namespace

// Copies the whole table over the old one, so a member left unset by the caller becomes null
// again, whatever was installed before.
void SetPrintServices(const PrintServices& services) { InstalledPrintServices() = services; }

// The reference is to the live table, so a later SetPrintServices shows through it.
const PrintServices& GetPrintServices() { return InstalledPrintServices(); }

// ---- fill, trim, canvas size and resize dialogs ----

bool QtServiceWindows::RunFillDialog(CImageDoc& document, FillDialogValues& values)
{
    QtServiceWindows* dialogs = effectDialogsBesides(this);
    return dialogs && dialogs->RunFillDialog(document, values);
}

bool QtServiceWindows::RunTrimDialog(TrimDialogValues& values)
{
    QtServiceWindows* dialogs = effectDialogsBesides(this);
    return dialogs && dialogs->RunTrimDialog(values);
}

bool QtServiceWindows::RunCanvasSizeDialog(CanvasSizeValues& values)
{
    QtServiceWindows* dialogs = effectDialogsBesides(this);
    return dialogs && dialogs->RunCanvasSizeDialog(values);
}

bool QtServiceWindows::RunResizeDialog(ResizeDialogValues& values)
{
    QtServiceWindows* dialogs = effectDialogsBesides(this);
    return dialogs && dialogs->RunResizeDialog(values);
}

// ---- selection dialogs ----

bool QtServiceWindows::RunSelectionDialog(unsigned command, int& pixels, bool& edge)
{
    QtServiceWindows* dialogs = effectDialogsBesides(this);
    // Without the dialogs this returns false and leaves pixels and edge as the caller set them.
    return dialogs && dialogs->RunSelectionDialog(command, pixels, edge);
}

void QtServiceWindows::ShowSelectByColorDialog(CImageObjectView& view)
{
    if (QtServiceWindows* dialogs = effectDialogsBesides(this))
        dialogs->ShowSelectByColorDialog(view);
}

void QtServiceWindows::ShowColorInfo(platform::COLORREF colour, int index)
{
    if (QtServiceWindows* dialogs = effectDialogsBesides(this))
        dialogs->ShowColorInfo(colour, index);
}

void QtServiceWindows::ShowRectInfo(const platform::RECT* rect)
{
    if (QtServiceWindows* dialogs = effectDialogsBesides(this))
        dialogs->ShowRectInfo(rect);
}

// ---- convert and optimize dialog ----

void QtServiceWindows::ShowConvertOptimize(CImageDoc& document)
{
    if (QtServiceWindows* dialogs = effectDialogsBesides(this))
        dialogs->ShowConvertOptimize(document);
}

// ---- save image, save options and Save As dialogs ----

SaveImageAnswer QtServiceWindows::RunSaveImage(
    CImageDoc& document, const CDibImage& image, bool indexed, const std::string& prompt)
{
    if (QtServiceWindows* dialogs = effectDialogsBesides(this))
        return dialogs->RunSaveImage(document, image, indexed, prompt);
    // The qualified call runs the base class's version directly, without virtual dispatch, which
    // would lead back into this override.
    return ServiceWindows::RunSaveImage(document, image, indexed, prompt);
}

bool QtServiceWindows::RunSaveOptionsDialog(SaveOptionValues& values)
{
    QtServiceWindows* dialogs = effectDialogsBesides(this);
    // The reverse of the other dialogs: with none installed the answer is true, so the save goes
    // on with the values as they came in.
    return !dialogs || dialogs->RunSaveOptionsDialog(values);
}

std::optional<std::string> QtServiceWindows::ChooseSaveImageAs(const SaveFileRequest& request, int& filterEntry)
{
    if (QtServiceWindows* dialogs = effectDialogsBesides(this))
        return dialogs->ChooseSaveImageAs(request, filterEntry);
    // This fallback leaves filterEntry unchanged, as ChooseSaveFile has no way to report the
    // filter. The call is virtual, so a derived class's own ChooseSaveFile is used here.
    return ChooseSaveFile(request);
}

} // namespace engine
