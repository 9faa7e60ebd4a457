// The bases of the editor's option windows: a dockable bar that keeps its docked and floating
// sizes, the bar that initialises its controls as a dialog does, the per-tool option panel, and
// the bar that shows one tool's panel at a time.
#pragma once

#include "engine/ui/BarLayout.h"
#include "platform/messages.h"

#include <QDialog>
#include <QDockWidget>
#include <QPoint>

#include <list>
#include <optional>
#include <memory>
#include <string>

class QStackedWidget;

namespace engine {

// What the bars and panels are told: reload the list, reset (or re-read what a document
// changed), refresh what follows the view.
constexpr platform::UINT WM_REFRESHLIST = 1135;
constexpr platform::UINT WM_RESETTOOLOPTIONS = 1144;
constexpr platform::UINT WM_REFRESHTOOLOPTIONS = 1163;

class CResizableDlgBar : public QDockWidget {
    Q_OBJECT
public:
    // The bar's control id names its profile section.
    CResizableDlgBar(unsigned id, QWidget* parent = nullptr);

    // The bar's contents; the bar starts docked and floating at the size they ask for.
    void SetContent(QWidget* content);

    QSize CalcDynamicLayout(int length, unsigned mode);
    virtual void LoadState(const std::string& name);
    virtual void SaveState(const std::string& name);

    unsigned controlId() const { return id_; }
    std::string ProfileSection(const std::string& name) const;

    int m_dockedCx = 0, m_dockedCy = 0;
    int m_floatingCx = 0, m_floatingCy = 0;
    bool m_bResizeDockedToo = false;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void StartSizes();
    unsigned id_;
    bool sizesSet_ = false;
};

class CInitDialogBar : public CResizableDlgBar {
    Q_OBJECT
public:
    using CResizableDlgBar::CResizableDlgBar;
    // Derived bars set up their controls here and call the base, which reports success.
    virtual bool OnInitDialogBar() { return true; }
    // Where the bar opens, floating, when it keeps a place of its own on the screen.
    const std::optional<QPoint>& OpeningPlace() const { return openingPlace_; }

protected:
    void SetOpeningPlace(QPoint at) { openingPlace_ = at; }

private:
    std::optional<QPoint> openingPlace_;
};

class CToolOptionsPanel : public QDialog {
    Q_OBJECT
public:
    CToolOptionsPanel(unsigned templateId, QWidget* parent = nullptr);

    unsigned templateId() const { return templateId_; }
    // After the controls exist: every control whose id is not -1 gets the string of its id as
    // its tip.
    virtual bool OnInitDialog();

    virtual void OnPanelShown() { }
    virtual void OnPanelHiding() { }
    virtual void OnPanelDestroying() { }

    // Enter and Escape never end a panel.
    void accept() override { }
    void reject() override { }

private:
    unsigned templateId_;
};

class CToolOptionsBar : public CInitDialogBar {
    Q_OBJECT
public:
    struct PanelEntry {
        bool live = false;
        bool shown = false;
        int key = 0;
        int reserved = 0;
        CToolOptionsPanel* panel = nullptr;
    };

    CToolOptionsBar(unsigned id, QWidget* parent = nullptr);
    ~CToolOptionsBar() override;

    // Adds a live, hidden panel under its template id.
    PanelEntry& AddPanel(std::unique_ptr<CToolOptionsPanel> panel);
    void ShowPanel(int key);
    PanelEntry* GetCurrentPanel();
    PanelEntry* FindPanel(int key);
    int panelCount() const { return static_cast<int>(entries_.size()); }
    void DestroyPanels();

signals:
    void panelChanged(int key, bool shown);

protected:
    virtual void OnPanelChanged(int key, bool shown) { emit panelChanged(key, shown); }

private:
    void Hide(PanelEntry& entry);
    void Show(PanelEntry& entry);
    QStackedWidget* stack_;
    std::list<PanelEntry> entries_;
};

// The editor's tool-options bar, once one is made (the tool commands and the views' activation
// show and hide it at once); without one both do nothing.
void SetToolOptionsBar(CToolOptionsBar* bar);
CToolOptionsBar* GetToolOptionsBar();
void ShowToolOptionsBar();
void HideToolOptionsBar();

} // namespace engine
