// The photo document's undo history, its layered stored form and its save paths.
#include "app/document/CImageDoc.h"

#include "../../platform/tempdir.h"
#include "app/base/AppGlobals.h"
#include "app/image/FileTypeTable.h"
#include "app/imagefiles/ThumbnailLoader.h"
#include "app/res/resource.h"
#include "platform/msgbox.h"

#include "../../support/command_output.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>

#include <sys/resource.h>

using namespace app;

namespace {

// Bytes of the whole packed DIB, to compare states.
std::vector<std::uint8_t> dibBytes(const CDibImage& image)
{
    HGLOBAL h = image.GetHandle();
    if (!h)
        return {};
    auto* p = static_cast<const std::uint8_t*>(platform::GlobalLock(h));
    std::vector<std::uint8_t> out(p, p + platform::GlobalSize(h));
    platform::GlobalUnlock(h);
    return out;
}

void paint(CDibImage& image, std::uint32_t colour)
{
    const auto size = image.GetSize();
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            image.SetPixel(x, y, colour + x);
}

std::string identify(const std::string& path)
{
    return testsupport::CommandOutput("identify -format %m '" + path + "' 2>/dev/null");
}

struct Recorded {
    std::vector<std::pair<int, int>> applied; // (redo flag, id)
    int freed = 0;
};
Recorded g_recorded;

int recordApply(ImageDocument*, int redo, int, void* data)
{
    g_recorded.applied.emplace_back(redo, static_cast<int>(reinterpret_cast<std::intptr_t>(data)));
    return 1;
}
void recordFree(int, int, void*)
{
    ++g_recorded.freed;
}

} // namespace

TEST(CImageDocHistory, GroupOfImageStepsUndoesAndRedoesAsOneRestoringBytes)
{
    CImageDoc doc;
    CDibImage& image = *doc.GetImage();
    ASSERT_TRUE(image.Create(5, 3, 24));
    paint(image, 0x102030);
    const auto s0 = dibBytes(image);

    doc.PushUndo("group", nullptr, 0, kUndoGroupStart, 0, 1, nullptr, nullptr);
    std::vector<std::vector<std::uint8_t>> states { s0 };
    for (std::uint32_t c : { 0x405060u, 0x708090u, 0xA0B0C0u }) {
        image.PushUndo(0, 1, platform::RECT { 0, 0, 0, 0 });
        paint(image, c);
        states.push_back(dibBytes(image));
    }
    doc.PushUndo("group", nullptr, 0, kUndoGroupEnd, 0, 1, nullptr, nullptr);
    EXPECT_EQ(doc.GetStepCount(), 1);
    EXPECT_EQ(doc.GetChangeCount(), 3);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.UndoList().size(), 5u);

    doc.UndoSteps(1, 1, nullptr);
    EXPECT_EQ(dibBytes(image), s0);
    EXPECT_TRUE(doc.UndoList().empty());
    ASSERT_EQ(doc.RedoList().size(), 5u);
    EXPECT_EQ(doc.RedoList().front().kind, kUndoGroupEnd);
    EXPECT_EQ(doc.RedoList().back().kind, kUndoGroupStart);
    EXPECT_EQ(doc.GetStepCount(), 0);
    EXPECT_EQ(doc.GetChangeCount(), 0);
    EXPECT_FALSE(doc.IsModified());

    doc.Redo();
    EXPECT_EQ(dibBytes(image), states.back());
    ASSERT_EQ(doc.UndoList().size(), 5u);
    EXPECT_EQ(doc.UndoList().front().kind, kUndoGroupStart);
    EXPECT_EQ(doc.UndoList().back().kind, kUndoGroupEnd);
    EXPECT_TRUE(doc.RedoList().empty());
    EXPECT_EQ(doc.GetStepCount(), 1);
    EXPECT_EQ(doc.GetChangeCount(), 3);

    // And once more, to show the records still swap the right way after a round trip.
    doc.UndoSteps(1, 1, nullptr);
    EXPECT_EQ(dibBytes(image), s0);
    doc.Redo();
    EXPECT_EQ(dibBytes(image), states.back());
}

