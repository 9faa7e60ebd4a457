// The property pages of one image-map area (link, geometry by shape, scripts) in the "Area
// Settings" sheet, and the image-map options page (area colour and map file format).
#pragma once

#include "engine/document/DrawObj.h"

#include <QDialog>
#include <QWidget>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace engine {

class CRecentList;

// A page of the sheet: OnKillActive may keep the user on it; OnOK writes its values.
class ImageMapPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual bool OnKillActive() { return true; }
    virtual void OnOK() = 0;
    bool modified = false;

protected:
    void SetModified() { modified = true; }
};

// The link type of a URL by its scheme: 0 http .. 6 mailto, 7 any other.
int LinkTypeOfUrl(const std::string& url);
// The URL stored for what was typed under a link type: the typed scheme gives way to the type's.
std::string ComposeAreaUrl(const std::string& typed, int linkType);
// The process-wide URL history of the link pages (section "Recent List"), made and read at the
// first use.
CRecentList& AreaUrlHistory();
// Drops it (the engine's end); the next use reads the profile again.
void FreeAreaUrlHistory();

class CImageMapPage1 : public ImageMapPage {
    Q_OBJECT
public:
    CImageMapPage1(CDrawObj* area, bool hasData, QWidget* parent = nullptr);
    void OnInitDialog();
    bool OnKillActive() override;
    void OnOK() override;

    CDrawObj* m_pArea;
    std::string m_strUrl;
    std::string m_strTarget;
    int m_bRelative = 0;
    int m_nLinkType = -1;
    std::string m_strComment;

private:
    void takeControls();
    QComboBox* linkType_;
    QComboBox* url_;
    QLineEdit* target_;
    QCheckBox* relative_;
    QLineEdit* comment_;
};

class CImageMapRect : public ImageMapPage {
    Q_OBJECT
public:
    CImageMapRect(CDrawObj* area, QWidget* parent = nullptr);
    void OnOK() override;
    QSpinBox *x, *y, *height, *width;

private:
    CDrawObj* m_pArea;
};

class CImageMapCircle : public ImageMapPage {
    Q_OBJECT
public:
    CImageMapCircle(CDrawObj* area, QWidget* parent = nullptr);
    void OnOK() override;
    QSpinBox *centreX, *centreY, *radius;

private:
    CDrawObj* m_pArea;
};

class CImageMapPoly : public ImageMapPage {
    Q_OBJECT
public:
    CImageMapPoly(CDrawObj* area, QWidget* parent = nullptr);
    void OnOK() override;
    // A click on a row: it becomes the one the edits change.
    void SelectItem(int index);
    QListWidget* list;
    QSpinBox *x, *y;
    int m_nSelected = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onEditChanged();
    CDrawObj* m_pArea;
    bool filling_ = false;
};

class ImageMapJava : public ImageMapPage {
    Q_OBJECT
public:
    ImageMapJava(CDrawObj* area, bool hasData, QWidget* parent = nullptr);
    void OnOK() override;
    QLineEdit *blur, *focus, *mouseover, *mouseout;

private:
    CDrawObj* m_pArea;
};

// The sheet: its pages in order, OK writes every page after the active one lets go.
class CAreaSettingsSheet : public QDialog {
    Q_OBJECT
public:
    CAreaSettingsSheet(CDrawObj* area, bool hasData, QWidget* parent = nullptr);
    // False for an area of a shape that has no pages.
    bool HasPages() const { return !pages_.empty(); }
    const std::vector<ImageMapPage*>& pages() const { return pages_; }
    QTabWidget* tabs() const { return tabs_; }
    void accept() override;

private:
    QTabWidget* tabs_;
    std::vector<ImageMapPage*> pages_;
    int previous_ = 0;
    bool switching_ = false;
};

// Runs the sheet modally; true on OK.
bool RunAreaSheetFor(QWidget* parent, CDrawObj* area, bool hasData);

class CImageMapOption : public ImageMapPage {
    Q_OBJECT
public:
    explicit CImageMapOption(QWidget* parent = nullptr);
    void OnOK() override;
    // The colour button's click: the colour chooser on the current colour.
    void OnColorButton();
    COLORREF m_color;
    int m_nFormat;
    QRadioButton* formats[3];
    QPushButton* colorButton;

private:
    void showColour();
};

// The options page in a dialog of its own; true when OK wrote it.
bool RunImageMapOptions(QWidget* parent);

} // namespace engine
