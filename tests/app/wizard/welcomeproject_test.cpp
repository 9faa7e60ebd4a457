// Starting, reopening, copying and deleting projects, and the names they refuse.
#include "app/wizard/WelcomeProject.h"
#include "app/image/FileTypeTable.h"
#include "app/image/paths.h"
#include "app/wizard/CreateFixRun.h"
#include "app/wizard/ProcessedPhoto.h"
#include "app/wizard/projectfiles.h"
#include "platform/files.h"

#include "project_fixture.h"

#include <map>

namespace fs = std::filesystem;
using namespace app;

using WelcomeProject = ProjectFixture;

// The number at the end of a name is raised until no project file has that name. Trip9 first gives
// Trip10, and once a Trip10 file is there, Trip11. The files hold only "x", so the check is
// whether a file exists and not whether it is a readable project.
TEST_F(WelcomeProject, UniqueNamesCountOn)
{
    EXPECT_EQ(ProposeProjectName(), "My Project1");
    fs::create_directories(projects);
    std::ofstream(projectFile("My Project1")) << "x";
    EXPECT_EQ(ProposeProjectName(), "My Project2");

    const std::string folder = projects.string();
    EXPECT_EQ(FindFileName(MakeUniqueName("Trip9", folder)), "Trip10");
    std::ofstream(projectFile("Trip10")) << "x";
    EXPECT_EQ(FindFileName(MakeUniqueName("Trip9", folder)), "Trip11");
    EXPECT_EQ(FindFileName(MakeUniqueName("Holiday1", folder)), "Holiday2");
    // The digits counted are the ones before the dot: v1.2 becomes v2.2, not v1.3.
    EXPECT_EQ(FindFileName(MakeUniqueName("v1.2", folder)), "v2.2");
    // This number is too large for a signed 64-bit integer, and every digit carries, so the result
    // must grow by one digit without overflowing.
    EXPECT_EQ(FindFileName(MakeUniqueName("Big99999999999999999999", folder)), "Big100000000000000000000");
    // A slash would point into a folder below the projects folder, so there is no name to give and
    // the result is empty.
    EXPECT_EQ(MakeUniqueName("a/b", folder), "");
}

// Checks both the folders on disk and the record in memory after a start, then reopens the same
// project to show what is read back from its file.
TEST_F(WelcomeProject, NewProjectStartsEmptyInItsOwnFolders)
{
    // The data folder exists with a file in it, but there is no project file, so Trip still counts
    // as new and no question is asked.
    fs::create_directories(data / "Trip");
    std::ofstream(data / "Trip" / "stale.jpg") << "x";
    int mode = kStartNewProject;
    ASSERT_TRUE(StartProject("Trip", mode));
    EXPECT_TRUE(fs::exists(projectFile("Trip")));
    EXPECT_FALSE(fs::exists(data / "Trip" / "stale.jpg"));
    // What the folder held is in the trash, restorable to where it was.
    EXPECT_TRUE(fs::exists(trash / "files" / "Trip" / "stale.jpg"));
    EXPECT_EQ(trashedFrom("Trip"), recorded(data / "Trip"));
    EXPECT_TRUE(fs::is_directory(data / "Trip" / "Resize"));
    EXPECT_EQ(record().projectName, "Trip");
    EXPECT_EQ(record().workFolder, (data / "Trip").string());
    EXPECT_EQ(record().resizeFolder, (data / "Trip" / "Resize").string());
    // A project just started has nothing to save. Setting this to 0, as below, marks the record as
    // edited.
    EXPECT_EQ(record().unchanged, 1);
    EXPECT_TRUE(messages.empty());

    // Reopened: the file is read, and photos listed in it are to be rebuilt.
    record().sourcePathList = "/p/a.jpg|";
    // With the record marked as edited, the start below first writes it to Trip's file and then
    // reads that file. This is how the new sourcePathList is still there after reopening.
    record().unchanged = 0;
    mode = kUpdateExistingProject;
    ASSERT_TRUE(StartProject("Trip", mode)); // same name: saved without asking
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(record().sourcePathList, "/p/a.jpg|");
    EXPECT_EQ(record().reloadPhotos, 1);

    // A folder that was empty or missing is not put in the trash.
    fs::create_directories(data / "Empty");
    // "Empty" has a folder with nothing in it and "Fresh" has none. Both must end up with a Resize
    // folder and leave no entry in the trash.
    for (const char* name : {"Empty", "Fresh"}) {
        mode = kStartNewProject;
        ASSERT_TRUE(StartProject(name, mode)) << name;
        EXPECT_FALSE(fs::exists(trash / "files" / name)) << name;
        EXPECT_TRUE(fs::is_directory(data / name / "Resize")) << name;
    }
}

