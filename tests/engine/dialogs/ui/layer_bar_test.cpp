// The layer window and the brush and mask bar over a running editor: "&Layers" and "Brush &
// Mask" make them on first use and show and hide them; the layer window's rows for a document
// of several layers, its clicks on eyes, links and pictures, its mode, opacity and locks, and its
// buttons; the brush bar's Select reaching the Brushes dialog.
#include "engine/core/DibImage.h"
#include "engine/core/Utilities.h"
#include "engine/dialogs/ui/CBrushMaskBar.h"
#include "engine/dialogs/ui/CBrushesDlg.h"
#include "engine/dialogs/ui/CImageListBox.h"
#include "engine/dialogs/ui/CLayerBar.h"
#include "engine/dialogs/ui/CTextDlg.h"
#include "engine/document/BuiltInBrushes.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/SaveFormats.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/brush.h"
#include "engine/pixel/channel.h"
#include "engine/ui/FrameFileRoads.h"
#include "platform/profile.h"
#include "platform/ui/slideredit.h"
#include "tests/engine/dialogs/ui/editor_frame_fixture.h"
#include "tests/engine/ui/save_offered.h"

#include "tests/support/slider_popup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr QRgb kKey = 0xFFFF00FF;

// A 24-bit layer image with alpha, transparent but for a disk of the colour.
CDibImage* disk(int width, int height, COLORREF colour)
{
    auto* image = new CDibImage;
    image->Create(width, height, 24);
    image->CreateAlpha(0);
    const int r = std::min(width, height) / 2 - 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            image->SetPixel(x, y, colour);
            const int dx = x - width / 2, dy = y - height / 2;
            if (dx * dx + dy * dy <= r * r)
                image->SetAlpha(x, y, 255);
        }
    return image;
}

class LayerBar : public enginetest::EditorFrameFixture {
protected:
    bool Checked(unsigned id)
    {
        CCmdUI ui;
        frame->RouteUpdate(id, ui);
        return ui.checked;
    }
    // A document of four layers, top first: "Linked" (linked), "Hidden" (hidden), "Disk" (with
    // a mask made by Create Mask > Use Transparency, the active layer) and "Background".
    void OpenLayeredDocument()
    {
        OpenView(160, 100, [](CDibImage& background) {
            for (int y = 0; y < background.height; ++y)
                for (int x = 0; x < background.width; ++x)
                    background.SetPixel(x, y, platform::RGB(255, 255 - y, 200));
        });
        diskLayer = CreateLayer(disk(80, 80, platform::RGB(0, 0, 255)), "Disk", 100, 0, doc);
        diskLayer->SetPosition(60, 10);
        doc->AddLayer(diskLayer, 0);
        hidden = CreateLayer(disk(40, 40, platform::RGB(0, 160, 0)), "Hidden", 100, 0, doc);
        SetImageVisible(*hidden->GetImage(), false);
        doc->AddLayer(hidden, 0);
        linked = CreateLayer(disk(50, 30, platform::RGB(220, 0, 0)), "Linked", 100, 0, doc);
        linked->linked = 1;
        doc->AddLayer(linked, 0);
        doc->SetActiveLayer(diskLayer);
        ASSERT_TRUE(frame->RouteCommand(8810));
        ASSERT_NE(diskLayer->mask, nullptr);
    }
    // The window shown by "&Layers" and brought up to date.
    CLayerBar* ShowLayers()
    {
        EXPECT_TRUE(frame->RouteCommand(8800));
        auto* bar = qobject_cast<CLayerBar*>(frame->PanelWindow(kPanelLayerWindow));
        EXPECT_NE(bar, nullptr);
        if (bar) {
            bar->resize(420, 360);
            Idle();
        }
        return bar;
    }
    void Idle()
    {
        QApplication::processEvents();
        frame->OnIdle();
    }
    static QPoint RowPoint(CLayerBar& bar, int row, int x)
    {
        const QRect r = bar.List()->visualItemRect(bar.List()->item(row));
        return QPoint(x, r.center().y());
    }
    // A click on the row at the x of its picture (the list draws the row one pixel in).
    void Click(CLayerBar& bar, int row, int x, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        QTest::mouseClick(bar.List()->viewport(), Qt::LeftButton, keys, RowPoint(bar, row, x));
        Idle();
    }
    static QRgb RowPixel(const CLayerBar& bar, int row, int x, int y) { return bar.Item(row)->row.pixel(x, y); }
    // Whether the box of the row starting at x holds anything but the key colour.
    static bool BoxDrawn(const CLayerBar& bar, int row, int x)
    {
        for (int y = 0; y < 32; ++y)
            for (int i = 0; i < 32; ++i)
                if (RowPixel(bar, row, x + i, y) != kKey)
                    return true;
        return false;
    }
    static QStringList Names(const CLayerBar& bar)
    {
        QStringList names;
        for (int row = 0; row < bar.RowCount(); ++row)
            names << bar.Item(row)->name;
        return names;
    }

