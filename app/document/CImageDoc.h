// The photo document: one picture with the file facts that travel with it, its undo history and
// its stored form.
#pragma once

#include "app/image/CDibImage.h"
#include "app/image/ImageDocument.h"
#include "platform/archive.h"
#include "platform/gdi.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace app {

constexpr FileTypeCode kFileTypeLayered = 200;

// What the Save As dialog hands back: the chosen path and the filter (counted from 1 in the order
// of the filter text). The window code installs a chooser; without one Save As cancels.
using SaveFileChooser = std::function<bool(const std::string& title, const std::string& filter, const std::string& path,
    int filterIndex, std::string& chosen, int& chosenFilter)>;
void SetSaveFileChooser(SaveFileChooser chooser);

// A window that shows a document, told of its changes by update hints: 1 the picture was
// replaced, 3 the area changed (the area given), 4 draw the changed areas now, 5 redraw all.
class CImageDocView {
public:
    virtual void OnUpdate(CImageDocView* sender, int hint, const platform::RECT* area) = 0;

protected:
    ~CImageDocView() = default;
};

// What the sharpen worker reads from the one-value dialog.
struct SharpenSettings {
    std::string title;
    double value = 0;
    int firstNumber = 0;
    int secondNumber = 0;
};

class CImageDoc : public platform::CObject, public ImageDocument {
public:
    CImageDoc();
    ~CImageDoc() override;
    CImageDoc(const CImageDoc&) = delete;
    CImageDoc& operator=(const CImageDoc&) = delete;

    CDibImage* GetImage() { return &m_image; }
    const CDibImage* GetImage() const { return &m_image; }
    void AddMetadataBlock(std::unique_ptr<NamedDataBlock> block) override;
    NamedDataBlock* FindMetadataBlock(std::string_view name) const override;
    const std::vector<std::unique_ptr<NamedDataBlock>>& MetadataBlocks() const { return m_blocks; }

    // Frees the picture, the history, the selection and the blocks and resets the per-file values.
    virtual void DeleteContents();

    // A new picture from the settings block: the packed DIB waiting in its image-information
    // area (source 99; none waiting leaves the document without a picture), else one of the
    // new-image size in the first or second current colour (sources 1, 2) or white. The new
    // document counts as modified. False when the picture cannot be made.
    bool OnNewDocument();

    // Opens a file of the calling thread's current file type; false leaves an empty document
    // with no path (a refused layered file also shows "Failed to open document."). With
    // `firstPageOnly` 1 a multi-page file (DCX, PNM, DICOM) gives its first page alone: the
    // wizard's pages show one picture and need the others neither read nor kept.
    bool OnOpenDocument(const std::string& path, int firstPageOnly = 0);
    // Reads the layered file's stored form; throws ArchiveException on a bad one, leaving the
    // document as it was. Storing writes nothing.
    void Serialize(platform::CArchive& ar) override;
    // Stores the path and shows it, shortened to 60 characters, as the title; with addToRecent
    // the path also goes to the program's recent-file list.
    void SetPathName(const std::string& path, bool addToRecent = true);
    const std::string& GetPathName() const { return m_pathName; }
    const std::string& GetTitle() const { return m_title; }

    // The save prompt: true when the caller may go on.
    bool SaveModified();
    bool DoSave(const std::string& path);
    bool Save();
    // Asks the chooser for a name and a filter, then SaveAsTo.
    bool SaveAs();
    // The Save As worker once a name and a filter (from 1) are chosen; the document path stays.
    bool SaveAsTo(const std::string& chosen, int filterIndex);

    // View and histogram notification; a document without views does nothing.
    void UpdateImageArea(const platform::RECT* first, const platform::RECT* second) override;
    void NotifyHistogram() override;
    void UpdateHistogram() override;
    void RefreshImageViews() { UpdateHistogram(); }
    // The views showing this document, first added first; a view removes itself before it goes.
    void AddView(CImageDocView* view);
    void RemoveView(CImageDocView* view);
    CImageDocView* GetFirstView() const { return m_views.empty() ? nullptr : m_views.front(); }
    void UpdateAllViews(CImageDocView* sender, int hint, const platform::RECT* area);
    // Redraws the whole picture: forced, or without a view, every view (hint 5); otherwise the
    // first view only, at once (the views keep no flag for a later redraw).
    void RedrawImageView(bool force);

