// A change that many windows show, told once: each window that shows the thing listens, and the
// one place that changes it tells them all.
#pragma once

#include <QObject>

namespace platform {

class ChangeNews : public QObject {
    Q_OBJECT
public:
    // Tells every listener; the one the change came from, when named, has shown it already.
    void Tell(const QObject* from = nullptr) { emit changed(from); }

signals:
    void changed(const QObject* from);
};

} // namespace platform