TEST(CImageDocHistory, OrderStopRecordRecordingOffAndNames)
{
    g_recorded = {};
    {
        CImageDoc doc;
        auto id = [](int i) { return reinterpret_cast<void*>(std::intptr_t(i)); };
        doc.PushUndo("one", id(1), 0, 34, 0, 1, recordApply, recordFree);
        UndoStep* second = doc.PushUndo("two", id(2), 0, 34, 0, 1, recordApply, recordFree);
        doc.PushUndo("three", id(3), 0, 34, 0, 1, recordApply, recordFree);
        doc.PushUndo("marker", nullptr, 0, 0, 0, 0, nullptr, nullptr);
        EXPECT_EQ(doc.GetUndoName(), "three");
        EXPECT_TRUE(doc.CanUndo());
        EXPECT_FALSE(doc.CanRedo());

        // Down to and including the stop record, newest first.
        doc.UndoSteps(1, 1, second);
        EXPECT_EQ(g_recorded.applied, (std::vector<std::pair<int, int>> { { 0, 3 }, { 0, 2 } }));
        EXPECT_EQ(doc.UndoList().size(), 1u);
        EXPECT_EQ(doc.GetRedoName(), "two");

        // Redo re-applies an undone step; a new step then drops (and frees) the rest, so a
        // later Redo has nothing to bring back.
        g_recorded.applied.clear();
        doc.Redo();
        EXPECT_EQ(g_recorded.applied, (std::vector<std::pair<int, int>> { { 1, 2 } }));
        const int freedBefore = g_recorded.freed;
        doc.PushUndo("four", id(4), 0, 34, 0, 1, recordApply, recordFree);
        EXPECT_TRUE(doc.RedoList().empty());
        EXPECT_FALSE(doc.CanRedo());
        EXPECT_EQ(g_recorded.freed, freedBefore + 1);
        doc.Redo();
        EXPECT_EQ(g_recorded.applied.size(), 1u);
        EXPECT_EQ(doc.GetUndoName(), "four");

        // Recording off: released at once, nothing kept, the change still counted.
        doc.DisableUndo();
        const int freed = g_recorded.freed;
        EXPECT_EQ(doc.PushUndo("off", id(5), 0, 34, 0, 1, recordApply, recordFree), nullptr);
        EXPECT_EQ(g_recorded.freed, freed + 1);
        EXPECT_FALSE(doc.CanUndo());
        doc.EnableUndo();

        // Undo and redo of empty lists do nothing.
        CImageDoc empty;
        empty.UndoSteps(1, 1, nullptr);
        empty.Redo();
        EXPECT_EQ(empty.GetStepCount(), 0);
    }
    // Every record still held was released exactly once with the document: 1, 2, 3, 4 and the
    // marker-less ones have no callbacks.
    EXPECT_EQ(g_recorded.freed, 5);
}

namespace {

std::vector<std::uint8_t> layeredFile(bool withImage, std::int32_t marker = kLayeredFileMarker)
{
    std::vector<std::uint8_t> bytes;
    platform::CArchive ar(bytes);
    ar << marker << std::int32_t(withImage ? 1 : 0);
    if (withImage) {
        CDibImage image;
        image.Create(7, 4, 24);
        paint(image, 0x00FF10);
        ar.WriteObject(&image);
    }
    ar << std::int32_t(203) << std::int32_t(1234) << std::int32_t(1) << std::int32_t(-1) << std::int32_t(1);
    ar.WriteString("first");
    ar.WriteString("second");
    ar.WriteString("third");
    ar << std::int32_t(150) << std::int32_t(300) << std::int32_t(9);
    return bytes;
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

struct MessageRecorder {
    std::vector<std::string> texts;
    platform::MessageBoxHandler old;
    MessageRecorder()
    {
        old = platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            texts.push_back(text);
            return platform::IDOK;
        });
    }
    ~MessageRecorder() { platform::SetMessageBoxHandler(old); }
};

} // namespace