    // --- Undo and redo.
    UndoStep* PushUndo(const std::string& name, void* data, int flags, int kind, int extra, int modify,
        UndoCallback apply, UndoFreeCallback release);
    UndoStep* PushUndoById(unsigned nameId, void* data, int flags, int kind, int extra, int modify, UndoCallback apply,
        UndoFreeCallback release) override;
    int UndoSteps(int refresh, int keepAsRedo, UndoStep* stop) override;
    void Redo();
    bool CanUndo() const { return !m_undo.empty() && m_undoEnabled; }
    bool CanRedo() const { return !m_redo.empty() && m_undoEnabled; }
    std::string GetUndoName() const;
    std::string GetRedoName() const;
    // Records the exchange of the saved copy (which the step then owns) with the rectangle of the
    // same size at (left, top) of the picture, clamped to the picture; returns 1.
    int PushRegionUndo(CDibImage* image, int left, int top, int right, int bottom, CDibImage* saved,
        std::uint8_t option, unsigned nameId);
    int MarkChange();
    int UnmarkChange();
    void EnableUndo() { m_undoEnabled = true; }
    void DisableUndo() { m_undoEnabled = false; }
    bool UndoEnabled() const { return m_undoEnabled; }
    const std::deque<UndoStep>& UndoList() const { return m_undo; }
    const std::deque<UndoStep>& RedoList() const { return m_redo; }
    int GetChangeCount() const { return m_changeCount; }
    int GetStepCount() const { return m_stepCount; }

    // A state of the picture in its history: the newest step it stands on, within the run of
    // states that Undo and Redo move between. A change that no step can take back starts a new
    // run, so that no state of before it is taken for the picture again.
    struct HistoryPoint {
        std::uint64_t run = 0;
        std::uint64_t step = 0;
        bool operator==(const HistoryPoint&) const = default;
    };
    HistoryPoint CurrentPoint() const;
    // Whether the picture stands elsewhere than where its file was last read or written: Undo
    // and Redo back to that point make it unchanged again, and a new step after undoing past
    // it leaves that point behind for good.
    bool IsModified() const { return CurrentPoint() != m_savePoint; }
    // False takes the present state for the file's; true marks the document changed until it
    // is saved.
    void SetModifiedFlag(bool modified);

    // Select All: the whole picture is always the working area, so there is nothing to do.
    void OnSelectAll() { }

    // The selection channel; the document owns it.
    CChannel* GetSelectionChannel() const override { return m_pSelection.get(); }
    void SetSelectionChannel(CChannel* channel);
    bool HasSelection() const;

    // --- Commands of the photo. Each reports its own failure with a message.
    // Undo keeps the step for redo.
    void OnUndo();
    void OnRedo();
    // Turn the whole picture upside down or left to right.
    void OnFlip();
    void OnMirror();
    void OnRotateLeft();
    void OnRotateRight();
    // Reloads the file, discarding the history; the modified flag stays as it was. A file that
    // cannot be read again leaves the document and its history as they were, with a message.
    void OnRevert();
    void OnAutoLevels();
    void OnAutoContrast();
    void OnReduceNoise();
    void OnSmartSharpen();
    void OnBlur();
    void OnBlackAndWhite();
    void OnNegative();
    void OnFileSave();
    void OnFileSaveAs();
    void Desaturate();
    // The Old Photo command: ApplyOldPhoto on this document.
    void OnOldPhoto();
    // Puts out red where the mask is set, as one undo step of the whole picture. The caller
    // keeps the mask.
    void RemoveRedEyeAt(CChannel* mask);
    // The red-eye click: the reddish pixels around the point that join it, within the box and
    // the tolerance, lose their red, as one undo step of the whole picture (none when nothing
    // there is red).
    void RemoveRedEyeAround(int x, int y, const platform::RECT& box, int tolerance);

