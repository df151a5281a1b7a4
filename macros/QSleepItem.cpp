#include "QSleepItem.h"

#include "QEditMacroPage_Iner.h"
#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

const char kEditPlain[] = "background-color: rgb(11, 12, 14);color:#ffffff;";
const char kEditSelected[] = "background-color: rgb(11, 12, 14);color:#00a5e0;";
const char kLabelPlain[] = "border-top: 2px solid #ffffff;   color:#ffffff;";
const char kLabelSelected[] = "border-top: 2px solid #ffffff;   color:#00a5e0;";

// Whole milliseconds from 10 to the top: a number above the top can't even be typed (Qt's own
// validator lets a number with no more digits than the top through while typing).
// Plain digits only: "1,500" read as a plain number gave the step 10 ms.
class DelayValidator : public QIntValidator
{
public:
    DelayValidator(int bottom, int top, QObject *parent)
        : QIntValidator(bottom, top, parent)
    {
        setLocale(plainNumberLocale());
    }

    State validate(QString &input, int &pos) const override
    {
        const State state = QIntValidator::validate(input, pos);
        if (state == Intermediate && input.toLongLong() > top())
            return Invalid;
        return state;
    }
};

// The width a field needs to show `text` whole: the text, the line edit's margin of 2 pixels on
// either side and room for the cursor.
int fieldWidth(const QFontMetrics &metrics, const QString &text)
{
    return metrics.horizontalAdvance(text) + 2 * 2 + 2;
}

// The unit text id of a delay and the delay written in that unit.
int unitOf(uint delay, QString *shown)
{
    if (delay >= 3600000) {
        *shown = QString::asprintf("%.3lf", delay / 3600000.0);
        return 128;
    }
    if (delay >= 60000) {
        *shown = QString::asprintf("%.2lf", delay / 60000.0);
        return 129;
    }
    if (delay >= 1000) {
        *shown = QString::asprintf("%.2lf", delay / 1000.0);
        return 130;
    }
    *shown = QString::number(delay);
    return 127;
}

} // namespace

QSleepItem::QSleepItem(QWidget *parent)
    : QEditMacroItemBase(parent)
{
    mDelay = 50;
    setMinimumSize(50, 50);
    setMaximumWidth(999999);

    mEdit = new QLineEdit(this);
    mEdit->setGeometry(0, 0, 50, 25);
    mLabel = new QLabel(this);
    mLabel->setGeometry(0, 25, 50, 25);

    const QFont font(QStringLiteral("黑体"), 13);
    mEdit->setFocusPolicy(Qt::ClickFocus);
    mEdit->setFrame(false);
    mEdit->setFont(font);
    mEdit->setAlignment(Qt::AlignCenter);
    mEdit->setStyleSheet(QLatin1String(kEditPlain));
    mEdit->setValidator(new DelayValidator(10, 1048570, mEdit));
    mEdit->setText(QStringLiteral("50"));
    mLabel->setFont(font);
    mLabel->setAlignment(Qt::AlignCenter);
    mLabel->setStyleSheet(QLatin1String(kLabelPlain));
    mLabel->setText(textById(127));
    mShown = QStringLiteral("50");

    installEventFilter(this);
    mLabel->installEventFilter(this);
    mEdit->installEventFilter(this);
    connect(mEdit, SIGNAL(textChanged(QString)), this, SLOT(on_textChanged(QString)));
    connect(mEdit, SIGNAL(returnPressed()), this, SLOT(on_Edit_Enter()));
}

QSleepItem::~QSleepItem()
{
    removeEventFilter(this);
    mLabel->removeEventFilter(this);
    mEdit->removeEventFilter(this);
    delete mLabel;
    delete mEdit;
}

void QSleepItem::setValues(QString, int, int, int delay)
{
    fill(delay);
    update();
    show();
}

void QSleepItem::fill(int delay)
{
    mFilling = true;
    mDelay = delay < 0 ? 50u : uint(delay);
    const QString digits = QString::number(mDelay);
    mEdit->setText(digits);
    toreturn(digits);
    on_Edit_Enter();
    mFilling = false;
}

QEditMacroItemBase *QSleepItem::clone() const
{
    auto *copy = new QSleepItem;
    copy->fill(int(qMin<uint>(mDelay, INT_MAX)));
    copy->resize(size());
    return copy;
}

void QSleepItem::resetLinkedDelay()
{
    if (mLinked)
        mLinked->setDelayValue(0);
}

void QSleepItem::retranslate()
{
    QString shown;
    mLabel->setText(textById(unitOf(mDelay, &shown)));
}

void QSleepItem::toreturn(QString str)
{
    if (!str.isEmpty() && !str.contains(QLatin1Char('.'))) {
        mDelay = str.toUInt();
        mLabel->setText(textById(unitOf(mDelay, &mShown)));
    }
    followWidth(str);
}