    CSprite* diskLayer = nullptr;
    CSprite* hidden = nullptr;
    CSprite* linked = nullptr;
};

TEST_F(LayerBar, TheLayersCommandMakesTheWindowOnFirstUseAndShowsAndHidesIt)
{
    OpenView(40, 30);
    EXPECT_EQ(GetLayerBar(), nullptr);
    EXPECT_EQ(FindLayerListItem(doc->activeLayer), nullptr);
    EXPECT_FALSE(Checked(8800));

    CLayerBar* bar = ShowLayers();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetLayerBar(), bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(Checked(8800));
    EXPECT_EQ(platform::GetProfileInt("Default", "layer window", -1), 1);
    EXPECT_FALSE(frame->HasPanelTab(kPanelLayerWindow));
    EXPECT_EQ(bar->ShownDocument(), doc);
    ASSERT_EQ(bar->RowCount(), 1);
    EXPECT_EQ(FindLayerListItem(doc->activeLayer), bar->Item(0));

    ASSERT_TRUE(frame->RouteCommand(8800));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(platform::GetProfileInt("Default", "layer window", -1), 0);
    EXPECT_TRUE(frame->HasPanelTab(kPanelLayerWindow));
    // Hidden, it keeps no rows.
    Idle();
    EXPECT_EQ(bar->RowCount(), 0);

    ASSERT_TRUE(frame->RouteCommand(8800));
    EXPECT_EQ(frame->PanelWindow(kPanelLayerWindow), bar);
    EXPECT_EQ(bar->findChildren<QWidget*>("1363").size(), 1);
    // Its close box hides it and brings the side tab back.
    bar->close();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(platform::GetProfileInt("Default", "layer window", -1), 0);
    EXPECT_TRUE(frame->HasPanelTab(kPanelLayerWindow));

    // The document closing while shown empties the list.
    ASSERT_TRUE(frame->RouteCommand(8800));
    Idle();
    ASSERT_EQ(bar->RowCount(), 1);
    static_cast<CDockChildWnd*>(doc->frame)->close();
    QApplication::processEvents();
    EXPECT_EQ(bar->RowCount(), 0);
    EXPECT_EQ(bar->ShownDocument(), nullptr);
    DestroyLayerBar();
    EXPECT_EQ(GetLayerBar(), nullptr);
}

TEST_F(LayerBar, RowsShowEveryLayerTopFirstWithEyesLinksPicturesAndMasks)
{
    OpenLayeredDocument();
    CLayerBar* bar = ShowLayers();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(Names(*bar), (QStringList { "Linked", "Hidden", "Disk", "Background" }));
    EXPECT_EQ(bar->SelectedRow(), 2);
    EXPECT_DOUBLE_EQ(bar->PreviewScale(), 32.0 / 160);
    EXPECT_EQ(bar->findChild<QGroupBox*>("1712")->title(), "Edit Disk");
    // The eye on every row but the hidden one, the chain on the linked one only.
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(BoxDrawn(*bar, row, 0), row != 1) << row;
        EXPECT_EQ(BoxDrawn(*bar, row, 32), row == 0) << row;
    }
    // Only the masked layer has a mask box; a new mask is the edit target (white frame on the
    // selected row, its layer box framed in the key colour).
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(BoxDrawn(*bar, row, 3 * 32), row == 2) << row;
    EXPECT_EQ(RowPixel(*bar, 2, 3 * 32, 0), 0xFFFFFFFFu);
    EXPECT_EQ(RowPixel(*bar, 2, 2 * 32, 0), kKey);
    // The disk's picture shows blue inside its box.
    EXPECT_EQ(qBlue(RowPixel(*bar, 2, 2 * 32 + 20, 10)), 255);
    EXPECT_EQ(qRed(RowPixel(*bar, 2, 2 * 32 + 20, 10)), 0);
    enginetest::UiFixture::SaveGrab(*bar, "layer_bar");

    // A name of 150 characters shows cut to 99 in the caption.
    diskLayer->name = std::string(150, 'n');
    Idle();
    EXPECT_EQ(bar->Item(2)->name.size(), 99);
    EXPECT_EQ(bar->findChild<QGroupBox*>("1712")->title(), "Edit " + QString(99, 'n'));

    // A new layer appears at the top, a deleted one goes; a changed canvas size rebuilds with
    // a new scale.
    CSprite* added = CreateLayer(disk(20, 20, 0), "Added", 100, 0, doc);
    doc->AddLayer(added, 0);
    Idle();
    EXPECT_EQ(Names(*bar).front(), "Added");
    EXPECT_EQ(bar->SelectedRow(), 0);
    doc->DeleteLayer(added);
    Idle();
    EXPECT_EQ(bar->RowCount(), 4);
    doc->canvasWidth = 320;
    Idle();
    EXPECT_DOUBLE_EQ(bar->PreviewScale(), 32.0 / 320);
    EXPECT_EQ(bar->RowCount(), 4);
}