// Goes through the three answers to the question about an existing project in turn: cancel, open
// and delete. The order matters, since the delete at the end needs the contents that the first two
// must leave alone.
TEST_F(WelcomeProject, NewProjectOverAnExistingOneAsks)
{
    int mode = kStartNewProject;
    ASSERT_TRUE(StartProject("Trip", mode));
    record().sourcePathList = "/p/a.jpg|";
    ASSERT_EQ(SaveProjectFile("Trip", 0), 1);
    std::ofstream(data / "Trip" / "copy.jpg") << "x";

    // taskAnswer is the button the faked task dialog returns. After a cancel the start fails and
    // the folder keeps its files.
    taskAnswer = platform::IDCANCEL;
    EXPECT_FALSE(StartProject("Trip", mode));
    EXPECT_EQ(messages.back(), "This project \"Trip\" already exists.");
    EXPECT_TRUE(fs::exists(data / "Trip" / "copy.jpg"));

    taskAnswer = 101; // open
    ASSERT_TRUE(StartProject("Trip", mode));
    // StartProject takes the mode by reference and changes it when the user chooses to open
    // instead, so the caller learns which kind of start took place.
    EXPECT_EQ(mode, kUpdateExistingProject);
    EXPECT_EQ(record().sourcePathList, "/p/a.jpg|");
    EXPECT_TRUE(fs::exists(data / "Trip" / "copy.jpg"));

    taskAnswer = 100; // delete the contents
    // The open answer left the mode at kUpdateExistingProject, so it has to be set back before a
    // new project can be asked for again.
    mode = kStartNewProject;
    ASSERT_TRUE(StartProject("Trip", mode));
    EXPECT_EQ(mode, kStartNewProject);
    EXPECT_EQ(record().sourcePathList, "");
    EXPECT_FALSE(fs::exists(data / "Trip" / "copy.jpg"));
    // Loaded into a separate object to show that the file on disk was emptied too, not only the
    // record in memory.
    ProjectSettings stored;
    ASSERT_EQ(LoadProjectFile(stored, "Trip", 0), 1);
    EXPECT_EQ(stored.sourcePathList, "");
    // The old contents and the old project file wait in the trash.
    EXPECT_TRUE(fs::exists(trash / "files" / "Trip" / "copy.jpg"));
    EXPECT_EQ(trashedFrom("Trip"), recorded(data / "Trip"));
    EXPECT_EQ(trashedFrom("Trip.tqj"), recorded(projectFile("Trip")));
    ProjectSettings old;
    // LoadProjectFile takes a project name and not a path, so the trashed file is copied back
    // under a free name to be read. It must still hold the old photo list.
    fs::copy_file(trash / "files" / "Trip.tqj", projectFile("Restored"));
    ASSERT_EQ(LoadProjectFile(old, "Restored", 0), 1);
    EXPECT_EQ(old.sourcePathList, "/p/a.jpg|");
}

// When files cannot go to the trash, deleting them for good needs a yes. A no must leave the
// project file and the folder's contents in place, for deleting as well as for starting.
TEST_F(WelcomeProject, WithoutATrashNothingIsDeletedUnasked)
{
    int mode = kStartNewProject;
    ASSERT_TRUE(StartProject("Trip", mode));
    std::ofstream(data / "Trip" / "a.jpg") << "x";
    fs::create_directories(data / "Other");
    std::ofstream(data / "Other" / "b.jpg") << "x";
    // A plain file at the trash's path keeps the trash folder from being made, so each move to it
    // fails.
    fs::create_directories(trash.parent_path());
    std::ofstream(trash) << "a file where the trash should be";
    // Cleared so that the count further down covers only the three calls that follow.
    messages.clear();

    answer = platform::IDNO; // keep it
    EXPECT_FALSE(DeleteProject("Trip"));
    // "Other" has a folder with a photo but no project file. The task dialog is therefore skipped,
    // and the only question is whether to delete for good.
    mode = kStartNewProject;
    EXPECT_FALSE(StartProject("Other", mode));
    taskAnswer = 100; // delete the contents
    EXPECT_FALSE(StartProject("Trip", mode));
    // One question comes from DeleteProject and one from starting Other. Starting Trip adds two,
    // the task dialog and then the question about deleting: 1 + 1 + 2 = 4.
    EXPECT_EQ(messages.size(), 4u); // three questions, and what the task dialog asked
    EXPECT_TRUE(fs::exists(data / "Trip" / "a.jpg"));
    EXPECT_TRUE(fs::exists(projectFile("Trip")));
    EXPECT_TRUE(fs::exists(data / "Other" / "b.jpg"));
    // The refused start must not leave a project file behind for a project that was never made.
    EXPECT_FALSE(fs::exists(projectFile("Other")));

    answer = platform::IDYES; // gone for good
    EXPECT_TRUE(DeleteProject("Trip"));
    EXPECT_FALSE(fs::exists(data / "Trip"));
    EXPECT_FALSE(fs::exists(projectFile("Trip")));
}

