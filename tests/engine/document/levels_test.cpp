// Levels on a document layer: the tables against ImageMagick's -level and +level, automatic
// levels against numpy's reading of the 0.6 % rule, the gamma handle, samples, and the levels file.
#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/ColorAdjustments.h"
#include "engine/document/CurvesTool.h"
#include "engine/document/Levels.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/tools.h"
#include "platform/files.h"
#include "platform/levelsfile.h"
#include "tests/engine/document/adjustment_fixture.h"
#include "tests/engine/pixel/pixel_test_util.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace engine {
namespace {

// Drives the levels record through whole sessions on a 64 by 48 layer. A session opens with
// LevelsToolInit or LevelsStart, changes values directly or through the handlers, and shows them
// with LevelsPreview, which writes into the layer. LevelsCancel then puts the pixels back, while
// LevelsApply keeps them as one undo step. The tests reach the same record through
// LevelsDialogRecord, so a session left open or a window left attached would carry over into the
// next test. Results are read back as RGB bytes and compared with outside programs, worked
// formulas or the untouched picture.
class LevelsTest : public enginetest::AdjustmentFixture<64, 48> {
protected:
    void SetUp() override
    {
        // Has to come first, since the loop below paints into the layer that the base fixture
        // provides.
        AdjustmentFixture::SetUp();
        // A fixed seed gives the same picture on each run, so a failing comparison can be
        // repeated.
        unsigned seed = 7;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                seed = seed * 1103515245u + 12345u;
                // The three channels get different histograms: red is a ramp with 0 to 8 of noise
                // (at x = 63, 252 + 8 wraps to 4), green has 64 pixels at each multiple of 5 up to
                // 235, and blue is spread pseudo-randomly over the byte range.
                layer->SetPixel(x, y, platform::RGB((x * 4 + (seed >> 20) % 9) % 256, y * 5, (seed >> 16) % 256));
            }
        dir = pixeltest::TempDir("levels_test");
    }
    void TearDown() override
    {
        // LevelsCancel calls Hide on the attached window, and tests attach a local variable, so
        // the pointer must be cleared before the call.
        LevelsDialogRecord()->window = nullptr; // a test's window is gone by now
        LevelsCancel(LevelsDialogRecord());
        // The base comes down last, after the cancel has finished with the layer the record may
        // still be working on.
        AdjustmentFixture::TearDown();
    }
    void writePpm(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        // Binary mode keeps pixel bytes that happen to equal a newline from being translated on
        // platforms that do so.
        std::ofstream out(dir / name, std::ios::binary);
        out << "P6\n" << kW << ' ' << kH << "\n255\n";
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Runs ImageMagick on in.ppm, which writePpm must have written before, and returns the pixel
    // bytes of the result. A failed command or a result of the wrong size is reported here, but
    // the bytes are still returned, so the caller's comparison runs too.
    std::vector<std::uint8_t> convert(const std::string& arguments) const
    {
        // Depth 8 makes the result one byte per sample, which is what the size check and the
        // byte-wise comparison count on. The quotes let the directory contain spaces.
        const std::string command = "cd '" + dir.string() + "' && convert in.ppm -depth 8 " + arguments + " out.ppm";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(dir / "out.ppm", std::ios::binary);
        std::string magic;
        int w = 0, h = 0, max = 0;
        in >> magic >> w >> h >> max;
        // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace
        // with the stream operator instead would also swallow leading pixel bytes such as 10 or
        // 32.
        in.get();
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.size(), static_cast<std::size_t>(kW) * kH * 3);
        return bytes;
    }

    std::filesystem::path dir;
};

// Gives the largest difference at any position. Unequal sizes start at 999, beyond the 255 that
// two bytes can differ by, so a short or empty result cannot pass for a match.
int maxDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    int worst = a.size() == b.size() ? 0 : 999;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

