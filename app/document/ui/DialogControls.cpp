// Whole-number arrows and the whole-number check of the photo document's dialogs.
#include "app/document/ui/DialogControls.h"

#include "app/res/strings.h"
#include "app/shell/NumberText.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

QString ResourceText(unsigned id)
{
    return QString::fromStdString(AppStringTable().Get(id));
}

QPushButton* MakeButton(const QString& label, int id, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setObjectName(QString::number(id));
    return button;
}

IntegerSpin::IntegerSpin(QLineEdit* buddy, QWidget* parent)
    : QWidget(parent)
    , m_buddy(buddy)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int step : { 1, -1 }) {
        auto* arrow = new QToolButton(this);
        arrow->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setAutoRepeat(true);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setFixedSize(16, 11);
        column->addWidget(arrow);
        connect(arrow, &QToolButton::clicked, this, [this, step] { Step(step); });
    }
}

void IntegerSpin::SetRange(int minimum, int maximum)
{
    m_min = minimum;
    m_max = maximum;
}

void IntegerSpin::Step(int delta)
{
    const int value = std::clamp(ReadLeadingInt(m_buddy->text().toStdString()) + delta, m_min, m_max);
    m_buddy->setText(QString::number(value));
}

} // namespace app