// A start that cannot write its project file must fail, give the system's reason and leave the
// record without a name or working folder.
TEST_F(WelcomeProject, AProjectFileThatCannotBeWrittenStopsTheStep)
{
    // Opening a folder for writing fails with the system error "Is a directory", which ends the
    // message checked below.
    fs::create_directories(projectFile("Trip")); // a folder where the file belongs
    int mode = kStartNewProject;
    EXPECT_FALSE(StartProject("Trip", mode));
    EXPECT_EQ(messages.back(), "Failed to write the project file \"" + projectFile("Trip") + "\": Is a directory");
    EXPECT_EQ(record().projectName, "");
    EXPECT_EQ(record().workFolder, "");
}

// Each refusal has its own message: an empty name, a name with no project file, and a project file
// that cannot be read.
TEST_F(WelcomeProject, RefusalsKeepTheWizardOnTheStep)
{
    int mode = kUpdateExistingProject;
    EXPECT_FALSE(StartProject("", mode));
    EXPECT_EQ(messages.back(), "Enter a project name");
    EXPECT_FALSE(StartProject("Nowhere", mode));
    EXPECT_EQ(messages.back(), "The project \"Nowhere\" does not exist.");
    fs::create_directories(projects);
    // This file exists, so the refusal below comes from reading its contents and not from the
    // check for a missing project.
    std::ofstream(projectFile("Broken")) << "Tessaline 03\x01";
    EXPECT_FALSE(StartProject("Broken", mode));
    EXPECT_EQ(messages.back(), "Failed to open project \"Broken\".");
}

// Bad names are refused the same way by starting, copying and deleting. The "keep" files show that
// no refused call touched the folders those names would reach.
TEST_F(WelcomeProject, NamesOfDataFoldersAndPathsAreRefused)
{
    // Each of these would make a data folder, the data root or its parent the working folder.
    for (const char* own : {"Project", "Styles", "Patterns", "Levels Files"}) {
        fs::create_directories(data / own);
        std::ofstream(data / own / "keep") << "x";
    }
    // This lies in the folder above the data root, which ".." would turn into a working folder.
    // Starting a new project there would clear it out.
    std::ofstream(root / "Documents" / "keep") << "x";
    for (const char* bad :
         {"Project", "Styles", "Patterns", "Levels Files", ".", "..", "../Documents", "a/b", " ", "Trip ", "Trip."}) {
        for (int start : {kStartNewProject, kUpdateExistingProject}) {
            // A fresh copy for each call, because StartProject may change the mode it is given.
            int mode = start;
            messages.clear();
            EXPECT_FALSE(StartProject(bad, mode)) << bad;
            // Exactly one message means the name is refused before any other question or check
            // gets to speak, in both modes.
            ASSERT_EQ(messages.size(), 1u) << bad;
            EXPECT_EQ(messages[0], std::string("\"") + bad + "\" cannot be used as a project name.");
        }
        EXPECT_FALSE(DeleteProject(bad)) << bad;
        EXPECT_EQ(CopyProject(bad), "") << bad;
    }
    for (const char* own : {"Project", "Styles", "Patterns", "Levels Files"})
        EXPECT_TRUE(fs::exists(data / own / "keep")) << own;
    EXPECT_TRUE(fs::exists(root / "Documents" / "keep"));
}