TEST_F(LevelsTest, TablesAgreeWithImageMagick)
{
    // Only the exit status matters here, so the output is thrown away. Without the program the
    // test is skipped rather than failed.
    if (std::system("convert -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::vector<std::uint8_t> original = rgb();
    writePpm("in.ppm", original);
    struct Case {
        int channel, lowIn, highIn, lowOut, highOut;
        double gamma;
        std::string channelOption;
    };
    // A case changes either the output ends or the input ends and gamma, not both, because the
    // command built below expresses just one of the two. A mixed case would need both operators.
    const Case cases[] = {
        { 0, 30, 220, 0, 255, 1.6, "" },
        { 0, 0, 255, 40, 200, 1.0, "" },
        { 0, 10, 240, 0, 255, 0.5, "" },
        { 1, 50, 200, 0, 255, 2.0, "-channel R " },
        { 2, 20, 180, 0, 255, 0.7, "-channel G " },
        { 3, 0, 128, 0, 255, 1.0, "-channel B " },
    };
    for (const Case& c : cases) {
        // Opening anew for each case brings back default values, so the settings of one channel do
        // not leak into the next case.
        LevelsRecord* r = LevelsToolInit(nullptr, layer);
        r->values.lowInput[c.channel] = c.lowIn;
        r->values.highInput[c.channel] = c.highIn;
        r->values.lowOutput[c.channel] = c.lowOut;
        r->values.highOutput[c.channel] = c.highOut;
        r->values.gamma[c.channel] = c.gamma;
        LevelsPreview(r);
        // The preview lives in the layer itself, so its pixels have to be copied before the cancel
        // takes them away.
        const std::vector<std::uint8_t> ours = rgb();
        LevelsCancel(r);
        // Stops at once if the cancel did not restore the picture, since the later cases would
        // then start from other pixels than the ones in in.ppm.
        ASSERT_EQ(rgb(), original);
        // ImageMagick's levels without '%' are on its 16-bit scale: give them as percentages.
        auto percent = [](int level) { return std::to_string(level * 100.0 / 255) + "%"; };
        // The channel option goes in front because it limits the operators that follow it. Output
        // ends 40 and 200 become "+level 15.686275%,78.431373%", while input ends use -level with
        // the gamma as third argument.
        const std::string magick = c.channelOption +
            (c.lowOut != 0 || c.highOut != 255
                    ? "+level " + percent(c.lowOut) + "," + percent(c.highOut)
                    : "-level " + percent(c.lowIn) + "," + percent(c.highIn) + "," + std::to_string(c.gamma));
        // One step of tolerance allows for the two programs rounding differently on the way back
        // to bytes.
        EXPECT_LE(maxDifference(ours, convert(magick)), 1) << magick;
    }
}

TEST_F(LevelsTest, AutoFollowsTheRuleAsNumpyReadsIt)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    if (std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "numpy is not installed";
    const std::vector<std::uint8_t> original = rgb();
    // The header is exactly three lines, so the script's split at the first three newlines leaves
    // the pixels whole even where they contain newline bytes.
    writePpm("in.ppm", original);
    // numpy: cumulative counts from each end; the end moves on while adding the next bin
    // brings the share nearer to 0.006.
    const std::string script = "import numpy as n\n"
                               "d=open('" + (dir / "in.ppm").string() + "','rb').read().split(b'\\n',3)[3]\n"
                               "a=n.frombuffer(d,dtype=n.uint8).reshape(-1,3)\n"
                               "for ch in range(3):\n"
                               "  c=n.bincount(a[:,ch],minlength=256).astype(float); t=c.sum(); lo=0; hi=255\n"
                               "  s=n.cumsum(c)/t\n"
                               "  k=[i for i in range(255) if abs(s[i]+c[i+1]/t-0.006)>abs(s[i]-0.006)]\n"
                               "  lo=k[0]+1 if k else 0\n"
                               "  r=n.cumsum(c[::-1])[::-1]/t\n"
                               "  k=[m for m in range(255,0,-1) if abs(r[m]+c[m-1]/t-0.006)>abs(r[m]-0.006)]\n"
                               "  hi=k[0]-1 if k else 255\n"
                               "  print(lo,hi)\n";
    // The temporary stream closes at the end of this statement, so the script is completely on
    // disk before Python opens it.
    std::ofstream(dir / "auto.py") << script;
    FILE* pipe = popen(("/usr/bin/python3 " + (dir / "auto.py").string()).c_str(), "r");
    ASSERT_TRUE(pipe);
    // Low and high end for red, green and blue. In green, value 0 holds 64 of 3072 pixels, a share
    // of 0.0208. Empty bins 1 to 4 change nothing, and bin 5 would lead further from 0.006, so the
    // low end is 5. From the top the share is 0 down to 236, and taking in bin 235 would overshoot
    // by more than stopping, so the high end is 235.
    int expected[3][2] = {};
    for (auto& e : expected)
        ASSERT_EQ(std::fscanf(pipe, "%d %d", &e[0], &e[1]), 2);
    pclose(pipe);

    LevelsRecord* r = LevelsToolInit(nullptr, layer);
    LevelsAuto(r);
    // Channel 0 is the combined RGB one, so the colour channels start at 1 and the script's rows
    // at 0.
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(r->values.lowInput[c], expected[c - 1][0]) << "channel " << c;
        EXPECT_EQ(r->values.highInput[c], expected[c - 1][1]) << "channel " << c;
    }
    LevelsCancel(r);

    // The one-shot form stretches the same channels and leaves one undo step.
    const std::size_t steps = doc.undoRecords().size();
    // Runs without an open record, and unlike the session above, which was cancelled, it commits
    // its result.
    LevelsAutoApply(nullptr, layer, nullptr, nullptr);
    EXPECT_EQ(doc.undoRecords().size(), steps + 1);
    EXPECT_NE(rgb(), original);
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(rgb(), original);
}

TEST_F(LevelsTest, OneValueChannelsAndGammaHandleAndSamples)
{
    // With a single value the share jumps from 0 to 1 in one bin. Overshooting by 0.994 is worse
    // than missing 0.006, so both ends stop on that bin; 1 and 254 try this next to the ends of
    // the range.
    for (int k : { 1, 77, 254 }) {
        layer->FillColor(platform::RGB(k, 255 - k, 9));
        LevelsRecord* r = LevelsToolInit(nullptr, layer);
        LevelsAuto(r);
        r->channel = 1;
        EXPECT_EQ(r->values.lowInput[1], k);
        EXPECT_EQ(r->values.highInput[1], k);
        EXPECT_EQ(r->values.lowInput[3], 9);
        EXPECT_EQ(r->values.highInput[3], 9);
        // low = high: the preview's table and the handles stay finite.
        LevelsPreview(r);
        EXPECT_EQ(r->handles[kHandleGamma], r->handles[kHandleLowInput]);
        // The press and the drag use the gamma handle while the span is zero, where dividing by
        // the span would yield infinity or not a number.
        LevelsInputEvent(r, { kWidgetPress, r->handles[kHandleGamma], 0 });
        LevelsInputEvent(r, { kWidgetDrag, r->handles[kHandleGamma] + 3, 0 });
        for (double g : r->values.gamma)
            EXPECT_TRUE(std::isfinite(g) && g > 0);
        LevelsCancel(r);
    }

    LevelsRecord* r = LevelsToolInit(nullptr, layer);
    r->values.lowInput[0] = 40, r->values.highInput[0] = 200;
    LevelsRefresh(r);
    // Handle positions are one more than their level: 40 and 200 sit at 41 and 201, and the middle
    // used below is 121.
    const int low = r->handles[kHandleLowInput], high = r->handles[kHandleHighInput];
    struct Drag {
        int x;
        double gamma;
    };
    // Gamma falls from left to right across the span: 10 on the low handle, 1 halfway and 0.1 on
    // the high handle.
    for (Drag d : { Drag { low, 10.0 }, Drag { high, 0.1 }, Drag { (low + high) / 2, 1.0 } }) {
        r->values.gamma[0] = 1.0; // a gamma handle on top of another would lose the press to it
        LevelsRefresh(r);
        LevelsInputEvent(r, { kWidgetPress, r->handles[kHandleGamma], 0 });
        // Without the gamma handle in hand the drag would move an input end and the gamma check
        // below would say nothing.
        ASSERT_EQ(r->activeHandle, kHandleGamma);
        LevelsInputEvent(r, { kWidgetDrag, d.x, 0 });
        LevelsInputEvent(r, { kWidgetRelease, d.x, 0 });
        EXPECT_DOUBLE_EQ(r->values.gamma[0], d.gamma) << d.x;
    }

    // A grey sample on the black point and one whose luminance fills the span leave the gamma.
    r->values.gamma[1] = 1.3;
    r->values.lowInput[1] = 40, r->values.highInput[1] = 200;
    // Red equals the low input, so its place in the span is 0, whose logarithm is not finite and
    // can give no gamma.
    const std::uint8_t onLow[4] = { 40, 40, 40, 255 }; // blue, green, red, alpha
    LevelsSetFromSamples(r, 1, nullptr, onLow, nullptr);
    EXPECT_EQ(r->values.gamma[1], 1.3);
    const std::uint8_t black[4] = { 0, 0, 0, 255 };
    LevelsSetFromSamples(r, 1, nullptr, black, nullptr);
    EXPECT_EQ(r->values.gamma[1], 1.3);
    r->values.lowInput[1] = 0, r->values.highInput[1] = 255;
    const std::uint8_t warm[4] = { 50, 100, 200, 255 }; // luminance 124
    LevelsSetFromSamples(r, 1, nullptr, warm, nullptr);
    // This gamma is about 0.337. Through the transfer, red 200 then becomes (200 / 255) to the
    // power 1 / 0.337, times 255, which is 124, the luminance of the sample.
    EXPECT_NEAR(r->values.gamma[1], std::log(200 / 255.0) / std::log(124 / 255.0), 1e-12);
    LevelsCancel(r);

    // The dialog-less gamma reaches every colour byte once: grey stays grey.
    layer->FillColor(platform::RGB(100, 100, 100));
    LevelsRecord* d = LevelsStart(nullptr, layer);
    LevelsSetGamma(2.0, d);
    LevelsApply(d);
    COLORREF c = 0;
    layer->GetPixelRGB(3, 3, &c);
    // Gives 160. Applying the gamma a second time would give 202, so a doubled pass is caught.
    const int expected = static_cast<int>(std::pow(100 / 255.0, 1 / 2.0) * 255 + 0.5);
    EXPECT_EQ(platform::GetRValue(c), expected);
    EXPECT_EQ(platform::GetGValue(c), expected);
    EXPECT_EQ(platform::GetBValue(c), expected);
}

TEST_F(LevelsTest, LevelsFileTextLocaleAndBadFiles)
{
    platform::LevelsFileValues v;
    // The gamma has six decimals, as many as the file text writes, so the exact comparison after
    // reading it back can hold.
    v.lowInput[1] = 12, v.highInput[1] = 240, v.lowOutput[1] = 3, v.highOutput[1] = 250, v.gamma[1] = 1.234567;
    v.gamma[4] = 0.5;
    // The German locale uses a decimal comma, yet the text has to be written and read with a
    // point. If it is not installed, setlocale returns null and leaves the locale alone, and the
    // checks still run under the current one.
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const std::string written = platform::LevelsFileText(v);
    platform::LevelsFileValues back;
    EXPECT_TRUE(platform::LevelsFileParse(written, &back));
    std::setlocale(LC_NUMERIC, previous ? "C" : "C");
    EXPECT_EQ(written,
        "[LEVEL]\n0 255 0 255 1.000000\n12 240 3 250 1.234567\n0 255 0 255 1.000000\n0 255 0 255 1.000000\n"
        "0 255 0 255 0.500000\n");
    EXPECT_EQ(back.gamma[1], 1.234567);
    EXPECT_EQ(back.highOutput[1], 250);

    std::string crlf;
    for (char ch : written)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    platform::LevelsFileValues fromCrlf;
    ASSERT_TRUE(platform::LevelsFileParse(crlf, &fromCrlf));
    // Writing the values again gives plain newlines, so equality shows that no carriage return
    // disturbed a number.
    EXPECT_EQ(platform::LevelsFileText(fromCrlf), written);

    const std::string good = "0 255 0 255 1.0\n";
    // Each text breaks one rule: a space after the header, a gamma that is no number, zero,
    // negative, nan or infinite, a level of 256 or -1, a line cut short, and an empty file. In
    // several of them good lines come before the bad one.
    const std::string bad[] = {
        "[LEVEL] \n" + good + good + good + good + good,
        "[LEVEL]\n" + good + good + good + good + "0 255 0 255 x\n",
        "[LEVEL]\n" + good + good + "0 255 0 255 0\n" + good + good,
        "[LEVEL]\n" + good + good + "0 255 0 255 -1\n" + good + good,
        "[LEVEL]\n" + good + good + "0 255 0 255 nan\n" + good + good,
        "[LEVEL]\n" + good + good + "0 255 0 255 inf\n" + good + good,
        "[LEVEL]\n" + good + "0 256 0 255 1.0\n" + good + good + good,
        "[LEVEL]\n" + good + "-1 255 0 255 1.0\n" + good + good + good,
        "[LEVEL]\n" + good + good + "0 255 0",
        "",
    };
    LevelsRecord* r = LevelsToolInit(nullptr, layer);
    // Values that differ from the defaults make both a reset and a partial load visible in the
    // comparison below.
    r->values = v;
    const std::string before = platform::LevelsFileText(r->values);
    for (const std::string& text : bad) {
        const std::string path = (dir / "bad.lev").string();
        ASSERT_TRUE(platform::WriteFileReplacing(path, text));
        messages_.clear();
        EXPECT_FALSE(LevelsLoadSave(r, true, path)) << text;
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0], "Error in reading file " + path);
        // A load is all or nothing: lines read before the faulty one must not reach the record.
        EXPECT_EQ(platform::LevelsFileText(r->values), before) << text;
    }
    // Save and load through the dialog's buttons.
    const std::string path = (dir / "saved.lev").string();
    ASSERT_TRUE(LevelsLoadSave(r, false, path));
    // A file that cannot be read compares as empty text, so the check fails instead of throwing.
    EXPECT_EQ(platform::ReadFileBytes(path).value_or(""), before);
    // Moves channel 1 away from the saved values, so that the gamma found afterwards can only have
    // come from the file.
    LevelsResetChannel(r, 1);
    ASSERT_TRUE(LevelsLoadSave(r, true, path));
    EXPECT_EQ(r->values.gamma[1], 1.234567);
    messages_.clear();
    EXPECT_FALSE(LevelsLoadSave(r, true, (dir / "missing.lev").string()));
    ASSERT_EQ(messages_.size(), 1u);
    // A file that cannot be opened has its own message, apart from the one for bad contents.
    EXPECT_EQ(messages_[0], "Unable to open file " + (dir / "missing.lev").string());
    LevelsCancel(r);
}