TEST_F(LayerBar, ClicksOnEyesLinksPicturesAndMaskBoxes)
{
    OpenLayeredDocument();
    CLayerBar* bar = ShowLayers();
    ASSERT_NE(bar, nullptr);

    // The eye shows the hidden layer; the link box unlinks and links.
    Click(*bar, 1, 10);
    EXPECT_TRUE(ImageVisible(*hidden->GetImage()));
    EXPECT_TRUE(BoxDrawn(*bar, 1, 0));
    Click(*bar, 0, 40);
    EXPECT_EQ(linked->linked, 0);
    EXPECT_FALSE(BoxDrawn(*bar, 0, 32));
    Click(*bar, 0, 40);
    EXPECT_EQ(linked->linked, 1);
    EXPECT_EQ(doc->activeLayer, diskLayer);

    // On the selected row: the layer box takes the edit target from the mask and back; Ctrl
    // and Alt on the mask box switch applying and showing the mask.
    ASSERT_EQ(diskLayer->maskEditing, 1);
    Click(*bar, 2, 2 * 32 + 10);
    EXPECT_EQ(diskLayer->maskEditing, 0);
    EXPECT_EQ(RowPixel(*bar, 2, 2 * 32, 0), 0xFFFFFFFFu);
    Click(*bar, 2, 3 * 32 + 10);
    EXPECT_EQ(diskLayer->maskEditing, 1);
    Click(*bar, 2, 3 * 32 + 10, Qt::ControlModifier);
    EXPECT_EQ(diskLayer->maskEnabled, 0);
    EXPECT_EQ(RowPixel(*bar, 2, 3 * 32 + 1, 1), 0xFFFF0000u); // red: the mask is not applied
    Click(*bar, 2, 3 * 32 + 10, Qt::AltModifier);
    EXPECT_EQ(diskLayer->maskFlag, 1);
    EXPECT_EQ(RowPixel(*bar, 2, 3 * 32 + 1, 1), 0xFF00FF00u); // green: the mask is shown
    // Ctrl on the layer box and a click right of the boxes change nothing.
    Click(*bar, 2, 2 * 32 + 10, Qt::ControlModifier);
    Click(*bar, 2, 4 * 32 + 12);
    EXPECT_EQ(diskLayer->maskEditing, 1);
    EXPECT_EQ(diskLayer->maskEnabled, 0);
    enginetest::UiFixture::SaveGrab(*bar, "layer_bar_mask");

    // A picture click on another row makes its layer active and shows its options; on that
    // selected row without a mask, the mask column does nothing.
    hidden->opacity = 35;
    Click(*bar, 1, 2 * 32 + 10);
    EXPECT_EQ(doc->activeLayer, hidden);
    EXPECT_EQ(bar->SelectedRow(), 1);
    EXPECT_EQ(bar->findChild<QLineEdit*>("1426")->text(), "35");
    EXPECT_EQ(bar->findChild<QGroupBox*>("1712")->title(), "Edit Hidden");
    Click(*bar, 1, 3 * 32 + 4);
    EXPECT_EQ(hidden->mask, nullptr);
    EXPECT_EQ(hidden->maskEditing, 0);

    // With an active saved channel no row is selected, yet the options stay.
    const std::uint8_t black[3] {};
    doc->SetActiveChannel(NewChannel(doc->canvasWidth, doc->canvasHeight, "Saved", 255, black, doc));
    Idle();
    EXPECT_EQ(bar->SelectedRow(), -1);
    EXPECT_EQ(bar->findChild<QGroupBox*>("1712")->title(), "Edit Hidden");
}

