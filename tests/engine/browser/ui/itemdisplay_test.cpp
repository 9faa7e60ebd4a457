// Icons, type names and drives as the window system knows them.
#include "engine/browser/ui/ItemDisplay.h"

#include "widget_test.h"

#include <filesystem>
#include <fstream>

using namespace engine;

namespace {

using ItemDisplayTest = enginetest::WidgetTest;

// Checks the type name, columns and drive list that the item display code gives, using a small
// file of its own and whatever drives the machine has mounted.
TEST_F(ItemDisplayTest, TypesComeFromTheMimeDatabase)
{
    const std::string photo = (std::filesystem::temp_directory_path() / "tess display test.jpg").string();
    // The one byte "x" is no image data, so a JPEG type can come only from the extension. The
    // temporary stream closes at the end of the statement, before the item is made.
    std::ofstream(photo) << "x";
    ShellListItem item = MakeShellListItem(photo);
    const std::string type = GetFileColumnTextShown(item, kColumnType);
    EXPECT_FALSE(type.empty());
    EXPECT_NE(type, "JPG File") << "the MIME database names JPEG files";
    EXPECT_EQ(type, GetItemTypeName(photo));
    EXPECT_EQ(GetFileColumnTextShown(item, kColumnName), "tess display test.jpg");
    // An unknown extension gives an empty name, and the file does not have to exist.
    EXPECT_EQ(GetItemTypeName("/nowhere/file.unknownextension"), "");
    std::filesystem::remove(photo);
}

TEST_F(ItemDisplayTest, MountedSystemsBecomeTypedDrives)
{
    const auto drives = ListDriveItems();
    ASSERT_FALSE(drives.empty());
    for (const DriveItem& drive : drives) {
        EXPECT_FALSE(drive.name.empty());
        const std::string type = GetDriveColumnText(drive, kDriveColumnType);
        if (drive.fileSystem == "tmpfs")
            EXPECT_EQ(type, "RAM Disk") << drive.root;
        EXPECT_FALSE(GetDriveColumnText(drive, kDriveColumnTotal).empty()) << drive.root;
    }
}

} // namespace