// Records what the record asks of its dialog window.
struct RecordingWindow : LevelsDialogWindow {
    void Hide() override { ++hidden; }
    void Refresh(int flags) override { refreshes.push_back(flags); }
    // Keeps the pointer, not a copy of the counts, so a test reads it while the session that
    // passed it is still open.
    void ShowHistogram(const Histogram* h) override { histogram = h; }
    void ShowHistogramChannel(int channel) override { shownChannels.push_back(channel); }
    const Histogram* histogram = nullptr;
    int hidden = 0;
    std::vector<int> refreshes;
    std::vector<int> shownChannels;
};

TEST_F(LevelsTest, DialogHandlersClampRefreshAndPreview)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    const std::vector<std::uint8_t> original = rgb();
    const std::size_t steps = doc.undoRecords().size();
    RecordingWindow window;
    LevelsRecord* r = LevelsToolInit(nullptr, layer);
    r->window = &window;
    platform::LevelsFileValues& v = r->values;

    // Edits: input ends keep their order, outputs stay levels, a gamma that is no curve is refused.
    LevelsSetHighInput(100, r);
    // The number is the flag word passed to Refresh, here and in the checks below, so renumbering
    // the refresh flags means updating these literals.
    EXPECT_EQ(window.refreshes.back(), 672);
    LevelsSetLowInput(150, r);
    // An input end stops at the other one instead of pushing it: low 150 is held at 100, and then
    // high 20 is held at 100 as well.
    EXPECT_EQ(v.lowInput[0], 100);
    LevelsSetHighInput(20, r);
    EXPECT_EQ(v.highInput[0], 100);
    LevelsSetLowOutput(300, r);
    EXPECT_EQ(v.lowOutput[0], 255);
    EXPECT_EQ(window.refreshes.back(), 832);
    LevelsSetHighOutput(-4, r);
    EXPECT_EQ(v.highOutput[0], 0);
    for (double bad : { 0.0, -1.0, std::nan(""), HUGE_VAL }) {
        LevelsSetGammaValue(bad, r);
        EXPECT_EQ(v.gamma[0], 1.0) << bad;
    }
    // Each change previewed; an unchanged value shows and previews nothing.
    EXPECT_NE(rgb(), original);
    const std::size_t refreshes = window.refreshes.size();
    // Painting over the preview behind the record's back sets a trap: another preview would
    // replace these pixels, so red still being 1 shows that none ran. The low output is already
    // 255, clamped from 300.
    layer->FillColor(platform::RGB(1, 2, 3));
    LevelsSetLowOutput(255, r);
    EXPECT_EQ(window.refreshes.size(), refreshes);
    EXPECT_EQ(rgb()[0], 1);
    LevelsCancel(r);
    EXPECT_EQ(window.hidden, 1);

    // Painted only after the cancel, which would otherwise have put the earlier picture back over
    // it.
    layer->FillColor(platform::RGB(200, 100, 50));
    // The reference v was bound in the first session and is read again below, which works because
    // the record is the same one with its defaults restored.
    r = LevelsToolInit(nullptr, layer);
    r->window = &window;
    // The output slider: the nearer handle moves, and the ends may cross.
    LevelsOutputEvent(r, { kWidgetPress, 250, 0 });
    EXPECT_EQ(r->activeHandle, kHandleHighOutput);
    LevelsOutputMotion(r, { kWidgetDrag, 10, 0 });
    EXPECT_EQ(window.refreshes.back(), 768);
    EXPECT_EQ(v.highOutput[0], 9);
    EXPECT_EQ(v.lowOutput[0], 0);
    LevelsOutputEvent(r, { kWidgetRelease, 10, 0 });
    EXPECT_EQ(window.refreshes.back(), 528);
    LevelsOutputEvent(r, { kWidgetPress, 2, 0 });
    EXPECT_EQ(r->activeHandle, kHandleLowOutput);
    LevelsOutputEvent(r, { kWidgetDrag, 256, 0 });
    LevelsOutputEvent(r, { kWidgetRelease, 256, 0 });
    EXPECT_EQ(window.refreshes.back(), 520);
    EXPECT_EQ(v.lowOutput[0], 255);
    EXPECT_EQ(v.highOutput[0], 9);
    // Inverted: 255 - 200 * 246 / 255 in red, and so on.
    COLORREF c = 0;
    layer->GetPixelRGB(0, 0, &c);
    EXPECT_EQ(platform::GetRValue(c), 62);
    // Blue 50 * 246 / 255 is 48.2, leaving 206.8, so 207 also shows that the result is rounded and
    // not cut off.
    EXPECT_EQ(platform::GetBValue(c), 207);

    // The input slider's releases say which fields changed; only gamma paints nothing more.
    struct Release {
        int x, handle, flags;
    };
    r->channel = 2;
    // The channel was set directly, so the handles still belong to channel 0 until this refresh
    // places them for green.
    LevelsRefresh(r);
    for (Release rel : { Release { 30, kHandleLowInput, 515 }, Release { 240, kHandleHighInput, 518 },
             Release { 135, kHandleGamma, 2 } }) {
        // Press and release without a drag are enough to move a handle. The first two rounds leave
        // the ends at 30 and 240, whose middle is 135, so the third press lands on the gamma
        // handle. The order of the rounds therefore matters.
        LevelsInputEvent(r, { kWidgetPress, rel.x, 0 });
        EXPECT_EQ(r->activeHandle, rel.handle) << rel.x;
        EXPECT_EQ(window.refreshes.back(), 672);
        LevelsInputEvent(r, { kWidgetRelease, rel.x, 0 });
        EXPECT_EQ(window.refreshes.back(), rel.flags) << rel.x;
    }
    EXPECT_EQ(v.lowInput[2], 29);
    EXPECT_EQ(v.highInput[2], 239);
    // Edits go to the chosen channel only; the combined channel keeps its low end.
    EXPECT_EQ(v.lowInput[0], 0);
    LevelsApply(r);
    EXPECT_EQ(window.hidden, 2);
    // Two sessions ran, but the cancelled one leaves no undo step.
    EXPECT_EQ(doc.undoRecords().size(), steps + 1);
}

