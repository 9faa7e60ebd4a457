// A combo box whose list is a history kept in the profile: newest first, no repeats, at most
// ten entries, and the text last shown restored.
#pragma once

#include "platform/archive.h"

#include <QComboBox>

#include <string>

namespace app {

class CHistoryCombo : public QComboBox, public platform::CObject {
    Q_OBJECT
    TESS_DECLARE_SERIAL(CHistoryCombo)
public:
    explicit CHistoryCombo(bool allowSort = false, QWidget* parent = nullptr);

    // Fills the list from the profile keys prefix0, prefix1, ... of the section, stopping at the
    // first empty value or the maximum; with restoreCurrent also selects (or, editable, shows)
    // the text stored under the current-entry key (empty: the prefix, or "Last" without one).
    // Returns the last value read. An empty section changes nothing and returns "".
    QString LoadHistory(const std::string& section, const std::string& keyPrefix, bool restoreCurrent = true,
                        const std::string& currentKey = {});
    // Puts the trimmed text at the top, drops an older equal entry (ignoring case) and entries
    // beyond the maximum, selects it; returns its index, 0.
    int AddToHistory(const QString& text);
    // Adds the shown text; with onlyIfNotEmpty an empty text is not added.
    void AddCurrentText(bool onlyIfNotEmpty = true);
    // Writes the list under prefix0, prefix1, ..., removes numbered keys left over and, with
    // restoreCurrent, stores the shown text under the current-entry key. Nothing without a section.
    void SaveHistory(bool addCurrentFirst = true);

    // Storing adds the shown text first, then writes a 16-bit count, the entries and the shown
    // text; loading refills the list and selects (or, editable, shows) the stored text. A short
    // or damaged archive throws ArchiveException with the list as far as it was read.
    void Serialize(platform::CArchive& ar) override;

    int maxEntries() const { return maxEntries_; }
    // Completion of typed text from the list; off unless asked for.
    void SetAutoComplete(bool on);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string currentEntryKey() const;
    void selectOrShow(const QString& text);
    void completeTypedText(const QString& typed);

    std::string section_;
    std::string prefix_;
    std::string currentKey_;
    bool restoreCurrent_ = true;
    int maxEntries_ = 10;
    bool autoComplete_ = false;
    bool completeNow_ = false;
};

} // namespace app