void QSleepItem::followWidth(const QString &text)
{
    // 12 pixels a character suits the font the block was drawn for, which Linux does not have; the
    // font it falls back to draws digits wider, and an edit too narrow for its value shows it cut
    // ("1…" for 999). So the block is never narrower than what the fonts at hand need for the text
    // and for the unit under it.
    int w = text.size() < 3 ? 50 : 12 * text.size() + 2;
    w = qMax(w, fieldWidth(mEdit->fontMetrics(), text));
    w = qMax(w, fieldWidth(mLabel->fontMetrics(), mLabel->text()));
    mEdit->resize(w, mEdit->height());
    mLabel->resize(w, mLabel->height());
    resize(w, height());
}

void QSleepItem::on_textChanged(QString text)
{
    toreturn(text);
}

void QSleepItem::on_Edit_Enter()
{
    toreturn(mEdit->text());
    // Losing the focus takes what was typed while it is still there.
    mEdit->clearFocus();
    mEdit->clear();
    mEdit->setPlaceholderText(mShown);
    followWidth(mShown);
    styleLabel();
    handOver(!mFilling);
    mSettled = mDelay;
    if (QEditMacroPage_Iner *owner = canvas())
        owner->noteStepChanged(3);
}

void QSleepItem::takeTypedDelay()
{
    // The window's focus child, which stays the field while another program is active.
    if (window()->focusWidget() == mEdit)
        onEditFocusOut();
}

void QSleepItem::onEditFocusOut()
{
    const QString typed = mEdit->text();
    bool number = false;
    const uint value = typed.toUInt(&number);
    // Nothing typed (an empty field, or the shown value such as "1.50"): the delay stays. The
    // keys that emptied the field showed each shorter number on the way ("1.50" over "ms" once
    // 90000 was cut back to nothing), and a later press on the block would hand the last of them
    // to the step: the block shows the delay it stands for again.
    if (!number) {
        showSettled();
        return;
    }
    if (value < 10) {
        mDelay = 10;
        mSettled = mDelay;
        mShown = QStringLiteral("10");
        mEdit->setText(mShown);
        mEdit->setPlaceholderText(mShown);
        setLinkedDelay(10, true);
        return;
    }
    toreturn(typed);
    mSettled = mDelay;
    mEdit->setPlaceholderText(mShown);
    mEdit->setText(mShown);
    setLinkedDelay(value, true);
}

void QSleepItem::showSettled()
{
    if (mDelay == mSettled)
        return;
    mDelay = mSettled;
    mLabel->setText(textById(unitOf(mDelay, &mShown)));
    mEdit->setPlaceholderText(mShown);
    followWidth(mShown);
}

void QSleepItem::handOver(bool byUser)
{
    if (!mLinked)
        return;
    if (mDelay < 10) {
        mDelay = 10;
        mShown = QStringLiteral("10");
        mEdit->setText(mShown);
        mEdit->setPlaceholderText(mShown);
    }
    mSettled = mDelay;
    setLinkedDelay(mDelay, byUser);
}

void QSleepItem::setLinkedDelay(uint delay, bool byUser)
{
    if (!mLinked || mLinked->delayValue() == delay)
        return;
    mLinked->setDelayValue(delay);
    if (byUser) {
        if (QEditMacroPage_Iner *owner = canvas())
            owner->noteDelayEdited();
    }
}

void QSleepItem::SetCheck(bool Check)
{
    mSelected = Check;
    styleEdit();
    styleLabel();
}

void QSleepItem::styleEdit()
{
    mEdit->setStyleSheet(QLatin1String(mSelected ? kEditSelected : kEditPlain));
}

void QSleepItem::styleLabel()
{
    mLabel->setStyleSheet(QLatin1String(mSelected ? kLabelSelected : kLabelPlain));
}

bool QSleepItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mEdit && event->type() == QEvent::FocusOut) {
        onEditFocusOut();
        return false;
    }
    if (event->type() != QEvent::MouseButtonPress
        || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return false;
    if (watched == this || watched == mLabel) {
        // A field emptied but not left yet holds no delay to take either.
        bool typed = false;
        mEdit->text().toUInt(&typed);
        if (!typed)
            showSettled();
        mEdit->setFocus();
        mEdit->setPlaceholderText(mShown);
        followWidth(mShown);
        styleLabel();
        if (QEditMacroPage_Iner *owner = canvas())
            owner->setCurrentItem(this);
        handOver(true);
    } else if (watched == mEdit) {
        // The user always types milliseconds.
        styleLabel();
        mEdit->setText(QString::number(mDelay));
    }
    return false;
}

void QSleepItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        SetCheck(!mSelected);
    QWidget::mousePressEvent(event);
}

void QSleepItem::mouseReleaseEvent(QMouseEvent *event)
{
    // A delay block is never dragged.
    QWidget::mouseReleaseEvent(event);
}

void QSleepItem::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
}
