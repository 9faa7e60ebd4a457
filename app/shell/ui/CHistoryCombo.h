// A combo box whose list is a history kept in the profile: newest first, no repeats, at most
// ten entries, and the text last shown restored.
#pragma once

#include <QComboBox>

#include <string>

namespace app {

class CHistoryCombo : public QComboBox {
    Q_OBJECT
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

    int maxEntries() const { return maxEntries_; }

private:
    std::string currentEntryKey() const;

    std::string section_;
    std::string prefix_;
    std::string currentKey_;
    bool restoreCurrent_ = true;
    int maxEntries_ = 10;
};

} // namespace app
