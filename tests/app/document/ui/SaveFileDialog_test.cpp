// Save As through the dialog: the document's filter list, the preselected filter, and the
// format taken from the chosen filter and name.
#include "app/document/ui/SaveFileDialog.h"

#include "../../../platform/tempdir.h"
#include "../../../support/command_output.h"
#include "app/document/CImageDoc.h"
#include "app/image/FileTypeTable.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

using namespace app;

TEST(SaveFileDialog, SaveAsShowsTheFiltersAndSavesByTheChoice)
{
    int argc = 1;
    char name[] = "savefiledialog";
    char* argv[] = { name, nullptr };
    QApplication application(argc, argv);
    BuildFileTypeTable();
    TempDir dir;
    InstallSaveFileDialog();

    CImageDoc doc;
    ASSERT_TRUE(doc.GetImage()->Create(20, 10, 24));
    doc.m_fileType = 203;
    doc.SetPathName(dir.file("photo.jpg"));

    QStringList filters;
    QString title, selected;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        selected = dialog->selectedNameFilter();
        dialog->grab().save(QString(TESS_BUILD_DIR) + "/savefiledialog.png");
        dialog->selectNameFilter("None (*.*)");
        dialog->selectFile(QString::fromStdString(dir.file("copy.png")));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_TRUE(doc.SaveAs());
    EXPECT_EQ(title, "Get File Name");
    EXPECT_EQ(filters.size(), 10);
    EXPECT_EQ(filters.value(0), "BMP (*.bmp)");
    EXPECT_EQ(selected, "JPG (*.jpg)");
    EXPECT_EQ(testsupport::CommandOutput("identify -format %m '" + dir.file("copy.png") + "'"), "PNG");
    EXPECT_EQ(doc.GetPathName(), dir.file("photo.jpg"));

    // Cancel saves nothing.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    EXPECT_FALSE(doc.SaveAs());
    SetSaveFileChooser(nullptr);
    FreeFileTypeTable();
}