TEST_F(LevelsTest, TransfersBarsAndHandlesStayFinite)
{
    LevelsRecord* r = LevelsToolInit(nullptr, layer);
    ASSERT_TRUE(r->inputBar && r->outputBar);
    platform::LevelsFileValues& v = r->values;
    v.lowInput[1] = 50, v.highInput[1] = 200, v.gamma[1] = 2.0;
    v.lowInput[3] = v.highInput[3] = 90; // one place: the span is taken as 1
    v.gamma[2] = 0.5;
    r->channel = 1;
    LevelsRefresh(r, kLevelsRefreshAll);
    // Works out a table entry independently of the record. For channel 1 and level 128, 78 / 150
    // is 0.52, its square root 0.721, and the result 184. With a span of 0 in channel 3, level 90
    // gives 0 and 91 already gives 255. It reads v when called, so it follows later changes.
    auto expected = [&](int c, int i) {
        const int span = v.highInput[c] - v.lowInput[c];
        double b = std::clamp((i - v.lowInput[c]) / static_cast<double>(span ? span : 1), 0.0, 1.0);
        return static_cast<int>(std::pow(b, 1 / v.gamma[c]) * 255 + 0.5);
    };
    for (int c = 0; c < 5; ++c)
        for (int i : { 0, 49, 50, 51, 89, 90, 91, 128, 199, 200, 255 })
            EXPECT_EQ(r->transfers[c][i], expected(c, i)) << c << " " << i;

    // The colour channels' bar shows red, green and blue transfers together over a grey ramp.
    for (int x : { 0, 60, 90, 91, 255 }) {
        COLORREF top = 0, ramp = 0, out = 0;
        // Row 3 lies in the part of the input bar that shows the transfers, row 10 in the part
        // with the plain ramp.
        r->inputBar->GetPixelRGB(x, 3, &top);
        r->inputBar->GetPixelRGB(x, 10, &ramp);
        r->outputBar->GetPixelRGB(x, 7, &out);
        EXPECT_EQ(top, platform::RGB(expected(1, x), expected(2, x), expected(3, x))) << x;
        EXPECT_EQ(ramp, platform::RGB(x, x, x));
        EXPECT_EQ(out, platform::RGB(x, 0, 0));
    }
    r->channel = 4;
    // Refreshes just the two bars. Alpha's values are still the defaults, so level 128 maps to
    // itself and both bars show plain grey.
    LevelsRefresh(r, kLevelsInputBar | kLevelsOutputBar);
    COLORREF top = 0, out = 0;
    r->inputBar->GetPixelRGB(128, 0, &top);
    r->outputBar->GetPixelRGB(128, 14, &out);
    EXPECT_EQ(top, platform::RGB(128, 128, 128));
    EXPECT_EQ(out, platform::RGB(128, 128, 128));

    // Low input dragged onto high: the gamma handle sits on them and a drag of it keeps the gamma.
    r->channel = 0;
    LevelsSetLowInput(255, r);
    EXPECT_EQ(r->handles[kHandleGamma], 256);
    // Set directly, because a press at 256 would meet all three input handles in one spot and
    // might pick another one.
    r->activeHandle = kHandleGamma;
    LevelsInputMotion(r, { kWidgetDrag, 100, 0 });
    EXPECT_EQ(v.gamma[0], 1.0);
    // A gamma far beyond the handle's reach, typed into the field, keeps the handle near the bar.
    LevelsSetLowInput(0, r);
    // Both numbers are positive and finite, so the field accepts them, unlike 0 or infinity. They
    // are still extreme: 1 / 1e-320 overflows to infinity.
    for (double g : { 1e-320, 1e300 }) {
        LevelsSetGammaValue(g, r);
        EXPECT_GE(r->handles[kHandleGamma], -512) << g;
        EXPECT_LE(r->handles[kHandleGamma], 768) << g;
    }
    LevelsCancel(r);
}

