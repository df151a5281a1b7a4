#include "QDpiPoint.h"

#include "DpiAxis.h"
#include "EditDpiLine.h"
#include "base/CommonHelpers.h"

#include <QFocusEvent>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>

QDpiPoint::QDpiPoint(QObject *parent)
    : QObject(parent)
{
    m_edit = new QLineEdit(qobject_cast<QWidget *>(parent));
    m_edit->setAlignment(Qt::AlignCenter);
    m_edit->setMaximumSize(71, 21);
    m_edit->resize(71, 21);
    setColor(m_colour);
    m_edit->setText(QString::number(m_value));
    m_edit->show();
    connect(m_edit, &QLineEdit::returnPressed, this, &QDpiPoint::on_returnPressed);
    m_edit->installEventFilter(this);
}

QDpiPoint::~QDpiPoint() = default;

bool QDpiPoint::editsLocked() const
{
    const auto *editor = qobject_cast<const EditDpiLine *>(parent());
    return editor && editor->editsLocked();
}

void QDpiPoint::setColor(const QColor &colour)
{
    m_colour = colour;
    m_edit->setStyleSheet(QStringLiteral("color: rgb(%1, %2, %3);font: 75 15pt 'Arial';border:none;"
                                         "background-color: transparent;")
                              .arg(colour.red())
                              .arg(colour.green())
                              .arg(colour.blue()));
}

void QDpiPoint::setValue(ushort value)
{
    m_value = value;
    m_edit->setText(QString::number(value));
}

namespace {

// The values a level takes: whole numbers from `bottom` to `top` in steps of DpiAxis::LevelStep.
// Another value in that range is rounded to the nearest step when Enter is pressed, so what the
// edit shows once accepted is what the mouse keeps.
class LevelValidator : public QIntValidator
{
public:
    LevelValidator(int bottom, int top, QObject *parent)
        : QIntValidator(bottom, top, parent)
    {
        // "1,600" read as a plain number went to the mouse as 0 DPI.
        setLocale(plainNumberLocale());
    }

    State validate(QString &input, int &pos) const override
    {
        const State state = QIntValidator::validate(input, pos);
        if (state != Acceptable)
            return state;
        bool ok = false;
        const int value = input.trimmed().toInt(&ok);
        if (!ok)
            return Intermediate;
        return value % DpiAxis::LevelStep == 0 ? Acceptable : Intermediate;
    }

    void fixup(QString &input) const override
    {
        bool ok = false;
        const int value = input.trimmed().toInt(&ok);
        if (!ok || value < bottom() || value > top())
            return;
        const int step = DpiAxis::LevelStep;
        const int lowest = (bottom() + step - 1) / step * step;
        const int highest = top() / step * step;
        if (lowest > highest)
            return;
        input = QString::number(qBound(lowest, (value + step / 2) / step * step, highest));
    }
};

} // namespace

void QDpiPoint::setRange(int min, int max)
{
    const QValidator *old = m_edit->validator();
    m_edit->setValidator(new LevelValidator(min, max, m_edit));
    delete old;
}

void QDpiPoint::placeEdit()
{
    if (editsLocked())
        return;
    const int left = int(m_x - 0.35 * m_edit->width());
    if (m_labelLevel == 0)
        m_edit->move(left, int(m_y - m_size * 1.5));
    else if (m_labelLevel == 1)
        m_edit->move(left, int(m_y - m_size * 2.5));
}

void QDpiPoint::setX(int x)
{
    m_x = x;
    placeEdit();
}

void QDpiPoint::setY(int y)
{
    m_y = y;
    placeEdit();
}

void QDpiPoint::setLabelLevel(uchar level)
{
    m_labelLevel = level;
    placeEdit();
}

void QDpiPoint::on_DispCorr(QPainter *painter)
{
    if (!active)
        return;
    const QRect square(m_x, m_y, m_size, m_size);
    const QPoint centre((m_x + square.right()) / 2, (m_y + square.bottom()) / 2);
    QRadialGradient gradient(centre, m_size / 2);
    gradient.setColorAt(0, m_colour);
    gradient.setColorAt(0.9, QColor(0, 0, 0, 200));
    gradient.setColorAt(1, QColor(0, 0, 0, 100));
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawRect(square);
    painter->restore();
}

void QDpiPoint::on_returnPressed()
{
    bool ok = false;
    const uint value = m_edit->text().trimmed().toUInt(&ok);
    // Only a text that reads as a number is a value: anything else would reach the mouse as 0.
    if (ok && value <= 0xFFFF)
        emit inputMove(this, ushort(value));
    else
        m_edit->setText(QString::number(m_value));
    m_edit->clearFocus();
}

bool QDpiPoint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_edit)
        return QObject::eventFilter(watched, event);
    // Only Enter takes a typed value. A text left behind by Esc or by leaving the edit (emptied,
    // refused, or rounded by the edit on its way out) is not the level's value: the edit shows the
    // value the level, and so the mouse, has again.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        m_edit->setText(QString::number(m_value));
        m_edit->clearFocus();
        return true;
    }
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // The window losing its activation or a popup opening keeps what is being typed.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QTimer::singleShot(0, this, [this] { restoreText(); });
    }
    return QObject::eventFilter(watched, event);
}

void QDpiPoint::restoreText()
{
    if (!m_edit->hasFocus())
        m_edit->setText(QString::number(m_value));
}
