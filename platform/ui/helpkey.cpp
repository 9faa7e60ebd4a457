// The help key of every window, answered through one filter per program on the application.
#include "platform/ui/helpkey.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QStringList>
#include <QVariant>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace platform {

namespace {

// The application's properties naming the programs that answer the key, and the one that answers
// for windows of no program.
constexpr const char* kProgramsProperty = "tessHelpKeyPrograms";
constexpr const char* kFallbackProperty = "tessHelpKeyFallback";

// The namespace of the widget's own class, "engine::" say, from its run-time type; "" for a class
// outside any namespace (Qt's own).
std::string namespaceOfClass(const QWidget& widget)
{
    int status = 0;
    // The demangled name is allocated with malloc, so it must be released with free, not delete.
    const std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(widget).name(), nullptr, nullptr, &status), std::free);
    if (status != 0 || !name)
        return {};
    const std::string text = name.get();
    // The first separator ends the outermost namespace: "a::b::C" gives "a::". The trailing colons
    // are kept, so registered names must have them too.
    const std::size_t end = text.find("::");
    return end == std::string::npos ? std::string() : text.substr(0, end + 2);
}

class HelpKeyFilter : public QObject {
public:
    HelpKeyFilter(std::string classNamespace, std::function<void()> showHelp)
        : namespace_(std::move(classNamespace))
        , showHelp_(std::move(showHelp))
    {
        // AnswerHelpKeyInEveryWindow finds an installed filter by this exact name, so both places
        // must build it alike.
        setObjectName(QString::fromStdString("help key " + namespace_));
    }
    void SetAnswer(std::function<void()> showHelp) { showHelp_ = std::move(showHelp); }

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        // Installed on the application, the filter also sees key events sent to objects that are
        // not widgets; those pass through untouched.
        auto* widget = qobject_cast<QWidget*>(target);
        if (!widget || !ours(widget->window()))
            return false;
        QWidget* window = widget->window();
        // The search also reaches into dialogs that are children of this window, so each button's
        // own window is compared before it is clicked.
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>(QString::number(kHelpButtonId)))
            if (button->window() == window && button->isVisible() && button->isEnabled()) {
                button->click();
                return true;
            }
        if (showHelp_)
            showHelp_();
        // The key is used up even when there is no answer to run.
        return true;
    }

private:
    bool ours(const QWidget* window) const
    {
        const std::string program = ProgramOfWindow(window);
        if (!program.empty())
            return program == namespace_;
        // A window of no known program is claimed only by the filter whose namespace is the
        // fallback, so two programs do not both answer.
        return qApp->property(kFallbackProperty).toString().toStdString() == namespace_;
    }

    std::string namespace_;
    std::function<void()> showHelp_;
};

} // namespace

std::string ProgramOfWindow(const QWidget* window)
{
    const QStringList programs = qApp ? qApp->property(kProgramsProperty).toStringList() : QStringList();
    // The climb goes on past the window to its owners, so a plain Qt message box opened over a
    // program's window counts as that program's.
    for (const QWidget* each = window; each; each = each->parentWidget()) {
        const QString program = QString::fromStdString(namespaceOfClass(*each));
        if (programs.contains(program))
            return program.toStdString();
    }
    return {};
}

void AnswerHelpKeyInEveryWindow(const std::string& classNamespace, std::function<void()> showHelp, bool fallback)
{
    if (!qApp)
        return;
    const QString name = QString::fromStdString("help key " + classNamespace);
    // The filter class has no meta-object of its own, so the search is for a plain QObject by name
    // and the cast checks the type.
    auto* filter = dynamic_cast<HelpKeyFilter*>(qApp->findChild<QObject*>(name, Qt::FindDirectChildrenOnly));
    if (filter)
        filter->SetAnswer(std::move(showHelp));
    else {
        filter = new HelpKeyFilter(classNamespace, std::move(showHelp));
        // The application owns the filter, which also lets the next call find it among the direct
        // children.
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }
    QStringList programs = qApp->property(kProgramsProperty).toStringList();
    if (!programs.contains(QString::fromStdString(classNamespace)))
        programs.append(QString::fromStdString(classNamespace));
    qApp->setProperty(kProgramsProperty, programs);
    // The first program installed becomes the fallback because the property is not yet valid;
    // later ones replace it only when they ask to.
    if (fallback || !qApp->property(kFallbackProperty).isValid())
        qApp->setProperty(kFallbackProperty, QString::fromStdString(classNamespace));
}

} // namespace platform
