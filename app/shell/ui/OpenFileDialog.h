// The program's open-file dialog over a list of name filters ("Text (*.a *.b)").
#pragma once

#include <QStringList>

#include <string>
#include <vector>

class QWidget;

namespace app {

// Shows the dialog in the folder with the filter of that index (from 1) chosen; on OK fills the
// chosen files, as the file system spells their names, and the chosen filter's index. With
// `hideDetails` the filter texts are shown as given, without the patterns added after them.
bool ChooseFilesToOpen(QWidget* owner, const QString& title, const std::string& folder, const QStringList& filters,
                       bool multiple, bool hideDetails, int& filterIndex, std::vector<std::string>& files);

// The program's list of picture types that open (its open-image filter string): each shown text
// with its patterns.
QStringList OpenImageFilters();

} // namespace app