TEST(CImageDocFile, LayeredFileReadsItsValuesAndPicture)
{
    TempDir dir;
    const std::string path = dir.file("photo.vka");
    writeFile(path, layeredFile(true));
    SetCurrentFileType(kFileTypeLayered);
    CImageDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_EQ(doc.m_fileVersion, 3);
    EXPECT_EQ(doc.m_fileType, 203);
    EXPECT_EQ(doc.m_fileSize, 1234u);
    EXPECT_EQ(doc.m_transparentValue, -1);
    EXPECT_EQ(doc.m_text2, "second");
    EXPECT_EQ(doc.m_resolutionY, 300);
    EXPECT_EQ(doc.m_vkaNumber, 9);
    EXPECT_EQ(doc.GetImage()->GetSize().cx, 7);
    EXPECT_EQ(doc.GetImage()->GetDocument(), &doc);
    ASSERT_NE(doc.GetSelectionChannel(), nullptr);
    EXPECT_FALSE(doc.HasSelection());
    EXPECT_FALSE(doc.IsModified());
}

TEST(CImageDocFile, PagesOfAMultiPageFileBelongToTheDocument)
{
    // Opened the way the framing run opens a photo: the type from the name, then the document's open.
    const std::string path = std::string(TESS_TEST_DATA) + "/pcx/two.dcx";
    BuildFileTypeTable(); // as the program does at start-up
    LookupFileTypeByExtension(path);
    ASSERT_EQ(GetCurrentFileType(), 210);
    auto doc = std::make_unique<CImageDoc>();
    ASSERT_TRUE(doc->OnOpenDocument(path));
    EXPECT_EQ(doc->m_pageCount, 2);
    CDibImage* second = doc->GetImage()->GetNextPage();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetPrevPage(), doc->GetImage());
    EXPECT_EQ(second->GetDocument(), doc.get());
    EXPECT_EQ(second->GetPageIndex(), 1);
    EXPECT_EQ(second->GetNextPage(), nullptr);
    // Opening another file in its place and closing the document both let go of every page; the
    // leak check at the end of this test's process sees any page left behind.
    LookupFileTypeByExtension(path);
    ASSERT_TRUE(doc->OnOpenDocument(path));
    ASSERT_NE(doc->GetImage()->GetNextPage(), nullptr);
    doc.reset();
    FreeFileTypeTable();
}

TEST(CImageDocFile, BadLayeredFilesAreRefusedWithTheirMessageAndLeaveNothing)
{
    const auto good = layeredFile(true);
    std::vector<std::vector<std::uint8_t>> bad;
    bad.push_back(layeredFile(true, 11565)); // foreign marker
    bad.emplace_back(good.begin(), good.begin() + good.size() / 2); // truncated in the picture
    bad.emplace_back(good.begin(), good.end() - 5); // truncated in the values
    auto lying = good;
    lying[lying.size() - 12 - 6] = 0xF0; // the last string claims far more bytes than are there
    bad.push_back(lying);
    auto noPicture = layeredFile(false);
    noPicture.resize(10);
    bad.push_back(noPicture);

    TempDir dir;
    MessageRecorder messages;
    for (std::size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string path = dir.file("bad" + std::to_string(i) + ".vka");
        writeFile(path, bad[i]);
        SetCurrentFileType(kFileTypeLayered);
        CImageDoc doc;
        messages.texts.clear();
        EXPECT_FALSE(doc.OnOpenDocument(path));
        EXPECT_EQ(messages.texts, std::vector<std::string> { "Failed to open document." });
        EXPECT_EQ(doc.GetImage()->GetHandle(), nullptr);
        EXPECT_TRUE(doc.GetPathName().empty());
        EXPECT_EQ(doc.GetSelectionChannel(), nullptr);
        EXPECT_TRUE(doc.m_text1.empty());
    }
}

