// A modal sheet of pages without an Apply button: OK lets every page that has been shown check
// and keep its values, Cancel keeps nothing.
#pragma once

#include <QDialog>
#include <QWidget>

class QTabWidget;

namespace engine {

class CPropertyPage : public QWidget {
    Q_OBJECT
public:
    CPropertyPage(const QString& caption, unsigned templateId, QWidget* parent = nullptr);

    const QString& caption() const { return caption_; }
    unsigned templateId() const { return templateId_; }
    // Whether the page has been shown since the sheet opened.
    bool visited() const { return visited_; }
    bool modified() const { return modified_; }
    void SetModified(bool modified = true) { modified_ = modified; }

    // Once, when the page is first shown, after its controls exist.
    virtual void OnInitDialog() { }
    // Checks the controls; false keeps the sheet open on this page, and no page keeps anything.
    virtual bool OnKillActive() { return true; }
    // Keeps the values: called for every shown page once all of them passed their checks.
    virtual void OnOK() { }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString caption_;
    unsigned templateId_;
    bool visited_ = false;
    bool modified_ = false;
};

class CPropertySheet : public QDialog {
    Q_OBJECT
public:
    CPropertySheet(const QString& caption, QWidget* owner);

    // The sheet takes the page as a child; pages show in the order they are added.
    void AddPage(CPropertyPage* page);
    QTabWidget* tabs() const { return tabs_; }
    // Runs the sheet: 1 for OK, 2 for Cancel.
    int DoModal();

    void accept() override;

private:
    QTabWidget* tabs_;
};

} // namespace engine