// An edited project is offered for saving before another takes its place in the record. The first
// half answers no and the second yes, and each result is read from the file.
TEST_F(WelcomeProject, ChangedProjectIsOfferedForSavingBeforeAnother)
{
    int mode = kStartNewProject;
    ASSERT_TRUE(StartProject("A", mode));
    record().title = "changed";
    record().unchanged = 0;
    // No drops the edit to A but does not stop B from being started.
    answer = platform::IDNO;
    mode = kStartNewProject;
    ASSERT_TRUE(StartProject("B", mode));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Do you want to save project \"A\" first?");
    ProjectSettings a;
    ASSERT_EQ(LoadProjectFile(a, "A", 0), 1);
    EXPECT_EQ(a.title, "Pictures"); // as the profile started it, not "changed"

    record().title = "kept";
    record().unchanged = 0;
    // Yes must write B's record before A is loaded over it, otherwise the title "kept" would be
    // lost.
    answer = platform::IDYES;
    mode = kUpdateExistingProject;
    ASSERT_TRUE(StartProject("A", mode));
    ProjectSettings b;
    ASSERT_EQ(LoadProjectFile(b, "B", 0), 1);
    EXPECT_EQ(b.title, "kept");
}

// A copy gets the next free name, has its working paths moved to its own folder, and is stored in
// a project file of its own, while the original stays.
TEST_F(WelcomeProject, CopyTakesTheNextFreeNameAndItsOwnFolder)
{
    int mode = kStartNewProject;
    ASSERT_TRUE(StartProject("Trip9", mode));
    const std::string work = (data / "Trip9").string();
    record().sourcePathList = "/p/a.jpg|/p/b.jpg|";
    // These paths start with the original's folder. In the copy that part must change, so
    // .../Trip9/a.jpg becomes .../Trip11/a.jpg, while the source photos stay where they are.
    record().workingFileList = work + "/a.jpg|" + work + "/b.jpg|";
    record().framedFileList = work + "/Resize/a.jpg|";
    record().photoCount = 2;
    ASSERT_EQ(SaveProjectFile("Trip9", 0), 1);
    fs::create_directories(projects);
    // Takes the name Trip10, so the copy of Trip9 has to go on to Trip11.
    std::ofstream(projectFile("Trip10")) << "x";

    EXPECT_EQ(CopyProject("Trip9"), "Trip11");
    EXPECT_EQ(record().projectName, "Trip11");
    EXPECT_EQ(record().reloadPhotos, 1);
    const std::string copied = (data / "Trip11").string();
    EXPECT_EQ(record().workingFileList, copied + "/a.jpg|" + copied + "/b.jpg|");
    // The framed files lie in the original's Resize folder, so the copy starts without them and
    // its photos are marked for reloading.
    EXPECT_EQ(record().framedFileList, "");
    ProjectSettings stored;
    ASSERT_EQ(LoadProjectFile(stored, "Trip11", 0), 1);
    EXPECT_EQ(stored.projectName, "Trip11");
    EXPECT_EQ(stored.workingFileList, record().workingFileList);
    EXPECT_TRUE(fs::exists(projectFile("Trip9")));

    EXPECT_EQ(CopyProject("Gone"), "");
    EXPECT_EQ(messages.back(), "The project does not exist!");
    // The file exists but cannot be read as a project, so the copy fails later than for "Gone",
    // and no Broken1 file may be left behind.
    std::ofstream(projectFile("Broken")) << "junk";
    EXPECT_EQ(CopyProject("Broken"), "");
    EXPECT_EQ(messages.back(), "Failed to copy project!");
    EXPECT_FALSE(fs::exists(projectFile("Broken1")));
}

// With a working trash, deleting asks nothing: the project file and the working folder both move
// there and can be traced back to where they were.
TEST_F(WelcomeProject, DeleteMovesOnlyTheProjectsOwnFilesToTheTrash)
{
    int mode = kStartNewProject;
    ASSERT_TRUE(StartProject("Trip", mode));
    std::ofstream(data / "Trip" / "a.jpg") << "x";
    EXPECT_TRUE(DeleteProject("Trip"));
    EXPECT_FALSE(fs::exists(projectFile("Trip")));
    EXPECT_FALSE(fs::exists(data / "Trip"));
    EXPECT_TRUE(fs::exists(trash / "files" / "Trip" / "a.jpg"));
    EXPECT_EQ(trashedFrom("Trip.tqj"), recorded(projectFile("Trip")));
    EXPECT_TRUE(messages.empty());

    // A working folder that is a link elsewhere is not followed.
    fs::create_directories(root / "Pictures");
    std::ofstream(root / "Pictures" / "mine.jpg") << "x";
    // The working folder is only a link here. Whatever happens to the link, the photo in the
    // folder it points to must survive.
    fs::create_directory_symlink(root / "Pictures", data / "Linked");
    std::ofstream(projectFile("Linked")) << "x";
    EXPECT_TRUE(DeleteProject("Linked"));
    EXPECT_TRUE(fs::exists(root / "Pictures" / "mine.jpg"));
}