TEST(CImageDocFile, SaveTables)
{
    struct Row {
        int filter;
        FileTypeCode type;
        int format;
    };
    for (Row r : { Row { 1, 201, 0 }, Row { 3, 201, 0 }, Row { 4, 203, 4 }, Row { 5, 205, 5 }, Row { 6, 207, 6 },
             Row { 7, 208, 7 }, Row { 8, 209, 10 }, Row { 9, 202, 3 }, Row { 10, 203, 11 }, Row { 0, 201, 0 } }) {
        EXPECT_EQ(FileTypeForFilterIndex(r.filter), r.type) << r.filter;
        EXPECT_EQ(SaveFormatForFilterIndex(r.filter), r.format) << r.filter;
    }
    EXPECT_EQ(FilterIndexForFileType("a.DIB", 201), 1);
    EXPECT_EQ(SaveFormatForFileType("a.rle", 201), 2);
    EXPECT_EQ(SaveFormatForFileType("a.bmp", 201), 0);
    EXPECT_EQ(FilterIndexForFileType("a.psd", 212), 9);
    EXPECT_EQ(SaveFormatForFileType("a.gif", 202), 3);
    EXPECT_EQ(EnsureSaveExtension("/t/a.psd", 4), "/t/a.psd");
    EXPECT_EQ(EnsureSaveExtension("/t/a", 4), "/t/a.jpg");
    EXPECT_EQ(EnsureSaveExtension("/t/a.", 10), "/t/a.png");
    EXPECT_EQ(EnsureSaveExtension("/t.d/a", 7), "/t.d/a.tif");
    EXPECT_EQ(EnsureSaveExtension("/t/a", 9), "/t/a.jpg");
}

TEST(CImageDocFile, SaveAndSaveAsPickTheFormat)
{
    TempDir dir;
    BuildFileTypeTable();
    CImageDoc doc;
    ASSERT_TRUE(doc.GetImage()->Create(16, 8, 24));
    paint(*doc.GetImage(), 0x336699);

    // The "None" filter takes the format from the name; an unknown one gets JPEG data.
    ASSERT_TRUE(doc.SaveAsTo(dir.file("b.png"), 10));
    EXPECT_EQ(identify(dir.file("b.png")), "PNG");
    ASSERT_TRUE(doc.SaveAsTo(dir.file("b.xyz"), 10));
    EXPECT_EQ(identify(dir.file("b.xyz")), "JPEG");
    ASSERT_TRUE(doc.SaveAsTo(dir.file("c"), 9));
    EXPECT_EQ(identify(dir.file("c.gif")), "GIF");
    ASSERT_TRUE(doc.SaveAsTo(dir.file("d.bmp"), 1));
    EXPECT_EQ(identify(dir.file("d.bmp")).substr(0, 3), "BMP");
    EXPECT_TRUE(doc.GetPathName().empty());

    // Save of a type without a writer: JPEG into the file itself, or into name.jpg.
    doc.m_fileType = 212;
    doc.SetPathName(dir.file("a.psd"));
    ASSERT_TRUE(doc.Save());
    EXPECT_EQ(identify(dir.file("a.psd")), "JPEG");
    doc.SetPathName(dir.file("a"));
    ASSERT_TRUE(doc.Save());
    EXPECT_EQ(identify(dir.file("a.jpg")), "JPEG");

    // Not modified: no prompt. Without a chooser Save As cancels.
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_FALSE(doc.SaveAs());
    FreeFileTypeTable();
}

// A save cut short (here by the file-size limit, which holds for every user) reports the failure
// and leaves the file that was there as it was, with nothing beside it.
TEST(CImageDocFile, FailedSaveKeepsTheOldFile)
{
    struct Case {
        const char* name;
        FileTypeCode type;
    };
    const Case cases[] = { { "photo.bmp", 201 }, { "photo.jpg", 203 }, { "photo.png", 209 }, { "photo.tif", 208 } };
    CImageDoc doc;
    CDibImage& image = *doc.GetImage();
    ASSERT_TRUE(image.Create(64, 64, 24));
    std::uint32_t noise = 12345;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            noise = noise * 1664525u + 1013904223u;
            image.SetPixel(x, y, noise >> 8);
        }
    const std::vector<std::uint8_t> old { 'k', 'e', 'e', 'p', ' ', 'm', 'e' };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file(c.name);
        writeFile(path, old);
        doc.m_fileType = c.type;
        doc.SetPathName(path);
        doc.SetModifiedFlag(true);

        MessageRecorder messages;
        rlimit limit {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit small { 512, limit.rlim_max };
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved = doc.Save();
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_FALSE(saved);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(messages.texts, std::vector<std::string> { "Failed to save document." });
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}), old);
        EXPECT_EQ(dir.names(), std::vector<std::string> { c.name });
    }
}