TEST_F(LevelsTest, ChannelListChoiceAndReset)
{
    EXPECT_EQ(AdjustmentChannelNames(false), (std::vector<std::string> { "RGB", "Red", "Green", "Blue" }));
    EXPECT_EQ(AdjustmentChannelNames(true), (std::vector<std::string> { "RGB", "Red", "Green", "Blue", "Alpha" }));
    const auto withAlpha = NewLayerImage(4, 4, 24, true);
    LevelsRecord* alphaRecord = LevelsToolInit(nullptr, withAlpha.get());
    EXPECT_EQ(alphaRecord->channelNames.size(), 5u);
    // The small image is owned by this test, so the session on it ends while the image still
    // exists.
    LevelsCancel(alphaRecord);

    // The list starts on the stored choice when the layer offers it; the channel itself on 0.
    ASSERT_EQ(layer->alpha, nullptr);
    // Choice 4 is alpha, which this layer lacks, and -1 is no channel at all, so both fall back to
    // the first entry.
    for (auto [stored, selected] : { std::pair { 3, 3 }, std::pair { 4, 0 }, std::pair { -1, 0 } }) {
        // The choice is read while the session opens, so it has to be stored beforehand.
        platform::WriteProfileInt("levels", "channel", stored);
        LevelsRecord* r = LevelsToolInit(nullptr, layer);
        EXPECT_EQ(r->channelNames.size(), 4u);
        EXPECT_EQ(r->listSelection, selected) << stored;
        EXPECT_EQ(r->channel, 0);
        LevelsCancel(r);
    }

    RecordingWindow window;
    // Attached before opening, so the window also receives what the opening itself asks for; tests
    // that attach it afterwards miss those calls.
    LevelsDialogRecord()->window = &window;
    LevelsRecord* r = LevelsToolInit(nullptr, layer);
    EXPECT_EQ(window.refreshes, (std::vector<int> { 543, 96 }));
    ASSERT_NE(window.histogram, nullptr);
    // Each of the 3072 pixels is counted exactly once over the full range.
    EXPECT_EQ(HistogramCount(window.histogram, 0, 255), kW * kH);
    LevelsSetChannel(3, r);
    EXPECT_EQ(r->channel, 3);
    EXPECT_EQ(window.shownChannels, std::vector<int> { 3 });
    EXPECT_EQ(window.refreshes.back(), kLevelsRefreshAll);

    // Reset puts value, red, green and blue back and stretches alpha.
    for (int c = 0; c < 5; ++c)
        r->values.lowInput[c] = 7, r->values.gamma[c] = 3.0, r->values.highOutput[c] = 99;
    LevelsReset(r);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(r->values.lowInput[c], 0) << c;
        EXPECT_EQ(r->values.gamma[c], 1.0) << c;
        EXPECT_EQ(r->values.highOutput[c], 255) << c;
    }
    // Alpha's input ends are left out of these checks, since they come from the stretch and not
    // from the defaults.
    EXPECT_EQ(r->values.gamma[4], 1.0);
    EXPECT_EQ(r->values.highOutput[4], 255);
    LevelsCancel(r);
}

