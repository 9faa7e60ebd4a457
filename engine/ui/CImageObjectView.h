// The editing view of a document frame. Here it is made, updated once and destroyed with its
// frame; painting and the tools' input are the editing view's own work.
#pragma once

#include <QWidget>

namespace engine {

class CImageDoc;

class CImageObjectView : public QWidget {
    Q_OBJECT
public:
    explicit CImageObjectView(CImageDoc& document, QWidget* parent = nullptr);

    CImageDoc& GetDocument() const { return document_; }
    void OnInitialUpdate() { initialUpdateDone_ = true; }
    bool initialUpdateDone() const { return initialUpdateDone_; }

private:
    CImageDoc& document_;
    bool initialUpdateDone_ = false;
};

} // namespace engine