TEST_F(LayerBar, ModeOpacityLocksAndButtonsActOnTheActiveLayer)
{
    OpenLayeredDocument();
    CLayerBar* bar = ShowLayers();
    ASSERT_NE(bar, nullptr);

    // The mode list in the order of the modes' numbers.
    auto* mode = bar->findChild<QComboBox*>("11018");
    ASSERT_EQ(mode->count(), 16);
    EXPECT_EQ(mode->itemText(4), "Screen");
    EXPECT_EQ(mode->itemText(15), "Divide (Dodge)");
    mode->setFocus();
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(mode, Qt::Key_Down);
    EXPECT_EQ(diskLayer->paintMode, 4);
    EXPECT_EQ(platform::GetProfileInt("image", "paint mode", -1), 4);

    auto* opacity = bar->findChild<platform::wcSliderButton*>("1426");
    opacity->setFocus();
    opacity->selectAll();
    QTest::keyClicks(opacity, "40");
    EXPECT_EQ(diskLayer->opacity, 40);
    EXPECT_EQ(platform::GetProfileInt("image", "opacity", -1), 40);
    // Its pop-up opens at the edit, for a press anywhere on the button and for Ctrl+".".
    const std::vector<std::string> popupsElsewhere = testsupport::PopupRoadsAwayFromTheEdit(*opacity);
    EXPECT_TRUE(popupsElsewhere.empty()) << ::testing::PrintToString(popupsElsewhere);

    // On the boxes themselves, at the left of each check box.
    auto* lockTransparency = bar->findChild<QCheckBox*>("1339");
    QTest::mouseClick(lockTransparency, Qt::LeftButton, {}, QPoint(6, lockTransparency->height() / 2));
    EXPECT_EQ(diskLayer->lockTransparency, 1);
    EXPECT_EQ(platform::GetProfileInt("image", "lock transparency", -1), 1);
    auto* lock = bar->findChild<QCheckBox*>("1708");
    QTest::mouseClick(lock, Qt::LeftButton, {}, QPoint(6, lock->height() / 2));
    EXPECT_EQ(diskLayer->locked, 1);
    EXPECT_EQ(platform::GetProfileInt("image", "lock", -1), 1);

    // Buttons follow the active layer's place.
    auto enabled = [&] {
        QStringList on;
        for (const char* id : { "37999", "37997", "37998", "38003", "1556", "37996" })
            if (bar->findChild<QPushButton*>(id)->isEnabled())
                on << id;
        return on;
    };
    EXPECT_EQ(enabled(), (QStringList { "37999", "37997", "37998", "38003", "37996" }));
    Click(*bar, 0, 2 * 32 + 10);
    EXPECT_EQ(enabled(), (QStringList { "37999", "37998", "38003", "37996" }));
    Click(*bar, 3, 2 * 32 + 10);
    EXPECT_EQ(enabled(), (QStringList { "37999", "37997", "38003", "37996" }));

    // Up moves Disk above Hidden; Duplicate adds a row; Delete takes it away.
    Click(*bar, 2, 2 * 32 + 10);
    QTest::mouseClick(bar->findChild<QPushButton*>("37997"), Qt::LeftButton);
    Idle();
    EXPECT_EQ(Names(*bar), (QStringList { "Linked", "Disk", "Hidden", "Background" }));
    QTest::mouseClick(bar->findChild<QPushButton*>("38003"), Qt::LeftButton);
    Idle();
    ASSERT_EQ(bar->RowCount(), 5);
    EXPECT_EQ(doc->layers.layers.size(), 5u);
    QTest::mouseClick(bar->findChild<QPushButton*>("37996"), Qt::LeftButton);
    Idle();
    EXPECT_EQ(bar->RowCount(), 4);
    enginetest::UiFixture::SaveGrab(*bar, "layer_bar_options");
}

