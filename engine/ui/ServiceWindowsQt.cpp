// The save-file dialog and the clipboard for the document's service commands.
#include "engine/ui/ServiceWindowsQt.h"

#include "engine/core/DibImage.h"
#include "engine/core/Utilities.h"
#include "engine/ui/PrintServices.h"
#include "platform/msgbox.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>

namespace engine {

QStringList NameFiltersFromTable(const std::string& filter)
{
    QStringList filters;
    const QStringList parts = QString::fromUtf8(filter).split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        // Qt reads the patterns from the last parentheses; ';' separates them in the table.
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters;
}

std::optional<std::string> QtServiceWindows::ChooseSaveFile(const SaveFileRequest& request)
{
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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

bool QtServiceWindows::IsPanelVisible(PanelKind)
{
    return false;
}

void QtServiceWindows::ShowPanel(PanelKind, bool) { }

void QtServiceWindows::SetClipboardText(const std::string& text)
{
    QApplication::clipboard()->setText(QString::fromUtf8(text));
}

// ---- printing ----

bool QtServiceWindows::RunPrintSheet(CImageDoc&)
{
    const PrintServices& print = GetPrintServices();
    return print.runPrintSheet && print.runPrintSheet(QApplication::activeWindow());
}

void QtServiceWindows::PrintImageWithOptions(const CDibImage& image, const std::string& path)
{
    constexpr int kErrorPrintingFile = 48007;
    const PrintServices& print = GetPrintServices();
    if (print.printImageWithLayout && image.dib && print.printImageWithLayout(image.dib, path) == kErrorPrintingFile)
        platform::MessageBox(LoadResCString(kErrorPrintingFile));
}

namespace {

PrintServices& InstalledPrintServices()
{
    static PrintServices services;
    return services;
}

} // namespace

void SetPrintServices(const PrintServices& services) { InstalledPrintServices() = services; }

const PrintServices& GetPrintServices() { return InstalledPrintServices(); }

} // namespace engine
