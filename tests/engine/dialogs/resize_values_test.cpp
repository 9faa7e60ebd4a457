// The Resize dialog's arithmetic: typed sizes and the sides tied to them, checked as a table
// against an independent numpy model, and the estimated file size.
#include "engine/dialogs/document/ResizeValues.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace engine {
namespace {

struct Case {
    bool width;
    ResizeConstraint constraint;
    ResizeUnit typedUnit;
    ResizeUnit otherUnit;
    int presentWidth, presentHeight, res;
    const char* text;
};

const Case kCases[] = {
    { true, kConstraintWidth, kResizePixels, kResizePixels, 1000, 800, 72, "500" },
    // worked in single precision the height is 95; in double it would be 94
    { true, kConstraintWidth, kResizePixels, kResizePixels, 3000, 567, 72, "500" },
    { true, kConstraintWidth, kResizePixels, kResizePercent, 1000, 800, 72, "500" },
    { true, kConstraintWidth, kResizePixels, kResizeInches, 1000, 800, 96, "333" },
    { true, kConstraintWidth, kResizePixels, kResizeCm, 1000, 800, 300, "777" },
    { true, kConstraintWidth, kResizePercent, kResizePixels, 1001, 799, 72, "33.3" },
    { true, kConstraintWidth, kResizeInches, kResizePixels, 640, 480, 72, "2.5" },
    { true, kConstraintWidth, kResizeCm, kResizeCm, 640, 480, 150, "10" },
    { true, kConstraintWidth, kResizePercent, kResizePercent, 3, 7, 72, "0.001" },
    { false, kConstraintHeight, kResizePixels, kResizePixels, 1234, 567, 72, "89" },
    { false, kConstraintHeight, kResizeCm, kResizeInches, 1234, 567, 300, "4.2" },
    { false, kConstraintHeight, kResizePixels, kResizePixels, 1000, 800, 72, "-5" },
    { true, kConstraintNone, kResizePixels, kResizePixels, 1000, 800, 72, "250" },
    { true, kConstraintWidth, kResizePixels, kResizePixels, 1000, 800, 72, "1e12" },
    // refused: the dependent side, and 0 or no number at all
    { false, kConstraintWidth, kResizePixels, kResizePixels, 1000, 800, 72, "500" },
    { true, kConstraintHeight, kResizePixels, kResizePixels, 1000, 800, 72, "500" },
    { true, kConstraintNone, kResizePixels, kResizePixels, 1000, 800, 72, "0" },
    { true, kConstraintWidth, kResizeInches, kResizePixels, 1000, 800, 72, "abc" },
};

std::vector<std::vector<double>> modelAnswers()
{
    namespace fs = std::filesystem;
    const fs::path input = fs::temp_directory_path() / ("resize_model_" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(input);
        for (const Case& c : kCases) {
            // The model reads the text's leading number as the dialog does; letters give 0.
            std::istringstream parse(c.text);
            double v = 0;
            if (!(parse >> v))
                v = 0;
            out << (c.width ? 0 : 1) << ' ' << c.constraint << ' ' << c.typedUnit << ' ' << c.otherUnit << ' '
                << c.presentWidth << ' ' << c.presentHeight << ' ' << c.res << ' ' << v << '\n';
        }
    }
    const std::string script = std::string(TESS_TEST_DATA) + "/../engine/dialogs/resize_model.py";
    std::vector<std::vector<double>> answers;
    if (FILE* pipe = popen(("/usr/bin/python3 " + script + " < " + input.string()).c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe)) {
            std::vector<double> numbers;
            std::istringstream in(line);
            for (double v; in >> v;)
                numbers.push_back(v);
            answers.push_back(numbers);
        }
        pclose(pipe);
    }
    fs::remove(input);
    return answers;
}

