// Printers that print to numbered PDF files in a scratch folder, and the poppler tools that read
// what they printed: every printer made gets a file of its own, so jobs in a row can be told apart.
#pragma once

#include "engine/browser/ui/PrintJobs.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace enginetest {

class PdfPrinters {
public:
    // Letter paper at the resolution, with margins (inches) around the printable area.
    explicit PdfPrinters(const std::string& name, int dpi = 100, double marginInches = 0.25)
        : folder_(std::filesystem::path(TESS_BUILD_DIR) / ("pdf_" + name))
        , dpi_(dpi)
        , margin_(marginInches)
    {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        engine::SetPrinterFactory([this] { return make(); });
    }
    ~PdfPrinters() { engine::SetPrinterFactory({}); }

    std::unique_ptr<QPrinter> make()
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setResolution(dpi_);
        printer->setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), orientation,
            QMarginsF(margin_, margin_, margin_, margin_), QPageLayout::Inch));
        printer->setOutputFileName(QString::fromStdString(fileOf(++made_)));
        return printer;
    }
    // The printers that printed, in the order they were made: job n (from 1) and their count.
    // Printers only asked for their page print nothing.
    std::string job(int n) const
    {
        for (int i = 1, found = 0; i <= made_; ++i)
            if (std::filesystem::exists(fileOf(i)) && ++found == n)
                return fileOf(i);
        return fileOf(0);
    }
    int jobs() const
    {
        int found = 0;
        for (int i = 1; i <= made_; ++i)
            found += std::filesystem::exists(fileOf(i));
        return found;
    }
    const std::filesystem::path& folder() const { return folder_; }

    QPageLayout::Orientation orientation = QPageLayout::Portrait;

private:
    std::string fileOf(int n) const { return (folder_ / ("printer" + std::to_string(n) + ".pdf")).string(); }
    std::filesystem::path folder_;
    int dpi_;
    double margin_;
    int made_ = 0;
};

// What a command prints on its standard output.
inline std::string CommandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// The PDF's page count by pdfinfo; -1 when it cannot be read.
inline int PdfPages(const std::string& pdf)
{
    const std::string info = CommandOutput("pdfinfo '" + pdf + "' 2>/dev/null");
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// Page n (from 1) rendered at the resolution.
inline QImage PdfPage(const std::string& pdf, int page, int dpi)
{
    const std::string stem = pdf + ".page" + std::to_string(page);
    CommandOutput("pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " + std::to_string(page)
        + " -singlefile -png '" + pdf + "' '" + stem + "'");
    return QImage(QString::fromStdString(stem + ".png"));
}

} // namespace enginetest