// Every control of the window that changes what the saved picture keeps (the layered file, or
// the flattened picture with its shown layers, modes, opacities and applied masks) leaves the
// picture changed, though none is an undo step: closing asks, and the frame's Save writes. The
// link and lock boxes and the mask's edit target change nothing that is saved.
TEST_F(LayerBar, EveryControlThatChangesWhatIsSavedLeavesThePictureChanged)
{
    OpenLayeredDocument();
    CLayerBar* bar = ShowLayers();
    ASSERT_NE(bar, nullptr);
    const fs::path file = fs::path(TESS_BUILD_DIR) / ("layer_bar_kept_" + std::to_string(::getpid()) + ".vka");
    doc->fileType = kFileTypeOwn;
    auto* mode = bar->findChild<QComboBox*>("11018");
    auto* opacity = bar->findChild<platform::wcSliderButton*>("1426");
    auto* lockTransparency = bar->findChild<QCheckBox*>("1339");
    auto* lock = bar->findChild<QCheckBox*>("1708");
    const auto layerState = [&] {
        std::string state;
        for (const CSprite* l : doc->layers.layers)
            state += std::to_string(ImageVisible(*l->GetImage())) + std::to_string(l->linked) + ' '
                + std::to_string(l->paintMode) + ' ' + std::to_string(l->opacity) + ' '
                + std::to_string(l->lockTransparency) + std::to_string(l->locked) + std::to_string(l->maskEditing)
                + std::to_string(l->maskEnabled) + std::to_string(l->maskFlag) + '\n';
        return state;
    };
    struct Row {
        const char* control;
        std::function<void()> act;
        bool kept;
    };
    // In order, on the document as the rows before left it: "Disk" (row 2, with its mask) is the
    // active layer throughout.
    const Row rows[] = {
        { "eye", [&] { Click(*bar, 1, 10); }, true },
        { "link", [&] { Click(*bar, 0, 40); }, false },
        { "mode",
            [&] {
                // Clicked, its list closed again, then the next mode by the arrow key.
                QTest::mouseClick(mode, Qt::LeftButton);
                testkeys::Click(Qt::Key_Escape);
                testkeys::Click(Qt::Key_Down);
            },
            true },
        { "opacity",
            [&] {
                QTest::mouseClick(opacity, Qt::LeftButton, {}, QPoint(4, opacity->height() / 2));
                QTest::keyClick(opacity, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(opacity, "40");
            },
            true },
        { "lock transparency",
            [&] { QTest::mouseClick(lockTransparency, Qt::LeftButton, {}, QPoint(6, lockTransparency->height() / 2)); },
            true },
        { "lock", [&] { QTest::mouseClick(lock, Qt::LeftButton, {}, QPoint(6, lock->height() / 2)); }, false },
        { "edit target", [&] { Click(*bar, 2, 2 * 32 + 10); }, false },
        { "apply mask", [&] { Click(*bar, 2, 3 * 32 + 10, Qt::ControlModifier); }, true },
        { "show mask", [&] { Click(*bar, 2, 3 * 32 + 10, Qt::AltModifier); }, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control);
        enginetest::SaveThenRemove(doc, file);
        const std::string before = layerState();
        row.act();
        Idle();
        ASSERT_NE(layerState(), before) << "the control changed nothing";
        enginetest::ExpectSaveOffered(frame, doc, file, row.kept);
    }
    fs::remove(file);
}

// A floating layer is the only row that can be picked; Glue anchors it.
TEST_F(LayerBar, WithAFloatingLayerOnlyItsRowIsSelectableAndGlueAnchorsIt)
{
    OpenLayeredDocument();
    CLayerBar* bar = ShowLayers();
    ASSERT_NE(bar, nullptr);
    CSprite* floating = InsertImageLayer(doc, diskLayer->GetImage(), 3, disk(20, 20, 0), 5, 5, true);
    ASSERT_NE(floating, nullptr);
    ASSERT_EQ(doc->floatingLayer, floating);
    Idle();
    ASSERT_EQ(bar->RowCount(), 5);
    int floatingRow = -1;
    for (int row = 0; row < 5; ++row)
        if (bar->Item(row)->layer == floating)
            floatingRow = row;
    ASSERT_GE(floatingRow, 0);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(bar->Item(row)->selectable, row == floatingRow) << row;
    QStringList on;
    for (const char* id : { "37999", "37997", "37998", "38003", "1556", "37996" })
        if (bar->findChild<QPushButton*>(id)->isEnabled())
            on << id;
    EXPECT_EQ(on, (QStringList { "37999", "1556", "37996" }));
    Click(*bar, 4, 2 * 32 + 10);
    EXPECT_EQ(doc->activeLayer, floating);
    EXPECT_EQ(bar->SelectedRow(), floatingRow);
    QTest::mouseClick(bar->findChild<QPushButton*>("1556"), Qt::LeftButton);
    Idle();
    EXPECT_EQ(doc->floatingLayer, nullptr);
    EXPECT_EQ(bar->RowCount(), 4);
}

// A double click on a row renames its layer through Rename's dialog; the right button opens the
// layer menu over the clicked row, whose items run the document's layer commands.
TEST_F(LayerBar, DoubleClickRenamesAndTheRightButtonMenuRunsLayerCommands)
{
    OpenLayeredDocument();
    CLayerBar* bar = ShowLayers();
    ASSERT_NE(bar, nullptr);
    auto* menu = bar->findChild<QMenu*>("432");
    ASSERT_NE(menu, nullptr);

    // A double click as the window system gives it: press, release, double click, release.
    QWidget* viewport = bar->List()->viewport();
    QWidget* top = viewport->window();
    const QPoint at = viewport->mapTo(top, RowPoint(*bar, 1, 2 * 32 + 10));
    // The rename dialog opens while the double click's events are still being handled, so the
    // answer waits for it.
    bool asked = false;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answer.stop();
        auto* edit = dialog->findChild<QLineEdit*>("1306");
        asked = edit && edit->text() == "Hidden";
        if (edit)
            edit->setText("Renamed");
        QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    answer.start();
    QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {}, at);
    Idle();
    EXPECT_TRUE(asked);
    EXPECT_EQ(hidden->name, "Renamed");
    EXPECT_EQ(doc->activeLayer, hidden);
    Idle();
    EXPECT_EQ(bar->Item(1)->name, "Renamed");
    EXPECT_EQ(bar->findChild<QGroupBox*>("1712")->title(), "Edit Renamed");
    // The double click's own press and release toggle nothing.
    EXPECT_FALSE(ImageVisible(*hidden->GetImage()));

    auto rightClick = [&](int row) {
        QTest::mouseClick(viewport, Qt::RightButton, {}, RowPoint(*bar, row, 2 * 32 + 10));
        QApplication::processEvents();
    };
    auto choose = [&](QMenu& from, unsigned command) {
        QAction* action = from.findChild<QAction*>(QString::number(command));
        ASSERT_NE(action, nullptr) << command;
        ASSERT_TRUE(action->isEnabled()) << command;
        QTest::mouseClick(&from, Qt::LeftButton, {}, from.actionGeometry(action).center());
        Idle();
    };

    // The right button picks the row, and the menu opens where it was let go.
    rightClick(2);
    EXPECT_EQ(doc->activeLayer, diskLayer);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_TRUE(menu->geometry().contains(viewport->mapToGlobal(RowPoint(*bar, 2, 2 * 32 + 10)) + QPoint(1, 1)));
    // Items the document would refuse are grey: no floating layer to anchor.
    EXPECT_FALSE(menu->findChild<QAction*>("10867")->isEnabled());
    EXPECT_TRUE(menu->findChild<QAction*>("8812")->isEnabled());
    enginetest::UiFixture::SaveGrab(*menu, "layer_bar_menu");
    choose(*menu, 8812);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(diskLayer->mask, nullptr);
    EXPECT_FALSE(BoxDrawn(*bar, 2, 3 * 32));

    rightClick(2);
    choose(*menu, 43816);
    ASSERT_EQ(doc->layers.layers.size(), 5u);
    EXPECT_EQ(bar->RowCount(), 5);

    // A submenu by its keys: Arrange, Bring to Top.
    const int diskRow = [&] {
        for (int row = 0; row < bar->RowCount(); ++row)
            if (bar->Item(row)->layer == diskLayer)
                return row;
        return -1;
    }();
    ASSERT_GE(diskRow, 0);
    rightClick(diskRow);
    ASSERT_EQ(doc->activeLayer, diskLayer);
    ASSERT_TRUE(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_E);
    auto* arrange = qobject_cast<QMenu*>(menu->findChild<QAction*>("43746")->parent());
    ASSERT_NE(arrange, nullptr);
    ASSERT_TRUE(arrange->isVisible());
    QTest::keyClick(arrange, Qt::Key_T);
    Idle();
    EXPECT_EQ(doc->layers.layers.front(), diskLayer);
    EXPECT_EQ(bar->Item(0)->layer, diskLayer);
    enginetest::UiFixture::SaveGrab(*bar, "layer_bar_after_menu");

    // Below the rows the right button opens nothing.
    QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(10, viewport->height() - 3));
    QApplication::processEvents();
    EXPECT_FALSE(menu->isVisible());
}

