// Lossless JPEG transform: compared with jpegtran's own transform of the same file.
#include "app/document/JpegTransform.h"

#include "../../platform/tempdir.h"

#include "../../support/command_output.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace app;

namespace {

// Runs JpegTransformFile on sample pictures and judges the files it writes from outside, by
// decoding them with djpeg and by searching their raw bytes for JPEG markers. Pixel equality shows
// that the coefficients survived, while markers and file sizes show which coding was used. The
// failure test instead looks at the return value and at what is left in the folder. The jpegtran
// and djpeg programs have to be installed for the comparisons to work.
const std::string kData = std::string(TESS_TEST_DATA) + "/jpegtransform/";

std::string run(const std::string& command)
{
    return testsupport::CommandOutput(command);
}

// The error output is thrown away, so a failed decode shows up only as missing pixel data. Callers
// check for an empty string before they trust a comparison.
std::string decode(const std::string& path)
{
    return run("djpeg -ppm '" + path + "' 2>/dev/null");
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Fixes the arguments that most tests share. 67 by 45 is the size of odd.jpg, as the turned result
// of 45 by 67 below confirms. The result is 1 on success and 0 on failure.
int wizardTransform(const std::string& from, const std::string& to, int transform, bool progressive = false)
{
    return JpegTransformFile(from, to, 0, 0, 67, 45, transform, false, 0, 3, true, true, progressive, false);
}

} // namespace

TEST(JpegTransform, EachTransformMatchesJpegtranPixelForPixel)
{
    TempDir dir;
    const std::string source = kData + "odd.jpg";
    struct Case {
        int code;
        const char* jpegtran;
    };
    for (Case c : { Case { 1, "-flip horizontal" }, Case { 2, "-flip vertical" }, Case { 3, "-transpose" },
             Case { 4, "-transverse" }, Case { 5, "-rotate 90" }, Case { 6, "-rotate 180" }, Case { 7, "-rotate 270" },
             Case { 0, "" } }) {
        SCOPED_TRACE(c.jpegtran);
        const std::string ours = dir.file("ours.jpg");
        const std::string theirs = dir.file("theirs.jpg");
        ASSERT_EQ(wizardTransform(source, ours, c.code), 1);
        run("jpegtran -copy none " + std::string(c.jpegtran) + " -outfile '" + theirs + "' '" + source + "'");
        const std::string expected = decode(theirs);
        // Two failed decodes would both be empty and compare equal, so the reference must hold
        // pixels first.
        ASSERT_FALSE(expected.empty());
        // Neither 67 nor 45 is a multiple of 8, so the picture ends in partial blocks, which a
        // lossless transform cannot mirror like whole ones. The comparison covers those edges too.
        EXPECT_EQ(decode(ours), expected);
    }
    // The 90-degree turn swaps the sides.
    ASSERT_EQ(wizardTransform(source, dir.file("r.jpg"), kJpegRotate90), 1);
    // The PPM header is compared over its 9 characters, newlines included: width 45, then height
    // 67.
    EXPECT_EQ(decode(dir.file("r.jpg")).substr(0, 9), "P6\n45 67\n");
}

TEST(JpegTransform, KeepsTheTimeDropsMarkersAndFollowsTheProgressiveChoice)
{
    TempDir dir;
    const std::string source = dir.file("src.jpg");
    // Works on a copy, because the next step changes the file's times and the shared test data
    // must keep its own.
    std::filesystem::copy_file(kData + "progressive.jpg", source);
    // The first entry is the access time, the second the modification time. The odd 500
    // nanoseconds reveal a copy that keeps whole seconds only.
    const timespec old[2] = { { 1000000000, 0 }, { 1200000000, 500 } };
    ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), old, 0), 0);

    ASSERT_EQ(wizardTransform(source, dir.file("p.jpg"), kJpegRotate180, true), 1);
    struct stat st { };
    ASSERT_EQ(stat(dir.file("p.jpg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 500);
    const std::string progressive = fileBytes(dir.file("p.jpg"));
    // FF C2 opens a progressive frame and FF C0 a baseline one. Within scan data an FF byte is
    // followed by 00 or a restart marker, so coded pixels cannot imitate either.
    EXPECT_NE(progressive.find("\xFF\xC2"), std::string::npos);
    EXPECT_EQ(progressive.find("kept nowhere"), std::string::npos);

    ASSERT_EQ(wizardTransform(source, dir.file("b.jpg"), kJpegRotate180, false), 1);
    const std::string baseline = fileBytes(dir.file("b.jpg"));
    EXPECT_EQ(baseline.find("\xFF\xC2"), std::string::npos);
    EXPECT_NE(baseline.find("\xFF\xC0"), std::string::npos);
    EXPECT_EQ(decode(dir.file("b.jpg")), decode(dir.file("p.jpg")));
}

TEST(JpegTransform, FailuresLeaveNoFileAndTheTargetUnchanged)
{
    TempDir dir;
    const std::string target = dir.file("target.jpg");
    std::ofstream(target) << "old contents";
    std::ofstream(dir.file("garbage.jpg")) << "this is not a JPEG at all";

    EXPECT_EQ(wizardTransform(dir.file("missing.jpg"), dir.file("new.jpg"), kJpegRotate90), 0);
    EXPECT_EQ(wizardTransform(dir.file("garbage.jpg"), target, kJpegRotate90), 0);
    // With warnings counted, a source cut short in its scan is refused too.
    EXPECT_EQ(JpegTransformFile(
                  kData + "truncated.jpg", target, 0, 0, 0, 0, kJpegRotate90, false, 0, 3, false, true, false, false),
        0);
    // The transform codes run from 0 to 7, so 8 is the first one out of range.
    EXPECT_EQ(JpegTransformFile(kData + "odd.jpg", target, 0, 0, 0, 0, 8, false, 0, 3, true, true, false, false), 0);
    // An unwritable destination (its folder is missing).
    EXPECT_EQ(wizardTransform(kData + "odd.jpg", dir.file("no/such/folder/x.jpg"), kJpegRotate90), 0);

    EXPECT_EQ(fileBytes(target), "old contents");
    // Only the two files made above may remain: no new.jpg from the missing source and no partly
    // written file from the other failures.
    EXPECT_EQ(dir.names(), (std::vector<std::string> { "garbage.jpg", "target.jpg" }));
}

TEST(JpegTransform, CodingOptionsWriteTheSameCoefficientsWithOtherEntropyCoding)
{
    TempDir dir;
    const std::string source = kData + "odd.jpg";
    ASSERT_EQ(wizardTransform(source, dir.file("default.jpg"), kJpegRotate90), 1);
    const std::string pixels = decode(dir.file("default.jpg"));
    ASSERT_FALSE(pixels.empty());
    const std::string plain = fileBytes(dir.file("default.jpg"));
    // The size comparison below needs a baseline file with the default coding as its yardstick.
    ASSERT_NE(plain.find("\xFF\xC0"), std::string::npos);

    struct Case {
        int coding;
        bool progressive;
        const char* frameMarker; // the start-of-frame the coding gives
    };
    for (const Case c : { Case { 1, false, "\xFF\xC0" }, Case { 7, false, "\xFF\xC0" },
             Case { kJpegCodingArithmetic, false, "\xFF\xC9" }, Case { kJpegCodingArithmetic, true, "\xFF\xCA" },
             Case { 1, true, "\xFF\xC2" } }) {
        SCOPED_TRACE(std::to_string(c.coding) + (c.progressive ? " progressive" : ""));
        const std::string out = dir.file("coded.jpg");
        // Each case overwrites the same coded.jpg, so success is required before its bytes are
        // read; otherwise the previous case's file could be examined.
        ASSERT_EQ(JpegTransformFile(source, out, 0, 0, 67, 45, kJpegRotate90, false, c.coding, 3, true, true,
                      c.progressive, false),
            1);
        const std::string bytes = fileBytes(out);
        EXPECT_NE(bytes.find(c.frameMarker), std::string::npos);
        // Different bytes with equal pixels prove that the coding option had an effect and was not
        // just ignored.
        EXPECT_NE(bytes, plain);
        // Only the entropy coding differs: djpeg sees the very same pixels.
        EXPECT_EQ(decode(out), pixels);
        if (c.coding == kJpegCodingArithmetic) {
            // Arithmetic coding carries no Huffman table.
            EXPECT_EQ(bytes.find("\xFF\xC4"), std::string::npos);
        } else if (!c.progressive) {
            // Tables made for this picture code it in fewer bytes than the standard ones.
            EXPECT_LT(bytes.size(), plain.size());
        }
    }
}
