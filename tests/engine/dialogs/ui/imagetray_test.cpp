// The image tray: thumbnails fitted into their box, the buttons' states, reordering, Close that
// offers every selected document, Print that hands them to Photo Print in row order, and
// documents that close or change.
#include "engine/dialogs/ui/CImageTrayBar.h"

#include "engine/core/EngineSettings.h"
#include "engine/dialogs/ui/CPhotoPrintDlg.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocTemplate.h"
#include "tests/engine/ui/ui_fixture.h"

#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace engine;

namespace {

class ImageTrayTest : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        tray_ = std::make_unique<CImageTrayBar>();
        tray_->OnInitDialogBar();
        tray_->show();
    }
    void TearDown() override
    {
        delete PhotoPrintDialog();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tray_.reset();
        UiFixture::TearDown();
    }
    CImageDoc* Open(int width, int height, const char* title)
    {
        EngineSettings& s = GetEngineSettings();
        s.newDocumentSource = 0;
        s.newCanvasWidth = width, s.newCanvasHeight = height;
        CImageDoc* document = TheEngineApp()->docTemplate()->OpenDocumentFile(nullptr, false);
        EXPECT_NE(document, nullptr);
        document->SetTitle(title);
        return document;
    }
    QPushButton* Button(int id) { return tray_->findChild<QPushButton*>(QString::number(id)); }
    std::vector<std::string> Captions()
    {
        std::vector<std::string> out;
        for (int row = 0; row < tray_->list()->count(); ++row)
            out.push_back(tray_->list()->item(row)->text().toStdString());
        return out;
    }

    std::unique_ptr<CImageTrayBar> tray_;
};

TEST_F(ImageTrayTest, ThumbnailsFitTheirBoxCentredOnBlack)
{
    struct Case {
        int width, height, thumbWidth, thumbHeight;
    };
    for (const Case c : { Case { 960, 480, 48, 24 }, Case { 100, 100, 48, 48 }, Case { 1, 500, 1, 48 } }) {
        CImageDoc* document = Open(c.width, c.height, "t");
        TrayItem item;
        item.document = document;
        const QImage thumbnail = tray_->MakeTrayThumbnail(item);
        ASSERT_EQ(thumbnail.size(), QSize(48, 48));
        EXPECT_EQ(item.thumbWidth, c.thumbWidth) << c.width << "x" << c.height;
        EXPECT_EQ(item.thumbHeight, c.thumbHeight) << c.width << "x" << c.height;
        // White picture, black around it.
        EXPECT_EQ(QColor(thumbnail.pixel(24, 24)), QColor(Qt::white));
        const int top = (48 - c.thumbHeight) / 2, left = (48 - c.thumbWidth) / 2;
        if (top > 0)
            EXPECT_EQ(QColor(thumbnail.pixel(24, top - 1)), QColor(Qt::black));
        EXPECT_EQ(QColor(thumbnail.pixel(24, top)), QColor(Qt::white));
        if (left > 0)
            EXPECT_EQ(QColor(thumbnail.pixel(left - 1, 24)), QColor(Qt::black));
        TheEngineApp()->docTemplate()->CloseDocument(document);
    }
}

