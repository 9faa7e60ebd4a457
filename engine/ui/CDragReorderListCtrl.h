// A one-column list whose rows the user drags to a new place, one at a time, with the row's
// picture following the mouse, scrolling at the edges and the right button cancelling. Rows
// hold their owner's value and take their text from the owner.
#pragma once

#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <functional>

class QLabel;

namespace engine {

class CDragReorderListCtrl : public QListWidget {
    Q_OBJECT
public:
    explicit CDragReorderListCtrl(QWidget* parent = nullptr);
    ~CDragReorderListCtrl() override;

    // The owner's text for a row's value.
    std::function<QString(const QVariant&)> textOf;

    // A row with the owner's value; its text comes from textOf.
    void InsertRow(int index, const QVariant& data);
    QVariant RowData(int index) const;

    bool dragging() const { return m_bDragging; }
    int draggedIndex() const { return m_nDragIndex; }

signals:
    // A row moved; the owner follows the new order. Queued, as the move is posted.
    void refreshList();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void BeginDrag(int row, const QPoint& at);
    void EndDrag();
    void ScrollStep();
    void MarkRow(int row);
    int RowAt(const QPoint& at) const;

    QLabel* m_pDragImage = nullptr;
    int m_nDropIndex = -1;
    int m_nDragIndex = -1;
    bool m_bDragging = false;
    int pressRow_ = -1;
    QPoint pressAt_;
    QPoint lastPoint_;
    int scrollDirection_ = 0;
    QTimer scrollTimer_;
};

} // namespace engine
