// The history combo box and its profile keys.
#include "app/shell/ui/CHistoryCombo.h"

#include "platform/profile.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace app {

TESS_IMPLEMENT_SERIAL(CHistoryCombo, CObject, 0)

namespace {

std::string numberedKey(const std::string& prefix, int number)
{
    return prefix + std::to_string(number);
}

} // namespace

CHistoryCombo::CHistoryCombo(bool allowSort, QWidget* parent) : QComboBox(parent)
{
    // The list keeps the history's order unless sorting was asked for.
    setInsertPolicy(allowSort ? QComboBox::InsertAlphabetically : QComboBox::NoInsert);
    // A long name or path once used must not widen the page for good: the box takes the width
    // its page gives it, its text scrolls, and the list shows long entries shortened in the middle.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    setSizePolicy(QSizePolicy::Expanding, sizePolicy().verticalPolicy());
    view()->setTextElideMode(Qt::ElideMiddle);
}

std::string CHistoryCombo::currentEntryKey() const
{
    if (!currentKey_.empty())
        return currentKey_;
    return prefix_.empty() ? std::string("Last") : prefix_;
}

QString CHistoryCombo::LoadHistory(const std::string& section, const std::string& keyPrefix, bool restoreCurrent,
                                   const std::string& currentKey)
{
    if (section.empty())
        return {};
    clear();
    section_ = section;
    prefix_ = keyPrefix;
    restoreCurrent_ = restoreCurrent;
    currentKey_ = currentKey;
    QString last;
    for (int n = 0; n < maxEntries_; ++n) {
        last = QString::fromStdString(platform::GetProfileString(section_, numberedKey(prefix_, n)));
        if (last.isEmpty())
            break;
        addItem(last);
    }
    if (restoreCurrent_) {
        last = QString::fromStdString(platform::GetProfileString(section_, currentEntryKey()));
        if (!last.isEmpty())
            selectOrShow(last);
    }
    return last;
}

void CHistoryCombo::selectOrShow(const QString& text)
{
    int index = findText(text, Qt::MatchFixedString);
    if (index >= 0)
        setCurrentIndex(index);
    else if (isEditable())
        setEditText(text);
}

int CHistoryCombo::AddToHistory(const QString& text)
{
    const QString entry = text.trimmed();
    insertItem(0, entry);
    for (int i = 1; i < count(); ++i) {
        if (itemText(i).compare(entry, Qt::CaseInsensitive) == 0) {
            removeItem(i);
            break;
        }
    }
    while (count() > maxEntries_)
        removeItem(count() - 1);
    setCurrentIndex(0);
    return 0;
}

void CHistoryCombo::AddCurrentText(bool onlyIfNotEmpty)
{
    const QString text = currentText();
    if (onlyIfNotEmpty && text.isEmpty())
        return;
    AddToHistory(text);
}

void CHistoryCombo::SaveHistory(bool addCurrentFirst)
{
    if (section_.empty())
        return;
    if (addCurrentFirst)
        AddCurrentText(true);
    int n = 0;
    for (; n < count() && n <= maxEntries_; ++n)
        platform::WriteProfileString(section_, numberedKey(prefix_, n), itemText(n).toStdString());
    for (; n < 1000; ++n) {
        const std::string key = numberedKey(prefix_, n);
        if (platform::GetProfileString(section_, key).empty())
            break;
        platform::DeleteProfileValue(section_, key);
    }
    if (restoreCurrent_)
        platform::WriteProfileString(section_, currentEntryKey(), currentText().toStdString());
}

} // namespace app

namespace app {

void CHistoryCombo::Serialize(platform::CArchive& ar)
{
    if (ar.IsStoring()) {
        AddCurrentText(true);
        ar << static_cast<std::uint16_t>(count());
        for (int i = 0; i < count(); ++i)
            ar.WriteString(itemText(i).toStdString());
        ar.WriteString(currentText().toStdString());
        return;
    }
    clear();
    std::uint16_t entries = 0;
    ar >> entries;
    for (unsigned i = 0; i < entries; ++i)
        addItem(QString::fromStdString(ar.ReadString()));
    selectOrShow(QString::fromStdString(ar.ReadString()));
}

void CHistoryCombo::SetAutoComplete(bool on)
{
    autoComplete_ = on;
    completeNow_ = on;
    if (on && isEditable())
        connect(lineEdit(), &QLineEdit::textEdited, this, &CHistoryCombo::completeTypedText, Qt::UniqueConnection);
}

void CHistoryCombo::keyPressEvent(QKeyEvent* event)
{
    // The framework's own inline completion would complete whatever the setting says.
    if (isEditable() && completer())
        setCompleter(nullptr);
    // Deleting must not complete again what the user just removed.
    completeNow_ = event->key() != Qt::Key_Delete && event->key() != Qt::Key_Backspace;
    QComboBox::keyPressEvent(event);
}

void CHistoryCombo::completeTypedText(const QString& typed)
{
    if (!autoComplete_ || !completeNow_ || typed.isEmpty())
        return;
    QLineEdit* edit = lineEdit();
    for (int i = 0; i < count(); ++i) {
        const QString entry = itemText(i);
        if (!entry.startsWith(typed, Qt::CaseInsensitive))
            continue;
        // The typed part stays as typed; the completed remainder is selected so that typing on
        // replaces it.
        QSignalBlocker block(edit);
        edit->setText(typed + entry.mid(typed.size()));
        edit->setSelection(typed.size(), entry.size() - typed.size());
        return;
    }
}

} // namespace app