TEST_F(ImageTrayTest, ButtonsFollowTheSelectionAndRowsMove)
{
    Open(30, 20, "/a/one.png"), Open(30, 20, "two"), Open(30, 20, "three");
    tray_->OnRefreshList();
    tray_->OnIdleUpdate(TheEngineApp()->docTemplate()->documents().front().get());
    ASSERT_EQ(Captions(), (std::vector<std::string> { "one.png", "two", "three" }));
    EXPECT_FALSE(Button(1711)->isEnabled());
    EXPECT_TRUE(Button(37999)->isEnabled());
    Button(1711)->click();
    ASSERT_EQ(messages_.size(), 0u) << "a disabled button does nothing";
    tray_->OnCloseDocuments();
    EXPECT_EQ(messages_, std::vector<std::string> { "Please select image(s) first." });

    tray_->list()->item(0)->setSelected(true);
    EXPECT_FALSE(Button(37997)->isEnabled()) << "Up on the first row";
    EXPECT_TRUE(Button(37998)->isEnabled());
    Button(37998)->click();
    EXPECT_EQ(Captions(), (std::vector<std::string> { "two", "one.png", "three" }));
    EXPECT_TRUE(tray_->list()->item(1)->isSelected());
    Button(37998)->click();
    EXPECT_EQ(Captions(), (std::vector<std::string> { "two", "three", "one.png" }));
    EXPECT_FALSE(Button(37998)->isEnabled()) << "Down on the last row";
    tray_->OnDown();
    EXPECT_EQ(Captions(), (std::vector<std::string> { "two", "three", "one.png" }));
    Button(37997)->click();
    EXPECT_EQ(Captions(), (std::vector<std::string> { "two", "one.png", "three" }));
}

TEST_F(ImageTrayTest, CloseOffersEverySelectedDocumentAndPrintKeepsRowOrder)
{
    CImageDoc* one = Open(30, 20, "one");
    CImageDoc* two = Open(30, 20, "two");
    CImageDoc* three = Open(30, 20, "three");
    tray_->Rebuild();
    tray_->list()->item(2)->setSelected(true);
    tray_->list()->item(0)->setSelected(true);
    Button(1709)->click();
    ASSERT_NE(PhotoPrintDialog(), nullptr);
    EXPECT_EQ(PhotoPrintDialog()->documents(), (std::vector<CImageDoc*> { one, three }));
    delete PhotoPrintDialog();

    one->SetModifiedFlag(true);
    two->SetModifiedFlag(true);
    tray_->list()->clearSelection();
    tray_->list()->item(0)->setSelected(true);
    tray_->list()->item(1)->setSelected(true);
    // Each is asked whether to save; No closes it unsaved.
    std::vector<std::string> asked;
    platform::SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
        asked.push_back(text);
        return platform::IDNO;
    });
    Button(1711)->click();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(Captions(), std::vector<std::string> { "three" });
    ASSERT_EQ(TheEngineApp()->docTemplate()->GetDocumentCount(), 1u);
    EXPECT_EQ(TheEngineApp()->docTemplate()->documents().front().get(), three);
}

TEST_F(ImageTrayTest, ClosedAndResizedDocumentsAreFollowed)
{
    CImageDoc* one = Open(30, 20, "one");
    CImageDoc* two = Open(40, 40, "two");
    tray_->Rebuild();
    TheEngineApp()->docTemplate()->CloseDocument(one);
    EXPECT_EQ(Captions(), std::vector<std::string> { "two" });
    EXPECT_EQ(tray_->items().size(), 1u);
    Open(10, 10, "three");
    two->canvasWidth = 80;
    tray_->OnDocumentOpened();
    tray_->OnIdleUpdate(two);
    EXPECT_EQ(Captions(), (std::vector<std::string> { "two", "three" }));
    EXPECT_EQ(tray_->ItemOfRow(0)->canvasWidth, 80);
    EXPECT_EQ(tray_->ItemOfRow(0)->thumbWidth, 48);
    EXPECT_EQ(tray_->ItemOfRow(0)->thumbHeight, 24);
    SaveGrab(*tray_, "image_tray");
    // No active document: the tray empties.
    tray_->OnIdleUpdate(nullptr);
    EXPECT_EQ(tray_->list()->count(), 0);
}

TEST_F(ImageTrayTest, DestroyFindsNoTrayOrFreesTheOne)
{
    DestroyImageTray();
    auto* tray = new CImageTrayBar;
    SetImageTray(tray);
    DestroyImageTray();
    EXPECT_EQ(engine::ImageTray(), nullptr);
}

} // namespace
