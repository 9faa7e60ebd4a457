// The photo document's quick fixes and simple image commands.
#include "app/document/CImageDoc.h"

#include "app/document/ColorAdjust.h"
#include "app/document/ColorBalance.h"
#include "app/document/Levels.h"
#include "app/image/CChannel.h"
#include "app/image/ImageUndo.h"
#include "app/imagefiles/BlendModes.h"
#include "app/imagefiles/PixelRegion.h"
#include "app/res/resource.h"
#include "app/res/strings.h"
#include "platform/msgbox.h"

#include <algorithm>
#include <memory>

namespace app {

namespace {

void showMessage(unsigned id)
{
    platform::MessageBox(AppStringTable().Get(id), {}, platform::MB_OK);
}

// "%1" of a menu text replaced by the step's name.
std::string menuText(unsigned id, const std::string& name)
{
    std::string text = AppStringTable().Get(id);
    if (const auto at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

// The compositing code for a copy of so many bytes a pixel (alpha counted) over a picture with
// or without alpha; -1 for pictures of one or two bytes a pixel, which are not composited.
int pasteCombination(int copyBytes, bool imageHasAlpha)
{
    if (copyBytes == 3)
        return imageHasAlpha ? kColorAlphaColor : kColorColor;
    if (copyBytes == 4)
        return imageHasAlpha ? kColorAlphaColorAlpha : kColorColorAlpha;
    return -1;
}

} // namespace

void CImageDoc::DropRedoSteps(std::size_t keep)
{
    while (m_redo.size() > keep) {
        UndoStep& step = m_redo.back();
        if (step.free)
            step.free(1, step.kind, step.data);
        m_redo.pop_back();
    }
}

bool CImageDoc::PushWholeImageUndo(unsigned nameId)
{
    // With recording off the picture records nothing, and then there is nothing to take back.
    const std::size_t before = m_undo.size();
    GetImage()->PushUndo(nameId, 1, platform::RECT { 0, 0, 0, 0 });
    return m_undo.size() > before;
}

std::shared_ptr<std::deque<UndoStep>> CImageDoc::HoldRedoSteps()
{
    auto held = std::shared_ptr<std::deque<UndoStep>>(new std::deque<UndoStep>(std::move(m_redo)),
        [](std::deque<UndoStep>* steps) {
            for (auto it = steps->rbegin(); it != steps->rend(); ++it)
                if (it->free)
                    it->free(1, it->kind, it->data);
            delete steps;
        });
    m_redo.clear();
    return held;
}

void CImageDoc::TakeBackFailedStep(bool recorded, const std::shared_ptr<std::deque<UndoStep>>& heldRedo)
{
    if (recorded) {
        // A step recorded inside an open group was never counted on its own.
        const int steps = m_stepCount;
        UndoSteps(1, 0, nullptr);
        if (m_groupDepth > 0)
            m_stepCount = steps;
    }
    DropRedoSteps(0);
    // A change that came to nothing is no new change: what the person undid before it can still
    // be redone on the picture it gave back.
    if (heldRedo) {
        m_redo = std::move(*heldRedo);
        heldRedo->clear();
    }
}

CImageDoc::PictureChange CImageDoc::BeginPictureChange(unsigned nameId)
{
    PictureChange change;
    change.heldRedo = HoldRedoSteps();
    change.recorded = PushWholeImageUndo(nameId);
    if (change.recorded)
        change.serial = m_undo.back().serial;
    // The fixes work on true colour and leave a palette picture as it was (a framed GIF reopens
    // as one): such a photo is fixed in true colour, and the step just recorded gives the
    // palette picture back. Saving keeps the depth it came with.
    CDibImage* image = GetImage();
    if (image->GetHandle() && image->GetDepth() != 24) {
        if (!image->ConvertTo24Bit()) {
            CancelPictureChange(change);
            return {};
        }
        change.converted = true;
    }
    change.begun = true;
    return change;
}

bool CImageDoc::EndPictureChange(const PictureChange& change)
{
    if (!change.recorded || m_undo.empty() || m_undo.back().serial != change.serial)
        return true;
    const auto* record = static_cast<const ImageUndoData*>(m_undo.back().data);
    if (!record || !record->saved)
        return true;
    // The picture as it was, in the true colour it is in now.
    std::unique_ptr<CDibImage> turned;
    CDibImage* before = record->saved;
    if (change.converted) {
        turned = std::make_unique<CDibImage>(*record->saved, 1);
        if (!turned->ConvertTo24Bit())
            return true;
        before = turned.get();
    }
    const platform::SIZE size = m_image.GetSize();
    if (before->GetSize().cx != size.cx || before->GetSize().cy != size.cy)
        return true;
    PixelRegion was, now;
    PixelRegionInit(&was, before, 0, 0, size.cx, size.cy, 0);
    PixelRegionInit(&now, &m_image, 0, 0, size.cx, size.cy, 0);
    if (!RegionsEqual(&was, &now))
        return true;
    CancelPictureChange(change);
    return false;
}

void CImageDoc::CancelPictureChange(const PictureChange& change)
{
    const bool newest = change.recorded && !m_undo.empty() && m_undo.back().serial == change.serial;
    TakeBackFailedStep(newest, change.heldRedo);
}

bool CImageDoc::RunFilter(const std::function<int(CDibImage&)>& operation, unsigned wholeName, unsigned selectionName,
    unsigned failureMessage)
{
    CDibImage* image = GetImage();
    int left = 0, top = 0, right = 0, bottom = 0;
    image->GetSelectionBounds(this, left, top, right, bottom);
    const int width = right - left, height = bottom - top;

    std::unique_ptr<CDibImage> copy;
    CDibImage* target = image;
    PictureChange change;
    if (!HasSelection()) {
        change = BeginPictureChange(wholeName);
        if (!change.begun) {
            if (failureMessage)
                showMessage(failureMessage);
            return false;
        }
    } else {
        copy = std::make_unique<CDibImage>();
        const platform::RECT area { left, top, right, bottom };
        if (!image->CopyRect(*copy, &area, 0) || !copy->GetHandle()) {
            showMessage(res::IDS_SELECTED_IMAGE_FAILED);
            return false;
        }
        target = copy.get();
    }

    if (!operation(*target)) {
        // A failed filter leaves no step of its own: it is undone and forgotten, and nothing it
        // took back on the way stays to be redone.
        if (!copy)
            CancelPictureChange(change);
        if (failureMessage)
            showMessage(failureMessage);
        return false;
    }
    if (copy)
        PasteThroughSelection(copy.get(), left, top, width, height, selectionName);
    else if (!EndPictureChange(change))
        return true;
    image->InvalidateArea(left, top, width, height);
    return true;
}

void CImageDoc::PasteThroughSelection(CDibImage* copy, int x, int y, int width, int height, unsigned undoNameId)
{
    CDibImage* image = GetImage();
    const platform::SIZE size = image->GetSize();
    const int left = std::clamp(x, 0, int(size.cx)), top = std::clamp(y, 0, int(size.cy));
    const int right = std::clamp(x + width, 0, int(size.cx)), bottom = std::clamp(y + height, 0, int(size.cy));
    const int kind = pasteCombination(copy->GetBytesPerPixel() + (copy->HasAlpha() ? 1 : 0), image->HasAlpha());
    if (kind < 0 || right <= left || bottom <= top)
        return;

    PixelRegion source, layer, destination, maskRegion;
    PixelRegionInit(&source, image, left, top, right - left, bottom - top, 0);
    PixelRegionInit(&layer, copy, 0, 0, right - left, bottom - top, 0);
    PixelRegionInit(&destination, image, left, top, right - left, bottom - top, 1);
    const PixelRegion* mask = nullptr;
    if (HasSelection() && m_pSelection->GetMask()) {
        PixelRegionInit(&maskRegion, m_pSelection->GetMask(), left, top, right - left, bottom - top, 0);
        mask = &maskRegion;
    }
    if (undoNameId)
        image->PushUndo(undoNameId, 1, platform::RECT { left, top, right, bottom });
    const int affect[4] = { 1, 1, 1, 1 };
    CompositeLayerRegion(&source, &layer, &destination, mask, nullptr, 255, kModeNormal, affect, kind);
}

void CImageDoc::OnNegative()
{
    RunFilter([](CDibImage& target) { return target.Negative(nullptr, 0); }, res::IDS_UNDO_INVERT, res::IDS_UNDO_INVERT,
        res::IDS_NEGATE_FAILED);
}

void CImageDoc::OnBlackAndWhite()
{
    RunFilter([](CDibImage& target) { return target.BlackAndWhite(nullptr); }, res::IDS_UNDO_BLACK_AND_WHITE,
        res::IDS_UNDO_BLACK_AND_WHITE, res::IDS_GRAYSCALE_FAILED);
}

void CImageDoc::OnReduceNoise()
{
    RunFilter([](CDibImage& target) { return target.ReduceNoise(); }, res::IDS_UNDO_REDUCE_NOISE,
        res::IDS_UNDO_REDUCE_NOISE, res::IDS_REDUCE_NOISE_FAILED);
}

void CImageDoc::OnBlur()
{
    RunFilter([](CDibImage& target) { return target.Blur(); }, res::IDS_UNDO_BLUR, res::IDS_UNDO_FILTER,
        res::IDS_BLUR_FAILED);
}

void CImageDoc::OnAutoContrast()
{
    RunFilter([](CDibImage& target) { return target.AutoContrast(nullptr); }, res::IDS_UNDO_AUTO_CONTRAST,
        res::IDS_UNDO_AUTO_CONTRAST, res::IDS_AUTO_CONTRAST_FAILED);
}

void CImageDoc::Desaturate()
{
    RunFilter(
        [](CDibImage& target) {
            DesaturatePixels(&target);
            return 1;
        },
        res::IDS_UNDO_DESATURATE, res::IDS_UNDO_DESATURATE, 0);
}

void CImageDoc::OnOldPhoto()
{
    ApplyOldPhoto(*this);
}

void ApplyOldPhoto(CImageDoc& document)
{
    CDibImage* image = document.GetImage();
    document.PushUndoById(res::IDS_UNDO_OLD_PHOTO, nullptr, 0, kUndoGroupStart, 0, 1, nullptr, nullptr);
    document.Desaturate();
    BrightnessContrastInit(image, true);
    BrightnessContrastState* brightness = BrightnessContrastWizardState();
    BrightnessContrastSetPreview(brightness, false);
    BrightnessContrastSetBrightness(-20, brightness);
    BrightnessContrastSetContrast(-40, brightness);
    BrightnessContrastApply(brightness);
    ColorBalanceState* balance = ColorBalanceBegin(image);
    ColorBalanceSetPreview(balance, false);
    ColorBalanceSetRange(kColorBalanceShadows, balance);
    ColorBalanceSetCyanRed(30, balance);
    ColorBalanceSetYellowBlue(-30, balance);
    ColorBalanceCommit(balance);
    document.PushUndoById(res::IDS_UNDO_OLD_PHOTO, nullptr, 0, kUndoGroupEnd, 0, 1, nullptr, nullptr);
}

void CImageDoc::OnSmartSharpen()
{
    SharpenWithDialogValues(SharpenSettings { AppStringTable().Get(res::IDS_UNSHARP_MASK), 50.0, 3, 3 });
}

void CImageDoc::SharpenWithDialogValues(const SharpenSettings& settings)
{
    if (settings.title != AppStringTable().Get(res::IDS_UNSHARP_MASK))
        return;
    RunFilter(
        [this, &settings](CDibImage& target) {
            // The "Sharpen" step already holds the photo as it was; the mask's own unnamed step
            // would leave a second Undo that changes nothing. Its change is not counted either:
            // one Undo takes the photo back, and then it must read as unmodified again.
            const bool within = m_withinRecordedStep;
            m_withinRecordedStep = true;
            const int result = target.UnsharpMask(
                settings.value, 1.0, settings.firstNumber / 100.0, settings.secondNumber / 255.0, nullptr);
            m_withinRecordedStep = within;
            return result;
        },
        res::IDS_UNDO_SHARPEN, res::IDS_UNDO_SHARPEN, res::IDS_SHARPEN_FAILED);
}

void CImageDoc::OnAutoLevels()
{
    AutoLevels(GetImage(), nullptr, nullptr);
    const platform::SIZE size = GetImage()->GetSize();
    GetImage()->InvalidateArea(0, 0, size.cx, size.cy);
}

void CImageDoc::OnUndo()
{
    UndoSteps(1, 1, nullptr);
}

void CImageDoc::OnRedo()
{
    Redo();
}

// Turning the picture over is recorded like every other change of it, so that Undo takes back
// this step and never an older one that was recorded for the unturned picture.
bool CImageDoc::FlipWithUndo(bool vertical)
{
    CDibImage* image = GetImage();
    const auto heldRedo = HoldRedoSteps();
    const bool recorded = PushWholeImageUndo(vertical ? res::IDS_UNDO_FLIP : res::IDS_UNDO_MIRROR);
    if (vertical ? image->FlipVertical(nullptr) : image->FlipHorizontal(nullptr)) {
        RefreshImageViews();
        return true;
    }
    TakeBackFailedStep(recorded, heldRedo);
    showMessage(vertical ? res::IDS_FLIP_FAILED : res::IDS_MIRROR_FAILED);
    return false;
}

void CImageDoc::OnFlip()
{
    FlipWithUndo(true);
}

void CImageDoc::OnMirror()
{
    FlipWithUndo(false);
}

void CImageDoc::OnRotateLeft()
{
    if (!GetImage()->RotateLeft(0)) {
        showMessage(res::IDS_ROTATE_FAILED);
        return;
    }
    RefreshImageViews();
}

void CImageDoc::OnRotateRight()
{
    if (!GetImage()->RotateRight(0)) {
        showMessage(res::IDS_ROTATE_FAILED);
        return;
    }
    RefreshImageViews();
}

void CImageDoc::OnRevert()
{
    if (m_pathName.empty())
        return;
    // The file is read into a document of its own first: a file that is gone or no longer reads
    // must not cost the user the photo on show and its undo steps.
    CImageDoc loaded;
    loaded.m_fileType = m_fileType;
    if (!loaded.m_image.LoadFile(m_pathName, m_fileType, 0)) {
        platform::MessageBox(menuText(res::IDS_REVERT_FAILED, m_pathName), {}, platform::MB_OK);
        return;
    }
    DeleteContents();
    TakeOverFileContents(loaded);
    RefreshImageViews();
    m_pSelection.reset(CreateSelectionChannel(GetImage()->GetSize().cx, GetImage()->GetSize().cy, this));
}

void CImageDoc::TakeOverFileContents(CImageDoc& loaded)
{
    m_image.SwapContents(loaded.m_image);
    m_blocks = std::move(loaded.m_blocks);
    loaded.m_blocks.clear();
    m_resolutionX = loaded.m_resolutionX;
    m_resolutionY = loaded.m_resolutionY;
    m_pageCount = loaded.m_pageCount;
    m_transparent = loaded.m_transparent;
    m_transparentValue = loaded.m_transparentValue;
    m_interlaced = loaded.m_interlaced;
    m_jpegQuality = loaded.m_jpegQuality;
    m_keepColorProfile = loaded.m_keepColorProfile;
    m_tiffCompression = loaded.m_tiffCompression;
}

void CImageDoc::OnFileSave()
{
    Save();
}

void CImageDoc::OnFileSaveAs()
{
    SaveAs();
}

namespace {

// Red goes out of the pixels the mask sets, within its box and the picture.
void putOutRed(CImageDoc& document, CChannel* mask)
{
    CDibImage* image = document.GetImage();
    const platform::RECT box = mask->GetBounds();
    const platform::SIZE size = image->GetSize();
    const platform::SIZE maskSize = mask->GetMask()->GetSize();
    // Only where both the picture and the mask have pixels.
    const int left = std::max<int>(box.left, 0), top = std::max<int>(box.top, 0);
    const int right = std::min({ int(box.right), int(size.cx), int(maskSize.cx) });
    const int bottom = std::min({ int(box.bottom), int(size.cy), int(maskSize.cy) });
    if (right <= left || bottom <= top)
        return;
    PixelRegion pixels, maskRegion;
    PixelRegionInit(&pixels, image, left, top, right - left, bottom - top, 1);
    PixelRegionInit(&maskRegion, mask->GetMask(), left, top, right - left, bottom - top, 0);
    RedEyePixels(&pixels, &maskRegion);
    const platform::RECT area { left, top, right, bottom };
    document.UpdateImageArea(&area, nullptr);
}

} // namespace

void CImageDoc::RemoveRedEyeAt(CChannel* mask)
{
    if (!mask || !mask->GetMask())
        return;
    const PictureChange change = BeginPictureChange(res::IDS_UNDO_RED_EYE);
    if (!change.begun)
        return;
    putOutRed(*this, mask);
    EndPictureChange(change);
}

void CImageDoc::RemoveRedEyeAround(int x, int y, const platform::RECT& box, int tolerance)
{
    // The red test reads true colour: a picture of a colour table is turned first.
    const PictureChange change = BeginPictureChange(res::IDS_UNDO_RED_EYE);
    if (!change.begun)
        return;
    std::unique_ptr<CChannel> mask(
        CreateRedEyeMask(this, GetImage(), 0, tolerance, x, y, box.left, box.top, box.right, box.bottom, 1));
    if (mask && mask->GetMask())
        putOutRed(*this, mask.get());
    EndPictureChange(change);
}

namespace {

// The document's commands with the member each runs and its menu text (none for the commands no
// menu shows).
struct DocumentCommand {
    unsigned id;
    void (CImageDoc::*member)();
    const char* menuText;
};
constexpr DocumentCommand kDocumentCommands[] = {
    { res::ID_EDIT_UNDO_PHOTO, &CImageDoc::OnUndo, "&Undo" },
    { res::ID_EDIT_REDO_PHOTO, &CImageDoc::OnRedo, "&Redo" },
    { res::ID_IMAGE_FLIP, &CImageDoc::OnFlip, nullptr },
    { res::ID_IMAGE_MIRROR, &CImageDoc::OnMirror, nullptr },
    { res::ID_IMAGE_ROTATE_LEFT, &CImageDoc::OnRotateLeft, "Rotate &Left" },
    { res::ID_IMAGE_ROTATE_RIGHT, &CImageDoc::OnRotateRight, "Rotate &Right" },
    { res::ID_FILE_REVERT, &CImageDoc::OnRevert, nullptr },
    { res::ID_AUTO_LEVELS, &CImageDoc::OnAutoLevels, "&Auto Levels\tCtrl+Shift+1" },
    { res::ID_AUTO_CONTRAST, &CImageDoc::OnAutoContrast, "A&uto Contrast\tCtrl+Shift+2" },
    { res::ID_REDUCE_NOISE, &CImageDoc::OnReduceNoise, "&Reduce Noise\tCtrl+Shift+3" },
    { res::ID_SMART_SHARPEN, &CImageDoc::OnSmartSharpen, "Smart &Sharpen\tCtrl+Shift+4" },
    { res::ID_BLUR, &CImageDoc::OnBlur, "&Blur" },
    { res::ID_OLD_PHOTO, &CImageDoc::OnOldPhoto, "O&ld Photo" },
    { res::ID_BLACK_AND_WHITE, &CImageDoc::OnBlackAndWhite, "Black and &White" },
    { res::ID_NEGATIVE, &CImageDoc::OnNegative, "&Negative" },
    { res::ID_FILE_SAVE, &CImageDoc::OnFileSave, nullptr },
    { res::ID_FILE_SAVE_AS, &CImageDoc::OnFileSaveAs, nullptr },
};

const DocumentCommand* findDocumentCommand(unsigned id)
{
    for (const DocumentCommand& command : kDocumentCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

} // namespace

bool CImageDoc::HasCommand(unsigned id)
{
    return findDocumentCommand(id) != nullptr;
}

bool CImageDoc::OnCmdMsg(unsigned id)
{
    const DocumentCommand* command = findDocumentCommand(id);
    if (!command)
        return false;
    // A command that is off now does nothing, whichever road it came by.
    if (IsCommandEnabled(id))
        (this->*command->member)();
    return true;
}

bool CImageDoc::IsCommandEnabled(unsigned id) const
{
    switch (id) {
    case res::ID_EDIT_UNDO_PHOTO:
        return CanUndo();
    case res::ID_EDIT_REDO_PHOTO:
        return CanRedo();
    case res::ID_IMAGE_FLIP:
    case res::ID_IMAGE_MIRROR:
        return GetImage()->IsEditable();
    case res::ID_FILE_REVERT:
        return !m_pathName.empty();
    case res::ID_FILE_SAVE:
        return IsModified();
    default:
        return true;
    }
}

std::string CImageDoc::CommandMenuText(unsigned id) const
{
    if (id == res::ID_EDIT_UNDO_PHOTO)
        return menuText(res::IDS_UNDO_MENU, GetUndoName());
    if (id == res::ID_EDIT_REDO_PHOTO)
        return menuText(res::IDS_REDO_MENU, GetRedoName());
    const DocumentCommand* command = findDocumentCommand(id);
    return command && command->menuText ? command->menuText : std::string();
}

} // namespace app
