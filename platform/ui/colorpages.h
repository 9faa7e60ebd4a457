// The two grid pages of the "Select Color" sheet: the 216 web-safe colours and the 140 named
// web colours. Like the custom colour page they work on the caller's colour and text, and only
// a click on a cell writes to them.
#pragma once

#include "platform/gdi.h"
#include "platform/ui/colorpicker.h"

#include <QDialog>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>

class QCheckBox;
class QLineEdit;
class QTabWidget;

namespace platform {

// What both pages share: the grid over control 1005, its painting, hit testing and tool tips.
// Cells run down the columns: column c, row r holds entry c x rows + r.
class CColorGridPage : public QWidget {
    Q_OBJECT
public:
    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    int SelectedCell() const { return m_selected; }
    QRect GridRect() const { return m_grid; }
    QSize CellSize() const { return m_cell; }

    // Fits the grid into control 1005: its size is cut down to whole cells.
    void OnInitDialog();
    // Takes the caller's colour again and shows it; writes nothing back.
    virtual void OnSetActive() = 0;
    // Cell under a point in page coordinates, -1 outside the grid.
    int CellAt(QPoint point) const;
    // 1005 + the cell under the point, with that cell's tip in `tip`; 0 outside the grid.
    int ToolHitTest(QPoint point, QString* tip) const;
    virtual COLORREF CellColor(int index) const = 0;
    virtual QString CellTip(int index) const = 0;

protected:
    CColorGridPage(int columns, int rows, COLORREF* color, std::string* text, QWidget* parent);
    // Places the grid marker, the colour text and the RGB text below the given label.
    void buildControls(const QString& gridLabel);
    // Members to controls (save false) or controls to members (save true).
    virtual void DoDataExchange(bool save);
    virtual void pickCell(int index) = 0;
    // The RGB text of the caller's colour into edit 1404.
    void showRgbText(COLORREF color);
    void repaintGrid();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // A page of a sheet is shown each time its tab is chosen.
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

    COLORREF* m_colorOut;
    std::string* m_textOut;
    int m_selected = -1;
    QString m_displayText;
    QLineEdit* m_textEdit = nullptr;
    QLineEdit* m_rgbEdit = nullptr;
    QWidget* m_gridMarker = nullptr;

private:
    int m_columns;
    int m_rows;
    QRect m_grid;
    QSize m_cell;
};

// Dialog 30247 "Web Safe Colors": 18 columns by 12 rows.
class CWebSafeColorPage : public CColorGridPage {
    Q_OBJECT
public:
    explicit CWebSafeColorPage(
        COLORREF* color = nullptr, std::string* text = nullptr, QWidget* parent = nullptr);
    ~CWebSafeColorPage() override;

    void OnSetActive() override;
    COLORREF CellColor(int index) const override;
    QString CellTip(int index) const override;

protected:
    void pickCell(int index) override;
};

// Dialog 30246 "Named Web Colors": 14 columns by 10 rows; reports a colour by its name while
// "&Use name" (1339) is checked.
class CNamedColorPage : public CColorGridPage {
    Q_OBJECT
public:
    explicit CNamedColorPage(
        COLORREF* color = nullptr, std::string* text = nullptr, QWidget* parent = nullptr);

    void OnSetActive() override;
    COLORREF CellColor(int index) const override;
    QString CellTip(int index) const override;
    bool UseName() const { return m_useName; }
    // The check box was clicked: the texts on the page follow, the caller's text does not.
    void OnUseName();

protected:
    void DoDataExchange(bool save) override;
    void pickCell(int index) override;

private:
    void buildTexts();
    bool m_useName = true;
    QCheckBox* m_useNameBox = nullptr;
};


// The "Select Color" sheet: the custom colour page, the web-safe page and the named page over
// one colour and one text, so a pick on any page is what the others show and what OK keeps.
class CSelectColorSheet : public QDialog {
    Q_OBJECT
public:
    // The caption is string 65240 of the caller's string table.
    CSelectColorSheet(COLORREF color, QWidget* owner, const QString& caption,
        CustomColorStyle style = kProgramCustomColor);
    ~CSelectColorSheet() override;

    COLORREF Color() const { return m_color; }
    // The colour's text as the last pick wrote it (a name or six hexadecimal digits); the
    // caller's text until a page writes one.
    const std::string& Text() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }
    QTabWidget* Pages() const { return m_pages; }

private:
    COLORREF m_color;
    std::string m_text;
    QTabWidget* m_pages;
    CColorPickerDlg* m_picker;
};

// Shows the sheet over the colour; true, with the colour taken, when it ends with OK.
bool AskForColor(
    QWidget* owner, COLORREF& color, const QString& caption, CustomColorStyle style = kProgramCustomColor);
// The same over the colour and its text, both taken after OK.
bool AskForColor(QWidget* owner, COLORREF& color, std::string& text, const QString& caption,
    CustomColorStyle style = kProgramCustomColor);

// "(#RRGGBB)" and "(r, g, b)" of a colour.
QString HexDisplayText(COLORREF color);
QString RgbText(COLORREF color);

} // namespace platform