// The brush and mask bar is built with the frame and gets its controls and its dock the first
// time "Brush & Mask" shows it; its Select reaches the Brushes dialog.
class BrushMaskPanel : public enginetest::EditorFrameFixture {
protected:
    void SetUp() override
    {
        home_ = fs::temp_directory_path() / ("brush-panel-" + std::to_string(::getpid()));
        fs::remove_all(home_);
        fs::create_directories(home_);
        keptHome_ = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
        EditorFrameFixture::SetUp();
        previous_ = CBrushMaskBar::SetMenuChooser([](QMenu&, QPoint) -> unsigned { return ID_BRUSH_SELECT; });
    }
    void TearDown() override
    {
        CBrushMaskBar::SetMenuChooser(previous_);
        EditorFrameFixture::TearDown();
        setenv("HOME", keptHome_.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(home_);
    }
    fs::path home_;
    std::string keptHome_;
    CBrushMaskBar::MenuChooser previous_ = nullptr;
};

// A layer turned where it lies (the canvas or the layer flipped, mirrored or given a quarter
// turn) shows its turned pixels in its row, and its untouched pixels again after Undo.
TEST_F(LayerBar, ALayersPictureTurnsWithTheLayer)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    // Red in the top left quarter, blue elsewhere.
    OpenView(40, 40, [](CDibImage& background) {
        for (int y = 0; y < background.height; ++y)
            for (int x = 0; x < background.width; ++x)
                background.SetPixel(x, y, x < 20 && y < 20 ? platform::RGB(255, 0, 0) : platform::RGB(0, 0, 255));
    });
    CLayerBar* bar = ShowLayers();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->RowCount(), 1);
    auto picture = [&](int x, int y) { return bar->Item(0)->layerPreview.pixel(x, y); };
    const QRgb red = picture(4, 4), blue = picture(27, 27);
    ASSERT_NE(red, blue);
    enginetest::ClickPicture(frame, doc);
    struct Turn {
        const char* command;
        QPoint red;
    };
    for (const Turn& turn : { Turn { "8719", QPoint(4, 27) }, Turn { "8720", QPoint(27, 4) },
             Turn { "33002", QPoint(4, 27) }, Turn { "33001", QPoint(27, 4) }, Turn { "8721", QPoint(27, 4) },
             Turn { "43677", QPoint(27, 4) } }) {
        SCOPED_TRACE(turn.command);
        QAction* action = frame->findChild<QAction*>(turn.command);
        ASSERT_NE(action, nullptr);
        action->trigger();
        Idle();
        EXPECT_EQ(picture(turn.red.x(), turn.red.y()), red);
        EXPECT_EQ(picture(4, 4), blue);
        frame->findChild<QAction*>("57643")->trigger();
        Idle();
        EXPECT_EQ(picture(4, 4), red);
        EXPECT_EQ(picture(turn.red.x(), turn.red.y()), blue);
    }
}

