// The undo history window.
#include "engine/dialogs/ui/CHistoryBar.h"

#include "engine/core/Utilities.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocumentCommands.h"
#include "engine/document/DocumentEvents.h"
#include "engine/document/ServiceWindows.h"
#include "engine/res/resource.h"
#include "engine/ui/AdjustmentInputGuard.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "platform/profile.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

namespace engine {

namespace {

constexpr platform::UINT kMessageDocumentClosing = 1128;
constexpr unsigned kHistoryCountText = 48143;
constexpr std::int32_t kHistoryPurged = 4;
constexpr unsigned kRedoCommand = 57644;
constexpr unsigned kPurgeUndoCommand = 8727;

} // namespace

CHistoryBar::CHistoryBar(QWidget* parent)
    : CInitDialogBar(30323, parent)
    , label_(new QLabel("History:"))
    , list_(new QListWidget)
    , undo_(new QPushButton("New"))
    , redo_(new QPushButton("Up"))
    , purge_(new QPushButton("Delete"))
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    label_->setObjectName("1334");
    list_->setObjectName("1363");
    layout->addWidget(label_);
    layout->addWidget(list_);
    auto* row = new QHBoxLayout;
    for (auto [button, id] : { std::pair { undo_, "1718" }, { redo_, "1719" }, { purge_, "37996" } }) {
        button->setObjectName(id);
        button->setFlat(true);
        row->addWidget(button);
    }
    undo_->setToolTip("Undo");
    redo_->setToolTip("Redo");
    purge_->setToolTip("Purge Undo");
    layout->addLayout(row);
    SetContent(content);
    // Choosing a row only marks the step Undo goes back to; the buttons act.
    MarkInputEffect(list_, InputEffect::ChangesNothing);
    connect(undo_, &QPushButton::clicked, this, &CHistoryBar::OnUndo);
    connect(redo_, &QPushButton::clicked, this, &CHistoryBar::OnRedo);
    connect(purge_, &QPushButton::clicked, this, &CHistoryBar::OnPurge);
    listener_ = AddDocumentClosingListener([this](CImageDoc* document) {
        send(kMessageDocumentClosing, reinterpret_cast<platform::WPARAM>(document), 0);
    });
    CImageDoc::historyWindow = this;
}

CHistoryBar::~CHistoryBar()
{
    RemoveDocumentClosingListener(listener_);
    if (CImageDoc::historyWindow == this)
        CImageDoc::historyWindow = nullptr;
}

bool CHistoryBar::OnInitDialogBar()
{
    UpdateButtons();
    return CInitDialogBar::OnInitDialogBar();
}

UndoRecord* CHistoryBar::RecordOfRow(int row) const
{
    QListWidgetItem* item = list_->item(row);
    return item ? static_cast<UndoRecord*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

void CHistoryBar::Fill()
{
    list_->clear();
    if (!document_)
        return;
    // The document lists its steps newest first; the window shows them oldest first.
    std::vector<HistoryEntry> entries = document_->FillHistoryList();
    std::reverse(entries.begin(), entries.end());
    for (const HistoryEntry& entry : entries) {
        auto* item = new QListWidgetItem(QString::fromStdString(entry.text), list_);
        item->setData(Qt::UserRole, QVariant::fromValue<void*>(entry.record));
    }
    if (list_->count())
        list_->setCurrentRow(list_->count() - 1);
}

void CHistoryBar::Forget()
{
    document_ = nullptr;
    list_->clear();
    UpdateButtons();
}

bool CHistoryBar::post(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    send(message, wParam, lParam);
    return true;
}

platform::LRESULT CHistoryBar::send(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    auto* document = reinterpret_cast<CImageDoc*>(wParam);
    if (message == kMessageHistoryReload) {
        const std::unique_ptr<std::int32_t> operation(reinterpret_cast<std::int32_t*>(lParam));
        document_ = document;
        // Every change is answered by listing the document's steps again, so no entry is left
        // pointing at a record the document has freed.
        if (operation && *operation == kHistoryPurged)
            list_->clear();
        else
            Fill();
        UpdateButtons();
    } else if (message == kMessageDocumentClosing && document && document == document_) {
        Forget();
    }
    return 0;
}

void CHistoryBar::OnIdleUpdate(CImageDoc* active)
{
    if (!active) {
        Forget();
        return;
    }
    if (active != document_) {
        document_ = active;
        Fill();
    }
    // What the document can undo also changes without a change of its steps (a dark room move
    // holds it until it is kept or thrown away), so the buttons follow it at every idle step.
    UpdateButtons();
}

void CHistoryBar::UpdateButtons()
{
    const bool entries = list_->count() > 0;
    undo_->setEnabled(document_ && entries && document_->CanUndo());
    purge_->setEnabled(document_ && entries && document_->CanUndo());
    redo_->setEnabled(document_ && document_->CanRedo());
    label_->setText(QString::fromStdString(LoadResCString(kHistoryCountText))
                        .replace("%u", QString::number(list_->count())));
}

void CHistoryBar::OnUndo()
{
    const int row = list_->currentRow();
    UndoRecord* record = row >= 0 && row < list_->count() - 1 ? RecordOfRow(row) : nullptr;
    // As the Edit menu's Undo: the adjustment in progress ends first, and nothing is undone while
    // the document cannot undo.
    EndAdjustmentInProgress();
    if (!document_ || !document_->CanUndo()) {
        UpdateButtons();
        return;
    }
    const auto& records = document_->undoRecords();
    // Only a record the document still holds is a target.
    const bool held = record
        && std::any_of(records.begin(), records.end(), [record](const auto& each) { return each.get() == record; });
    if (held)
        document_->UndoTo(record);
    else
        document_->UndoSteps(true, true, nullptr);
}

// Redo and Purge are the document's own commands, taken by the road the menus take, which
// keeps a pending dark room move first and runs nothing the document refuses.
void CHistoryBar::RunDocumentCommand(unsigned command)
{
    if (!document_)
        return;
    DocumentCommandTarget target(*document_);
    CCmdTarget* chain[1] = { &target };
    if (!RouteCommand(std::span<CCmdTarget* const>(chain), command))
        UpdateButtons();
}

void CHistoryBar::OnRedo()
{
    RunDocumentCommand(kRedoCommand);
}

void CHistoryBar::OnPurge()
{
    RunDocumentCommand(kPurgeUndoCommand);
}

void CHistoryBar::closeEvent(QCloseEvent* event)
{
    constexpr int kHistoryPanel = 6;
    event->ignore();
    hide();
    platform::WriteProfileInt(LoadResCString(res::IDS_DEFAULT_SECTION), "Undo window", 0);
    if (QtEngineWindowHost* host = EngineWindows(); host && host->mainFrame()) {
        host->mainFrame()->ShowPanelTab(kHistoryPanel);
        host->mainFrame()->RecalcLayout();
    }
}

} // namespace engine
