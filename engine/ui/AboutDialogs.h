// The editor's About box, with the product's version and facts about the computer, and the
// file-association dialog, whose boxes tell for which formats the editor is the chosen opener.
#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QTreeWidget;

namespace engine {

// What the About box tells of the computer, each fact missing when it could not be read.
struct SystemFacts {
    std::string osName, osVersion, osBuild, osFolder;
    std::optional<std::uint64_t> memTotalKb, memAvailableKb, swapTotalKb, swapFreeKb;
    struct Drive {
        std::string root;
        std::uint64_t freeBytes;
    };
    std::vector<Drive> drives;
};

struct AboutRow {
    std::string name, value;
    bool operator==(const AboutRow&) const = default;
};

// The memory lines of /proc/meminfo that the box shows (kilobytes); lines that are missing or
// do not read as a number stay unset.
void ParseMemInfo(const std::string& text, SystemFacts& facts);
// The facts of this computer: the OS, /proc/meminfo, and every mounted file system on a device.
SystemFacts ReadSystemFacts();
// A count of kilobytes as the box shows it: "4,194,304KB".
std::string FormatKilobytes(std::uint64_t kilobytes);
std::vector<AboutRow> AboutRows(const SystemFacts& facts);

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(const SystemFacts& facts = ReadSystemFacts(), QWidget* parent = nullptr);
    QTreeWidget* list() const { return list_; }

private:
    QTreeWidget* list_;
};

// The twelve formats of the association dialog, in its order.
struct AssociationChoice {
    unsigned controlId;
    const char* text;
    const char* extensions; // each followed by '|'
    int format; // the AssociationFormat it stands for
};
const std::vector<AssociationChoice>& AssociationChoices();

class CAssociationDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAssociationDlg(QWidget* parent = nullptr);

    // The choice, one flag per format in the dialog's order.
    std::vector<bool> m_flags;
    // The same flags in the order the engine's association functions take them.
    std::vector<bool> TickedFormats() const;

    void accept() override;

private:
    std::vector<QCheckBox*> boxes_;
};

// Runs the dialog and, on OK, records the choice. The desktop's own defaults are left alone:
// the editor cannot open a picture handed to it by the desktop, so it is never made the opener.
bool RunFileAssociations(QWidget* owner);

} // namespace engine