TEST_F(LevelsTest, AdjustmentToolsOpenOnTheActiveLayerAndHaltCancels)
{
    // The tools have to be registered before ActiveToolNew can create them by type.
    RegisterAdjustmentTools();
    enginetest::ActiveLayerServices services(layer);
    const std::vector<std::uint8_t> original = rgb();
    const std::size_t steps = doc.undoRecords().size();
    // Plain function pointers hold only lambdas without captures, so the cases reach each tool's
    // record through its global accessor. An image map that is not null counts as an open session.
    struct Case {
        int type;
        void (*preview)();
        bool (*open)();
    };
    const Case cases[] = {
        { kToolLevels, [] { LevelsSetLowInput(120, LevelsDialogRecord()); },
            [] { return LevelsDialogRecord()->imageMap != nullptr; } },
        { kToolBrightnessContrast, [] { BrightnessContrastSetBrightness(90, BrightnessContrastDialogRecord()); },
            [] { return BrightnessContrastDialogRecord()->imageMap != nullptr; } },
        { kToolColorBalance, [] {
                // This setter only stores the value, so the preview is asked for separately. The
                // levels and brightness cases above rely on their setters to preview.
                ColorBalanceSetCyanRed(100, ColorBalanceDialogRecord());
                ColorBalancePreview(ColorBalanceDialogRecord());
            },
            [] { return ColorBalanceDialogRecord()->imageMap != nullptr; } },
        { kToolHueSaturation, [] {
                HueSaturationSetLightness(60, HueSaturationDialogRecord());
                HueSaturationPreview(HueSaturationDialogRecord());
            },
            [] { return HueSaturationDialogRecord()->imageMap != nullptr; } },
        { kToolPosterize, [] {
                PosterizeSetLevels(2);
                PosterizePreview();
            },
            [] { return PosterizeDialogRecord()->imageMap != nullptr; } },
        { kToolThreshold, [] {
                ThresholdSetLow(100);
                ThresholdPreview();
            },
            [] { return ThresholdDialogRecord()->imageMap != nullptr; } },
        { kToolCurves, [] {
                CurvesRecord* r = CurvesDialogRecord();
                r->state.points[0][8][0] = 128;
                r->state.points[0][8][1] = 200;
                // The curve is recalculated from the moved point before the preview, which would
                // otherwise still show the old curve.
                CurvesCalculate(&r->state, 0);
                CurvesPreview(r);
            },
            [] { return CurvesDialogRecord()->imageMap != nullptr; } },
    };
    for (const Case& c : cases) {
        // Both ways out must discard the preview: a halt, which leaves the tool in place, and
        // freeing the tool altogether.
        for (bool byHalt : { true, false }) {
            ToolRecord* tool = ActiveToolNew(c.type);
            EXPECT_EQ(tool->flag1, 1);
            EXPECT_EQ(tool->flag3, 0);
            ASSERT_NE(tool->privateRecord, nullptr);
            // Before the tool is initialised, the first byte of its private record has to be zero.
            EXPECT_EQ(*static_cast<std::uint8_t*>(tool->privateRecord), 0);
            if (c.type == kToolCurves) {
                EXPECT_EQ(tool->buttonPress, static_cast<ToolEventFunc>(CurvesToolPress));
                EXPECT_EQ(tool->motion, static_cast<ToolEventFunc>(CurvesToolMotion));
                EXPECT_EQ(tool->buttonRelease, static_cast<ToolEventFunc>(CurvesToolRelease));
            }
            ActiveToolInit(c.type, nullptr, layer);
            ASSERT_TRUE(c.open()) << c.type;
            c.preview();
            EXPECT_NE(rgb(), original) << c.type;
            if (byHalt)
                ActiveToolControl(kToolHalt, nullptr);
            else
                ActiveToolFree();
            EXPECT_FALSE(c.open()) << c.type;
            EXPECT_EQ(rgb(), original) << c.type << " " << byHalt;
            // Undo recording must be on again after the close, or later edits to the document
            // could not be taken back.
            EXPECT_TRUE(doc.recording);
        }
    }
    // The last round has already freed its tool, so this is a second free in a row.
    ActiveToolFree();
    // Fourteen sessions were opened and abandoned, and none of them may leave an undo step.
    EXPECT_EQ(doc.undoRecords().size(), steps);
}

} // namespace
} // namespace engine
