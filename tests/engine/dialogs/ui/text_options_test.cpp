// The text panel offscreen: the stored font record (read back by Python's struct), sizes typed
// and chosen, style, angle and alignment, and the active text layer rendered again.
#include "engine/core/EngineSettings.h"
#include "engine/dialogs/document/TextPanelValues.h"
#include "engine/dialogs/ui/CTextOptions.h"
#include "engine/dialogs/ui/CToolOptionsWnd.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/Sprite.h"
#include "engine/document/TextLayers.h"
#include "platform/profile.h"
#include "tests/engine/document/canvas_fixture.h"
#include "tests/engine/document/sample_text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace engine {
namespace {

// Drives the text options panel through its own controls and checks three outcomes: the values the
// panel holds, what it writes to the profile, and what reaches a text layer in the document. The
// tests share a fixture that supplies a canvas document and a QApplication. Profile values a test
// wants the panel to start from are written before the panel is opened, because they are taken up
// during its initialisation. Control changes update the panel and the profile, while the layer is
// checked only after the panel is applied to the document.
class TextOptionsTest : public layertest::CanvasFixture {
protected:
    void SetUp() override
    {
        // The engine starts from the event loop, so pending events run before undoMode is set;
        // this way the test's value comes after the start.
        CanvasFixture::SetUp();
        app_ = std::make_unique<QApplication>(argc_, argv_);
        QApplication::processEvents();
        GetEngineSettings().undoMode = 0;
    }
    void TearDown() override
    {
        CanvasFixture::TearDown();
        // The application goes last, after the base fixture has cleaned up. Panels are locals of
        // the test bodies, so no widget outlives it.
        app_.reset();
    }
    std::unique_ptr<CTextOptions> open()
    {
        std::unique_ptr<CToolPanel> panel = MakeToolPanel(IDD_TEXT_OPTIONS);
        EXPECT_TRUE(panel);
        panel->OnInitDialog();
        return std::unique_ptr<CTextOptions>(dynamic_cast<CTextOptions*>(panel.release()));
    }
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is sent
    // by hand to imitate a pick from the list.
    static void choose(QComboBox* combo, int index)
    {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // The stored record as Python's struct module reads it: height, weight, italic and the face.
    static std::string readWithPython()
    {
        LogFont stored;
        if (!ReadStoredTextFont(stored))
            return "none";
        std::uint8_t bytes[60];
        // The format '<5i8B32s' has no padding: 5 * 4 + 8 + 32 = 60 bytes. The five integers and
        // eight bytes come first, so the face is v[13], cut at its first zero byte. A failure
        // returns "none" or "python failed", which cannot match an expected record.
        LogFontToBytes(stored, bytes);
        const std::filesystem::path dir = std::filesystem::path(platform::ProfileFilePath()).parent_path();
        const std::string record = (dir / "logfont.bin").string();
        const std::string answer = (dir / "logfont.txt").string();
        // The temporary stream is closed at the end of this statement, so the record is on disk
        // before Python opens it.
        std::ofstream(record, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
        const std::string command = "python3 -c \"import struct,sys; v = struct.unpack('<5i8B32s', open(sys.argv[1], 'rb')"
                                    ".read()); print(v[0], v[4], v[5], v[13].split(b'\\\\0')[0].decode())\" '"
            + record + "' > '" + answer + "'";
        if (std::system(command.c_str()) != 0)
            return "python failed";
        std::ifstream in(answer);
        std::string line;
        std::getline(in, line);
        return line;
    }

    // QApplication keeps referring to argc and argv, so they are members declared before app_ and
    // are destroyed after it.
    int argc_ = 1;
    char name_[5] = "test";
    char* argv_[2] = { name_, nullptr };
    std::unique_ptr<QApplication> app_;
};

TEST_F(TextOptionsTest, FontChangesAreStoredAsTheSixtyByteRecord)
{
    auto panel = open();
    // A fresh profile: the engine's default text font, 11 pixels, shown as 11 points.
    EXPECT_STREQ(panel->Font().faceName, "Courier New");
    EXPECT_EQ(panel->Control<QComboBox>(IDC_FONT_SIZE)->currentText(), "11");

    auto* faces = panel->Control<QComboBox>(IDC_FONT_NAME);
    const int dejaVu = faces->findText("DejaVu Sans", Qt::MatchExactly);
    ASSERT_GE(dejaVu, 0) << "DejaVu Sans is installed by the deps script";
    choose(faces, dejaVu);
    // Style row 3 sets both properties at once: weight 700 and italic 1.
    choose(panel->Control<QComboBox>(IDC_FONT_STYLE), 3);
    EXPECT_EQ(panel->Font().weight, 700);
    EXPECT_EQ(panel->Font().italic, 1);

    auto* sizes = panel->Control<QComboBox>(IDC_FONT_SIZE);
    // A scalable face lists the sixteen standard sizes.
    emit static_cast<CFontSizeCombo*>(sizes)->droppingDown();
    ASSERT_EQ(sizes->count(), 16);
    EXPECT_EQ(sizes->itemText(0), "8");
    EXPECT_EQ(sizes->itemText(15), "72");
    // The fraction is lost in the record: 10.5 gives height -10. Rejected text below nevertheless
    // falls back to 11, not to this height.
    sizes->setEditText("10.5");
    EXPECT_EQ(panel->Font().height, -10);
    EXPECT_EQ(readWithPython(), "-10 700 1 DejaVu Sans");
    // Too small or not a number: the last size set (11 points) comes back.
    for (const char* bad : { "0.5", "abc", "1e400" }) {
        sizes->setEditText(bad);
        EXPECT_EQ(panel->Font().height, -11) << bad;
    }
    // Leaving the box shows the size in use again.
    QTest::keyClick(sizes->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(sizes->currentText(), "11");
    EXPECT_EQ(panel->Font().height, -11);

    // A face not in the list is used as typed.
    faces->setCurrentIndex(-1);
    faces->setEditText("No Such Face At All");
    emit faces->activated(-1);
    EXPECT_STREQ(panel->Font().faceName, "No Such Face At All");
    EXPECT_EQ(panel->Font().charSet, kDefaultCharset);
    // The face field holds 32 bytes including the terminating zero, so 40 letters are cut to 31.
    faces->setEditText(QString(40, 'F'));
    emit faces->activated(-1);
    EXPECT_EQ(std::string(panel->Font().faceName), std::string(31, 'F'));

    // A bitmap face lists its own sizes, ascending, each once.
    auto* own = static_cast<CFontSizeCombo*>(sizes);
    own->clear();
    // Twips are twentieths of a point: 160, 200 and 240 become 8, 10 and 12. The second 240 adds
    // no row, leaving three.
    for (int twips : { 240, 160, 240, 200 })
        own->InsertSize(twips);
    EXPECT_EQ(own->count(), 3);
    EXPECT_EQ(own->itemText(0), "8");
    EXPECT_EQ(own->itemText(2), "12");
}

TEST_F(TextOptionsTest, AngleTurnsOffTheAlignmentAndColourAndAlignmentAreStored)
{
    // 7 is not an alignment the panel offers, so it opens with 0, left. It has to be stored before
    // open().
    platform::WriteProfileInt("type", "align", 7);
    auto panel = open();
    EXPECT_EQ(panel->Alignment(), 0);
    panel->Control<QRadioButton>(IDC_ALIGN_RIGHT)->click();
    EXPECT_EQ(platform::GetProfileString("type", "align"), "2");

    auto* angle = panel->Control<QLineEdit>(IDC_TEXT_ANGLE);
    // Escapement counts tenths of a degree, so 30 becomes 300. A nonzero angle also drops the
    // right alignment chosen above back to left and disables the centre button until the angle is
    // 0 again.
    angle->setText("30");
    EXPECT_EQ(panel->Font().escapement, 300);
    EXPECT_EQ(panel->Alignment(), 0);
    EXPECT_TRUE(panel->Control<QRadioButton>(IDC_ALIGN_LEFT)->isChecked());
    EXPECT_FALSE(panel->Control<QRadioButton>(IDC_ALIGN_CENTER)->isEnabled());
    // A text that is no angle the record can hold gives way to the angle in use.
    for (const char* refused : { "1e12", "abc" }) {
        angle->setText(refused);
        EXPECT_EQ(panel->Font().escapement, 300) << refused;
        EXPECT_EQ(angle->text(), "30") << refused;
    }
    angle->setText("0");
    EXPECT_TRUE(panel->Control<QRadioButton>(IDC_ALIGN_CENTER)->isEnabled());

    EXPECT_TRUE(panel->OnShowColorInfo(platform::RGB(1, 2, 3)));
    EXPECT_EQ(platform::GetProfileInt("type", "color", 0), int(platform::RGB(1, 2, 3)));
    panel->resize(panel->sizeHint());
    panel->grab().save(QString(TESS_BUILD_DIR) + "/text_panel.png");
}

TEST_F(TextOptionsTest, ChangesRenderTheActiveTextLayerAgain)
{
    ASSERT_TRUE(newCanvas(200, 100, platform::RGB(255, 255, 255)));
    ASSERT_TRUE(doc.AddTextLayer(layertest::SampleText()));
    CSprite* layer = doc.activeLayer;
    // The width is copied now because the same layer object is rendered again below, and its old
    // image can't be measured afterwards.
    const int widthBefore = layer->GetImage()->width;

    auto panel = open();
    // Loading the layer's font first replaces the profile's font in the panel, so applying it
    // changes the size from 20 to 40 and keeps the DejaVu Sans face.
    panel->LoadFromLayer(LogFontFromBytes(layer->logFont.data()), 1, 0, 0);
    EXPECT_STREQ(panel->Font().faceName, "DejaVu Sans");
    EXPECT_EQ(panel->Control<QComboBox>(IDC_FONT_SIZE)->currentText(), "20");
    panel->Control<QComboBox>(IDC_FONT_SIZE)->setEditText("40");
    panel->OnShowColorInfo(platform::RGB(0, 128, 0));
    panel->ApplyToDocument(doc);
    // The layer is updated in place: the same object stays active and keeps its text and anchor,
    // while colour and height (-40 for size 40) change.
    EXPECT_EQ(doc.activeLayer, layer);
    EXPECT_EQ(layer->textColour, platform::RGB(0, 128, 0));
    EXPECT_EQ(LogFontFromBytes(layer->logFont.data()).height, -40);
    EXPECT_EQ(layer->GetText(), "Tess");
    EXPECT_EQ(layer->anchorX, 10);
    // Exact widths depend on how the font is rasterised, so the test only asks that the larger
    // text be wider.
    EXPECT_GT(layer->GetImage()->width, widthBefore);
}

} // namespace
} // namespace engine