TEST_F(BrushMaskPanel, TheCommandShowsTheBarAndSelectOpensTheBrushesDialog)
{
    OpenView(60, 40);
    auto* bar = qobject_cast<CBrushMaskBar*>(frame->PanelWindow(kPanelBrushMask));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->control(IDC_BMB_PAINT_MODE), nullptr);

    ASSERT_TRUE(frame->RouteCommand(8870));
    EXPECT_EQ(frame->PanelWindow(kPanelBrushMask), bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_NE(bar->control(IDC_BMB_PAINT_MODE), nullptr);
    EXPECT_EQ(platform::GetProfileInt("Default", "brushmask", -1), 1);
    EXPECT_FALSE(frame->HasPanelTab(kPanelBrushMask));
    QApplication::processEvents();
    enginetest::UiFixture::SaveGrab(*bar, "brush_mask_bar");

    std::unique_ptr<CGBrushGenerated> saved(CGBrushGenerated::New(9, 0.5f, 30, 2));
    ASSERT_TRUE(saved->Save((fs::path(GetBrushesFolder()) / "oval.br").string()));
    bool listed = false;
    Answer([&](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>(QString::number(IDC_BRUSHES_LIST));
        listed = list && list->count() == 1 && list->item(0)->text() == "oval.br";
        if (list)
            list->setCurrentRow(0);
        QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    QTest::mouseClick(bar->findChild<QWidget*>(QString::number(IDC_BMB_MENU_BUTTON)), Qt::LeftButton);
    EXPECT_TRUE(listed);
    ASSERT_NE(CustomBrush, nullptr);
    EXPECT_EQ(CustomBrush->GetRadius(), 9.0f);
    EXPECT_EQ(bar->values().angle, 30);

    ASSERT_TRUE(frame->RouteCommand(8870));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(platform::GetProfileInt("Default", "brushmask", -1), 0);
    EXPECT_TRUE(frame->HasPanelTab(kPanelBrushMask));
}

// Where the brush cannot be written, Save and Save As say so, and Save As keeps the folder it
// offered last.
unsigned g_brushMenuAnswer = 0;

class AnswerSaveAs : public CFileDialogProvider {
public:
    std::optional<FileDialogAnswer> RunOpen(QWidget*, const FileDialogRequest&) override { return std::nullopt; }
    std::optional<FileDialogAnswer> RunSave(QWidget*, const FileDialogRequest&) override
    {
        return FileDialogAnswer { { path }, 1 };
    }
    std::string path;
};

TEST_F(BrushMaskPanel, ABrushThatCannotBeWrittenIsToldAndNoFolderIsKept)
{
    OpenView(60, 40);
    ASSERT_TRUE(frame->RouteCommand(8870));
    auto* bar = qobject_cast<CBrushMaskBar*>(frame->PanelWindow(kPanelBrushMask));
    ASSERT_NE(bar, nullptr);
    const fs::path folder = GetBrushesFolder();
    std::unique_ptr<CGBrushGenerated> saved(CGBrushGenerated::New(9, 0.5f, 30, 2));
    ASSERT_TRUE(saved->Save((folder / "oval.br").string()));
    Answer([&](QDialog& dialog) {
        dialog.findChild<QListWidget*>(QString::number(IDC_BRUSHES_LIST))->setCurrentRow(0);
        QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    QWidget* menuButton = bar->findChild<QWidget*>(QString::number(IDC_BMB_MENU_BUTTON));
    QTest::mouseClick(menuButton, Qt::LeftButton);
    ASSERT_TRUE(bar->CommandEnabled(ID_BRUSH_SAVE));
    fs::remove_all(folder);
    CBrushMaskBar::SetMenuChooser([](QMenu&, QPoint) { return g_brushMenuAnswer; });
    AnswerSaveAs saveAs;
    saveAs.path = (home_ / "gone" / "wide.br").string();
    // The provider found is put back, so that later tests get the editor's own dialogs.
    CFileDialogProvider* found = &GetFileDialogProvider();
    SetFileDialogProvider(&saveAs);
    const struct {
        unsigned command;
        std::string path;
    } kRows[] = { { ID_BRUSH_SAVE, (folder / "oval.br").string() }, { ID_BRUSH_SAVE_AS, saveAs.path } };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.command);
        messages_.clear();
        g_brushMenuAnswer = row.command;
        QTest::mouseClick(menuButton, Qt::LeftButton);
        EXPECT_FALSE(fs::exists(row.path));
        EXPECT_EQ(messages_, std::vector<std::string> { "Unable to open file for writing " + row.path });
    }
    SetFileDialogProvider(found);
    EXPECT_EQ(platform::GetProfileString("brush", "dir"), "");
}

// Another text layer made active in the window while the Text window is open: OK keeps the
// text with the layer it was typed into, and the other layer's stored text stays what it shows.
TEST_F(LayerBar, OkOfTheTextWindowKeepsTheTextWithItsOwnLayer)
{
    CImageObjectView* view = OpenView(160, 100);
    CLayerBar* bar = ShowLayers();
    ASSERT_NE(bar, nullptr);
    QTest::keyClick(view, Qt::Key_T, Qt::ShiftModifier);
    const auto typeText = [&](int y, const char* text) -> CTextDlg* {
        QTest::mouseClick(view, Qt::LeftButton, {}, view->CanvasToClient(10, y));
        Idle();
        CTextDlg* dialog = TextDialogOf(*doc);
        if (dialog)
            QTest::keyClicks(dialog->findChild<QPlainTextEdit*>(QString::number(IDC_TEXT_ENTRY)), text);
        return dialog;
    };
    CTextDlg* dialog = typeText(5, "Hello");
    ASSERT_NE(dialog, nullptr);
    CSprite* first = dialog->layer;
    QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
    ASSERT_FALSE(dialog->isVisible());
    ASSERT_EQ(typeText(75, "World"), dialog);
    CSprite* second = dialog->layer;
    ASSERT_NE(second, first);

    Idle();
    int row = 0;
    while (bar->Item(row) && bar->Item(row)->layer != first)
        ++row;
    ASSERT_NE(bar->Item(row), nullptr);
    Click(*bar, row, 2 * 32 + 10);
    ASSERT_EQ(doc->activeLayer, first);
    QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
    EXPECT_EQ(first->GetText(), "Hello");
    EXPECT_EQ(second->GetText(), "World");
}

} // namespace
} // namespace engine
