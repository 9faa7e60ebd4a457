// Desktop entries: the main group's values and Exec lines turned into argument vectors.
#include "platform/desktopentry.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <fstream>

using platform::ExpandDesktopExec;
using platform::ReadDesktopEntry;

namespace {

using Args = std::vector<std::string>;

TEST(DesktopEntry, ExecBecomesAnArgumentVector)
{
    const std::string odd = "/tmp/a\";touch X;$(id).jpg";
    const std::string dash = "-rf weird\nname";
    struct Case {
        const char* exec;
        Args files;
        Args expected;
    };
    const Case cases[] = {
        { "recorder %f", { odd }, { "recorder", odd } },
        { "recorder %f", {}, { "recorder" } },
        { "viewer --one %F --end", { odd, dash }, { "viewer", "--one", odd, dash, "--end" } },
        { "viewer %U", { "/p/a b.jpg" }, { "viewer", "file:///p/a%20b.jpg" } },
        { "\"/opt/My App/run\" \"say \\\"hi\\\" \\$HOME\" %f", { dash },
            { "/opt/My App/run", "say \"hi\" $HOME", dash } },
        { "app --file=%f %i %% %c", { "/x" }, { "app", "--file=/x", "%", "Viewer" } },
        { "app \"%f\"", { "/x" }, { "app", "%f" } },
        { "app %f;rm", { "/x" }, {} },
        { "app \"open", { "/x" }, {} },
        { "app $(id)", { "/x" }, {} },
        { "", { "/x" }, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandDesktopExec(c.exec, c.files, "Viewer", "/e.desktop"), c.expected) << c.exec;
}

TEST(DesktopEntry, MainGroupValuesAndNames)
{
    TempDir dir;
    const std::string path = dir.file("viewer.desktop");
    std::ofstream(path) << "# comment\n[Desktop Entry]\r\nType=Application\nName=Viewer\nName[de]=Betrachter\n"
                           "Exec = show\\s%f\nMimeType=image/jpeg;image/png;\n[Desktop Action New]\nName=Other\nIcon=act\n";
    const auto entry = ReadDesktopEntry(path);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value("Exec"), "show %f");
    EXPECT_EQ(entry->value("Type"), "Application");
    EXPECT_EQ(entry->list("MimeType"), (Args { "image/jpeg", "image/png" }));
    EXPECT_EQ(entry->value("Name"), "Viewer") << "the action group's Name is not the entry's";
    EXPECT_EQ(entry->value("Icon"), "");
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(entry->localizedName(), "Betrachter");
    unsetenv("LC_ALL");

    std::ofstream(dir.file("plain.txt")) << "Name=x\n";
    EXPECT_FALSE(ReadDesktopEntry(dir.file("plain.txt")));
    EXPECT_FALSE(ReadDesktopEntry(dir.file("missing.desktop")));
    std::ofstream(dir.file("huge.desktop")) << "[Desktop Entry]\n" << std::string(300 * 1024, '#');
    EXPECT_FALSE(ReadDesktopEntry(dir.file("huge.desktop")));
}

} // namespace