    // A change of the whole picture, recorded as one undo step.
    struct PictureChange {
        bool begun = false; // the picture is ready for the change
        bool recorded = false; // a step holds the picture as it was
        bool converted = false; // it had a colour table and is in true colour now
        std::uint64_t serial = 0; // of the step
        // The redo list as the change found it, given back when the change is taken back.
        std::shared_ptr<std::deque<UndoStep>> heldRedo;
    };
    // Records the whole picture under the name, then turns a picture of a colour table into true
    // colour, which the fixes work on; the step gives the colour-table picture back. Not begun,
    // with nothing left recorded, when the picture cannot be turned.
    PictureChange BeginPictureChange(unsigned nameId);
    // A change that left every pixel as it was is taken back: it leaves no step, the picture as
    // it came (colour table included) and the document as changed or unchanged as before.
    // True when the picture changed (or nothing was recorded to tell).
    bool EndPictureChange(const PictureChange& change);
    // Takes back a change that failed or was given up.
    void CancelPictureChange(const PictureChange& change);
    // Runs only for the Unsharp Mask dialog's title.
    void SharpenWithDialogValues(const SharpenSettings& settings);
    // Composites the processed copy of the area back through the selection, recording the area
    // under the undo name first (none with 0). Pictures of one or two bytes a pixel are left alone.
    void PasteThroughSelection(CDibImage* copy, int x, int y, int width, int height, unsigned undoNameId);
    // Whether the id is one of the document's commands; a view hands those on to OnCmdMsg,
    // which runs the command when it is enabled and tells whether the id was the document's.
    static bool HasCommand(unsigned id);
    bool OnCmdMsg(unsigned id);
    // Whether the command of the id can run now, and its menu text (Undo and Redo name their
    // step; empty for the commands no menu shows).
    bool IsCommandEnabled(unsigned id) const;
    std::string CommandMenuText(unsigned id) const;

    // Values of the layered file.
    int m_fileVersion = 0;
    std::string m_text1, m_text2, m_text3;
    int m_vkaNumber = 0;
    std::uint32_t m_fileSize = 0;
    int m_transparencyOption = 0;

protected:
    void ResetResolution();
    void ReleaseHistory();
    // Frees the redo steps above the first `keep`.
    void DropRedoSteps(std::size_t keep);
    // Records the whole picture under the name; false when nothing was recorded.
    bool PushWholeImageUndo(unsigned nameId);
    // Takes the redo list aside before a change that may come to nothing is recorded; the steps
    // are freed as redo steps when the last holder lets them go.
    std::shared_ptr<std::deque<UndoStep>> HoldRedoSteps();
    // Undoes and forgets the step a failed change recorded, drops what it left to redo and gives
    // the redo list held before it back.
    void TakeBackFailedStep(bool recorded, const std::shared_ptr<std::deque<UndoStep>>& heldRedo);
    bool FlipWithUndo(bool vertical);
    // Moves the picture, its blocks and the file's values out of a document that just read them.
    void TakeOverFileContents(CImageDoc& loaded);
    // One run of a filter on the selected area, or on the whole picture with an undo step.
    // A failure takes everything the run recorded back and shows the message (none with 0).
    bool RunFilter(const std::function<int(CDibImage&)>& operation, unsigned wholeName, unsigned selectionName,
        unsigned failureMessage);

    CDibImage m_image;
    std::vector<std::unique_ptr<NamedDataBlock>> m_blocks;
    std::unique_ptr<CChannel> m_pSelection;
    // Newest step last.
    std::deque<UndoStep> m_undo;
    std::deque<UndoStep> m_redo;
    bool m_undoEnabled = true;
    // While on, a change recorded inside a step that already holds the picture as it was is
    // neither recorded nor counted (the sharpen worker's own step).
    bool m_withinRecordedStep = false;
    int m_changeCount = 0;
    int m_stepCount = 0;
    int m_groupDepth = 0;
    // Step numbers are never used twice; the base is the state below the oldest step kept.
    std::uint64_t m_run = 0;
    std::uint64_t m_lastSerial = 0;
    std::uint64_t m_baseStep = 0;
    HistoryPoint m_savePoint;
    std::string m_pathName;
    std::string m_title;
    std::vector<CImageDocView*> m_views;
};

// The program's two current colours: the first is the editor view's last colour pick (white
// until then), the second is never set and stays black.
struct CurrentColors {
    platform::COLORREF first = platform::RGB(255, 255, 255);
    platform::COLORREF second = platform::RGB(0, 0, 0);
};
CurrentColors& GetCurrentColors();

// Tables of the save path (filter index counted from 1 in the order of the Save As filter).
FileTypeCode FileTypeForFilterIndex(int filterIndex);
int SaveFormatForFilterIndex(int filterIndex);
// 0-based index of the filter that shows the file's type.
int FilterIndexForFileType(const std::string& path, FileTypeCode type);
int SaveFormatForFileType(const std::string& path, FileTypeCode type);
// The path itself when its name has an extension, else with the save format's extension added.
std::string EnsureSaveExtension(const std::string& path, int saveFormat);

// Desaturate, then brightness -20 and contrast -40, then a warm push in the shadows, as one
// undo group "Old Photo". The Old Photo command and the Create and Fix step's fix both run it.
void ApplyOldPhoto(CImageDoc& document);

} // namespace app