namespace {

// Every file below the folder with its bytes, links as their targets.
std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    // A sorted map, so two snapshots compare equal whatever order the folder was read in.
    std::map<std::string, std::string> files;
    // The iterator does not walk into linked folders by default, so a link is recorded once and
    // what it leads to is left to that folder's own snapshot.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // The entry is made before its kind is known. Folders therefore stay in the map with empty
        // content, and one that is added or removed shows up as a difference.
        std::string& content = files[entry.path().string()];
        // Links are asked about first, because is_regular_file follows them and would take a link
        // to a file for the file itself.
        if (entry.is_symlink())
            content = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            content = platform::ReadFileBytes(entry.path().string()).value_or("?");
    }
    return files;
}

} // namespace

// Opens a project file whose lists point outside the working folder in five ways, then runs the
// operations that write to the listed files. Nothing outside may change, and the user is told
// which photos were dropped.
TEST_F(WelcomeProject, ProjectFileCannotLeadOutsideTheProjectFolder)
{
    int mode = kStartNewProject;
    ASSERT_TRUE(StartProject("Trip", mode));
    const fs::path work = data / "Trip";
    const fs::path photos = root / "Pictures";
    const fs::path outside = root / "outside";
    fs::create_directories(photos);
    fs::create_directories(outside);
    for (const char* name : {"good.jpg", "abs.jpg", "up.jpg", "linked.jpg", "filelink.jpg", "deep.jpg"})
        fs::copy_file(fs::path(TESS_TEST_DATA) / "framing" / "photo.jpg", photos / name);
    std::ofstream(outside / "victim.jpg") << "keep me";
    // Two links inside the working folder: one makes a path that looks local end in another
    // folder, the other would let a write to filelink.jpg land in victim.jpg.
    fs::create_directory_symlink(outside, work / "escape");
    fs::create_symlink(outside / "victim.jpg", work / "filelink.jpg");

    // The entries as a crafted file gives them, with the photo each stands for.
    const std::pair<std::string, std::string> entries[] = {
        {(work / "good.jpg").string(), (photos / "good.jpg").string()},
        {(outside / "abs.jpg").string(), (photos / "abs.jpg").string()},
        {(work / ".." / "up.jpg").string(), (photos / "up.jpg").string()},
        {(work / "escape" / "linked.jpg").string(), (photos / "linked.jpg").string()},
        {(work / "filelink.jpg").string(), (photos / "filelink.jpg").string()},
        {(work / "Resize" / ".." / ".." / ".." / "deep.jpg").string(), (photos / "deep.jpg").string()},
    };
    // The two lists run in parallel: the entry at one position in workingFileList belongs to the
    // source photo at the same position in sourcePathList.
    for (const auto& [working, source] : entries) {
        record().workingFileList += working + "|";
        record().sourcePathList += source + "|";
    }
    record().framedFileList = (work / "Resize" / "good.jpg").string() + "|" + (outside / "framed.jpg").string() + "|";
    record().photoCount = 6;
    ASSERT_EQ(SaveProjectFile("Trip", 0), 1);
    // Taken after the save, so what is written from here on comes from opening the project and
    // from the operations below.
    const auto before = snapshot(outside);
    const auto dataBefore = snapshot(data);

    messages.clear();
    mode = kUpdateExistingProject;
    ASSERT_TRUE(StartProject("Trip", mode));

    // What Add Photos, Revert and the turns do with the list as it was opened.
    BuildFileTypeTable();
    // Every entry left in the list is written to here. A stray path that survived the opening
    // would show as a change in one of the snapshots.
    for (const std::string& working : SplitPhotoList(record().workingFileList)) {
        const std::string source = (photos / FindFileName(working)).string();
        ASSERT_TRUE(CreatePhotoRecordFromLists(working, source));
        EXPECT_TRUE(CopyFileReplacing(source, working));
        EXPECT_EQ(TransformPhotoFile(working, kRotatePhotoRight), 1);
        EXPECT_EQ(TransformPhotoFile(working, kMirrorPhoto), 1);
    }
    FreeFileTypeTable();
    EXPECT_EQ(snapshot(outside), before);
    auto dataAfter = snapshot(data);
    // good.jpg is the one file allowed to appear. With it taken out, the data folder must match
    // the earlier snapshot exactly, links included.
    EXPECT_EQ(dataAfter.erase((work / "good.jpg").string()), 1u);
    EXPECT_EQ(dataAfter, dataBefore);
    // From data/Trip/Resize three steps up lead to the folder above data, where this entry would
    // have put its photo.
    EXPECT_FALSE(fs::exists(root / "Documents" / "deep.jpg"));

    // Of six entries one is left, and both lists and the count must shrink together to keep photos
    // and sources paired.
    EXPECT_EQ(record().workingFileList, (work / "good.jpg").string() + "|");
    EXPECT_EQ(record().sourcePathList, (photos / "good.jpg").string() + "|");
    EXPECT_EQ(record().photoCount, 1);
    EXPECT_EQ(record().framedFileList, ""); // made for the old list of photos
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("The project \"Trip\" names files outside its own folder."), std::string::npos);
    for (const char* name : {"abs.jpg", "up.jpg", "linked.jpg", "filelink.jpg", "deep.jpg"})
        EXPECT_NE(messages[0].find("\n" + (photos / name).string() + "\n"), std::string::npos) << messages[0];
    EXPECT_EQ(messages[0].find((photos / "good.jpg").string()), std::string::npos);

    // A project whose file leads only framed files astray keeps its photos.
    record().framedFileList = (outside / "framed.jpg").string() + "|" + (work / "Resize" / "good.jpg").string() + "|";
    // This time the photo list is sound, so the framed list is filtered entry by entry instead of
    // being emptied as above.
    ASSERT_EQ(SaveProjectFile("Trip", 0), 1);
    messages.clear();
    ASSERT_TRUE(StartProject("Trip", mode));
    EXPECT_EQ(record().workingFileList, (work / "good.jpg").string() + "|");
    EXPECT_EQ(record().framedFileList, (work / "Resize" / "good.jpg").string() + "|");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Framed files left out:\n" + (outside / "framed.jpg").string() + "\n"), std::string::npos);
    EXPECT_EQ(messages[0].find("Photos left out"), std::string::npos);

    // Reopened as it was saved: nothing left to tell.
    ASSERT_EQ(SaveProjectFile("Trip", 0), 1);
    messages.clear();
    ASSERT_TRUE(StartProject("Trip", mode));
    EXPECT_TRUE(messages.empty());
}

