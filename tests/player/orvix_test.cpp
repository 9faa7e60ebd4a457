// The program orvix as a separate process: where it finds its script and what it writes.
#include "support.h"

#include <gtest/gtest.h>

using namespace player_test;

namespace {

class OrvixTest : public TempFolderTest {
protected:
    // Runs the program in `folder` with the arguments; a show that never ends is cut off.
    CommandResult Run(const fs::path& program, const fs::path& folder, const std::vector<std::string>& args = {})
    {
        std::string command = "cd " + Quote(folder.string()) + " && timeout 60 " + Quote(program.string());
        for (const std::string& arg : args)
            command += " " + Quote(arg);
        return RunCommand(command + " 2>/dev/null");
    }
    // A copy of the program in its own show folder, as the main program leaves it.
    fs::path InstallProgram(const fs::path& folder, const std::string& name)
    {
        fs::create_directories(folder);
        fs::copy_file(ORVIX_PROGRAM, folder / name);
        return folder / name;
    }
};

} // namespace

TEST_F(OrvixTest, FindsTheScriptBesideItselfAndOpensPicturesFromTheShowFolder)
{
    const fs::path show = folder_ / "show";
    const fs::path program = InstallProgram(show, "orvix");

    // No script beside the program: nothing to show.
    CommandResult result = Run(program, folder_);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "Error: SlideShow\n\n");

    // orvix.ini beside it, with names relative to the show folder that no picture answers to.
    fs::copy_file(Fixture("notapicture.png"), show / "slide1.jpg");
    WriteScript((show / "orvix.ini").string(), {{"Count", "3"}, {"Loop", "1"}, {"1", "slide1.jpg"}, {"3", "slide2.jpg"}});
    result = Run(program, show);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "Found 2 pictures at " + show.string() + "\nError: SlideShow\n\n");

    // A program file with an extension reads the script of the same name.
    const fs::path withExtension = InstallProgram(show, "orvix.bin");
    result = Run(withExtension, show);
    EXPECT_EQ(result.output, "Found 2 pictures at " + show.string() + "\nError: SlideShow\n\n");
}

TEST_F(OrvixTest, FirstArgumentOverridesTheScriptBesideTheProgramWhateverItsLength)
{
    const fs::path show = folder_ / "show";
    const fs::path program = InstallProgram(show, "orvix");
    WriteScript((show / "orvix.ini").string(), {{"Count", "0"}});

    // A script deep enough that its path is longer than 500 characters.
    fs::path deep = folder_;
    while (deep.string().size() < 520)
        deep /= std::string(60, 'd');
    fs::create_directories(deep);
    const std::string script = (deep / "long.ini").string();
    WriteScript(script, {{"Count", "1"}, {"Loop", "1"}, {"1", (deep / "missing.jpg").string()}});
    CommandResult result = Run(program, show, {script});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "Found 1 pictures at " + deep.string() + "\nError: SlideShow\n\n");

    // An argument longer than any path the system allows names no script.
    result = Run(program, show, {std::string(5000, 'a')});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "Error: SlideShow\n\n");

    // An argument that looks like one of Qt's options is still the script.
    result = Run(program, show, {"-platform"});
    EXPECT_EQ(result.output, "Error: SlideShow\n\n");
}
