// The tab strip above (or below) the editor's MDI client: one tab per document frame, shown
// only while it holds at least the minimum number of tabs.
#pragma once

#include <QRect>
#include <QTabBar>

class QMdiArea;
class QMdiSubWindow;

namespace engine {

class CMDITabCtrl : public QTabBar {
    Q_OBJECT
public:
    // Creation flags.
    static constexpr unsigned kAtTop = 1;
    static constexpr unsigned kImages = 2;
    static constexpr unsigned kMinimumTwo = 4;

    explicit CMDITabCtrl(QWidget* parent = nullptr);

    // Makes the strip a child of the frame, finds the frame's MDI client and puts the strip
    // over it where the two overlap.
    bool Create(QWidget* frame, unsigned flags);

    // The frame's layout: takes the strip's space from the free rectangle (26 pixels, 27 with
    // images, at its top or bottom) and places the strip, 2 pixels taller so that it overlaps
    // the client's edge; hidden and taking nothing while there are fewer tabs than the minimum.
    void LayoutInto(QRect& free);

    int minimumTabs() const { return minimumTabs_; }
    void setMinimumTabs(int count) { minimumTabs_ = count; }
    bool hasImages() const { return images_; }
    QMdiArea* mdiClient() const { return mdiClient_; }

    // The document frame a tab stands for: the tab's data is the frame's address (quintptr);
    // null when no live frame of the client has it.
    QMdiSubWindow* FrameOfTab(int index) const;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BringFrameToTop(int index);

    QMdiArea* mdiClient_ = nullptr;
    int minimumTabs_ = 0;
    bool images_ = false;
    bool atTop_ = false;
};

} // namespace engine