// Copying must move only the working folder's part of each path and drop entries outside that
// folder, together with their source photos.
TEST_F(WelcomeProject, CopyKeepsOnlyPathsInsideItsOwnFolder)
{
    // The project's name stands in the documents folder's path too.
    std::ofstream(root / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Trip\"\n";
    // The fixture's own paths are moved along with the documents folder, so that its helpers look
    // where the project is now made.
    data = root / "Trip" / "Tessaline";
    projects = data / "Project";
    int mode = kStartNewProject;
    ASSERT_TRUE(StartProject("Trip", mode));
    // "Trip" occurs twice in this path, as root/Trip/Tessaline/Trip. Replacing the name wherever
    // it occurs would also change the documents folder.
    const std::string work = (data / "Trip").string();
    const std::string away = (root / "Trip" / "away.jpg").string();
    record().sourcePathList = "/p/a.jpg|/p/away.jpg|/p/b.jpg|";
    record().workingFileList = work + "/a.jpg|" + away + "|" + work + "/b.jpg|";
    record().photoCount = 3;
    ASSERT_EQ(SaveProjectFile("Trip", 0), 1);
    messages.clear();

    ASSERT_EQ(CopyProject("Trip"), "Trip1");
    const std::string copied = (data / "Trip1").string();
    // The middle entry is gone from both lists, so a.jpg and b.jpg still stand beside their own
    // sources.
    EXPECT_EQ(record().workingFileList, copied + "/a.jpg|" + copied + "/b.jpg|");
    EXPECT_EQ(record().sourcePathList, "/p/a.jpg|/p/b.jpg|");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("The project \"Trip1\" names files outside its own folder."), std::string::npos);
    EXPECT_NE(messages[0].find("\n/p/away.jpg\n"), std::string::npos);
    ProjectSettings stored;
    ASSERT_EQ(LoadProjectFile(stored, "Trip1", 0), 1);
    EXPECT_EQ(stored.workingFileList, record().workingFileList);
}