TEST(CImageDocHistory, RegionStepSwapsTheSavedCopyBackAndForth)
{
    CImageDoc doc;
    CDibImage& image = *doc.GetImage();
    ASSERT_TRUE(image.Create(6, 4, 24));
    paint(image, 0x101010);
    const auto before = dibBytes(image);

    // The caller saves the rectangle, changes it, then records the step.
    auto* saved = new CDibImage;
    const platform::RECT area { 1, 1, 4, 3 };
    ASSERT_TRUE(image.CopyRect(*saved, &area, 0));
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 4; ++x)
            image.SetPixel(x, y, 0xFF00FF);
    const auto after = dibBytes(image);
    // Right and bottom beyond the picture are clamped.
    EXPECT_EQ(doc.PushRegionUndo(&image, 1, 1, 40, 3, saved, 0, 0), 1);
    EXPECT_EQ(doc.UndoList().back().kind, 1);
    EXPECT_EQ(doc.GetChangeCount(), 1);

    doc.UndoSteps(1, 1, nullptr);
    EXPECT_EQ(dibBytes(image), before);
    doc.Redo();
    EXPECT_EQ(dibBytes(image), after);

    // With recording off the saved copy is freed at once (the sanitizer build sees a leak otherwise).
    doc.DisableUndo();
    auto* other = new CDibImage;
    ASSERT_TRUE(image.CopyRect(*other, &area, 0));
    doc.PushRegionUndo(&image, 1, 1, 4, 3, other, 0, 0);
    EXPECT_EQ(doc.UndoList().size(), 1u);
}

// The document reads as changed exactly when its picture stands elsewhere than where it was last
// saved (or opened): letters c a change recorded as a step, x a change with recording off (no step
// takes it back), u Undo, r Redo, s Save, v Revert. A changed document is then saved with Save As.
TEST(CImageDocHistory, ChangedExactlyAwayFromTheSavePoint)
{
    struct Case {
        const char* walk;
        bool modified;
    };
    const Case cases[] = {
        { "", false },
        { "c", true },
        { "cu", false }, // back where it was opened
        { "cs", false },
        { "csu", true }, // the file holds the change Undo took back
        { "csur", false },
        { "ccsu", true },
        { "ccsuu", true },
        { "ccsuurr", false },
        { "ccsuur", true },
        { "cscu", false },
        { "cscur", true },
        { "cus", false },
        { "cusr", true },
        { "cusru", false },
        { "csuu", true }, // Undo with nothing left stays where it is
        { "csuc", true },
        { "csucu", true }, // the saved state was left for good by the new step
        { "cx", true },
        { "sxcu", true }, // the change without a step is still in the picture
        { "csxs", false },
        { "csv", false }, // Revert keeps the flag as it was
        { "cv", true },
    };
    TempDir dir;
    BuildFileTypeTable();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.walk);
        const std::string path = dir.file("walk" + std::to_string(n++) + ".bmp");
        {
            CDibImage picture;
            ASSERT_TRUE(picture.Create(6, 4, 24));
            paint(picture, 0x203040);
            ASSERT_TRUE(picture.SaveFile(path, 0));
        }
        CImageDoc doc;
        LookupFileTypeByExtension(path);
        ASSERT_TRUE(doc.OnOpenDocument(path));
        CDibImage& image = *doc.GetImage();
        std::uint32_t colour = 0x010101;
        for (const char* step = c.walk; *step; ++step) {
            switch (*step) {
            case 'c':
                image.PushUndo(0, 1, platform::RECT { 0, 0, 0, 0 });
                paint(image, colour += 0x111111);
                break;
            case 'x':
                doc.DisableUndo();
                image.PushUndo(0, 1, platform::RECT { 0, 0, 0, 0 });
                doc.EnableUndo();
                paint(image, colour += 0x111111);
                break;
            case 'u':
                doc.OnUndo();
                break;
            case 'r':
                doc.OnRedo();
                break;
            case 's':
                ASSERT_TRUE(doc.Save());
                break;
            case 'v':
                doc.OnRevert();
                break;
            }
        }
        EXPECT_EQ(doc.IsModified(), c.modified);
        EXPECT_EQ(doc.IsCommandEnabled(res::ID_FILE_SAVE), c.modified);
        // Save As is a save too.
        if (doc.IsModified()) {
            ASSERT_TRUE(doc.SaveAsTo(dir.file("copy.bmp"), 1));
            EXPECT_FALSE(doc.IsModified());
        }
    }
    FreeFileTypeTable();
}
