// The undo history window: the active document's undo steps, oldest first, with buttons that
// undo back to the selected step, redo, and purge the history.
#pragma once

#include "engine/ui/DialogBars.h"
#include "platform/messages.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace engine {

class CImageDoc;
struct UndoRecord;

class CHistoryBar : public CInitDialogBar, public platform::MessageTarget {
    Q_OBJECT
public:
    explicit CHistoryBar(QWidget* parent = nullptr);
    ~CHistoryBar() override;

    bool OnInitDialogBar() override;

    // 1144 (wParam the document, lParam the change's 4-byte operation, freed here) and 1128
    // (wParam a closing document); answered at once on the window's thread.
    bool post(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) override;
    platform::LRESULT send(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) override;

    // The idle update with the document of the active editing or index view (null for none).
    void OnIdleUpdate(CImageDoc* active);
    void OnUndo();
    void OnRedo();
    void OnPurge();
    void UpdateButtons();

    CImageDoc* shownDocument() const { return document_; }
    QListWidget* list() const { return list_; }
    // The record an entry undoes to.
    UndoRecord* RecordOfRow(int row) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Fill();
    void Forget();
    void RunDocumentCommand(unsigned command);

    CImageDoc* document_ = nullptr;
    QLabel* label_;
    QListWidget* list_;
    QPushButton* undo_;
    QPushButton* redo_;
    QPushButton* purge_;
    int listener_ = 0;
};

} // namespace engine