TEST(ResizeValuesTest, TypedSizesAndTheTiedSideFollowTheModel)
{
    if (std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "numpy is not installed";
    const auto answers = modelAnswers();
    ASSERT_EQ(answers.size(), std::size(kCases));
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        const std::vector<double>& want = answers[i];
        SCOPED_TRACE(std::to_string(i) + ": " + c.text);
        ResizeValues values = MakeResizeValues(c.presentWidth, c.presentHeight, 0, c.res);
        ResizeSide& typed = c.width ? values.width : values.height;
        ResizeSide& other = c.width ? values.height : values.width;
        typed.unit = c.typedUnit, other.unit = c.otherUnit;
        const ResizeValues before = values;
        const bool accepted = TypeResizeSide(values, c.width, c.constraint, c.text);
        ASSERT_EQ(accepted, want.at(0) != 0);
        if (!accepted) {
            EXPECT_EQ(typed.measure.pixels, (c.width ? before.width : before.height).measure.pixels);
            EXPECT_EQ(typed.percent, 100.0);
            EXPECT_EQ(other.measure.pixels, (c.width ? before.height : before.width).measure.pixels);
            continue;
        }
        ASSERT_EQ(want.size(), 7u);
        EXPECT_EQ(typed.measure.pixels, want[1]);
        EXPECT_EQ(typed.percent, want[2]);
        EXPECT_EQ(other.measure.pixels, want[3]);
        EXPECT_EQ(other.percent, want[4]);
        EXPECT_DOUBLE_EQ(other.measure.inches, want[5]);
        EXPECT_DOUBLE_EQ(other.measure.cm, want[6]);
    }
}

TEST(ResizeValuesTest, TheTiedSideShowsItsUnitsText)
{
    ResizeValues values = MakeResizeValues(1000, 800, 0, 72);
    values.height.unit = kResizePercent;
    ASSERT_TRUE(TypeResizeSide(values, true, kConstraintWidth, "500"));
    EXPECT_EQ(FormatResizeSide(values.height), "50.00");
    EXPECT_EQ(FormatResizeSide(values.width), "500");
    values.height.unit = kResizePixels;
    EXPECT_EQ(FormatResizeSide(values.height), "400");
}

TEST(ResizeValuesTest, EstimateScalesTheFileByThePixelCount)
{
    const struct {
        std::uint64_t bytes;
        std::int32_t newWidth, newHeight, width, height;
        std::uint64_t estimate;
    } cases[] = {
        { 2000000, 1500, 1000, 3000, 2000, 500000 },
        { 3000000000ull, 60000, 50000, 60000, 50000, 3000000000ull },
        { 3000000000ull, 120000, 100000, 60000, 50000, 12000000000ull },
        { 4294967295ull, 2147483647, 2147483647, 1, 1, UINT64_MAX },
        { 1000, 0, 10, 10, 10, 0 },
        { 1000, -5, 10, 10, 10, 0 },
        { 0, 10, 10, 10, 10, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(EstimateResizedSize(c.bytes, c.newWidth, c.newHeight, c.width, c.height), c.estimate)
            << c.bytes << " " << c.newWidth << "x" << c.newHeight;
}

TEST(ResizeValuesTest, QualityFollowsTheInterpolationSetting)
{
    EXPECT_EQ(QualityForInterpolation(1), kQualityBicubic);
    EXPECT_EQ(QualityForInterpolation(0), kQualityBilinear);
    EXPECT_EQ(QualityForInterpolation(2), kQualityNearest);
    EXPECT_EQ(QualityForInterpolation(7), kQualityNearest);
}

TEST(ResizeValuesTest, ResolutionKeepsPhysicalSizesAndPixelCounts)
{
    ResizeValues values = MakeResizeValues(720, 144, 0, 72);
    values.width.unit = kResizeInches;
    values.height.unit = kResizePercent;
    values.resolution.res = 144;
    ApplyResizeResolution(values);
    EXPECT_EQ(values.width.measure.pixels, 1440);
    EXPECT_DOUBLE_EQ(values.width.measure.inches, 10.0);
    EXPECT_EQ(values.height.measure.pixels, 144);
    EXPECT_DOUBLE_EQ(values.height.measure.inches, 1.0);
}

} // namespace
} // namespace engine
