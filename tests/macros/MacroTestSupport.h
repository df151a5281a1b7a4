#pragma once

#include "MacroStepRecord.h"
#include "QEditMacroItemBase.h"
#include "QEditMacroPage_Iner.h"
#include "QMouseKeyItem.h"
#include "MessageWatcher.h"
#include "frame/QDottomMessgDlg.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

// What the macro tests share: the steps of a canvas written as text, and a watcher that answers
// every message dialog and remembers what each said.
namespace MacroTestSupport {

// "K+65/50" a key press of virtual key 65 with 50 ms, "M-0/20" a release of mouse button 0,
// "S/300" a delay block; in step order, blank-separated.
inline QString describe(const QEditMacroPage_Iner *canvas)
{
    QStringList out;
    for (const QEditMacroItemBase *step : canvas->stepItems()) {
        switch (step->ClassTyp()) {
        case 1:
            out << QStringLiteral("M%1%2/%3").arg(step->isPress() ? '+' : '-')
                       .arg(static_cast<const QMouseKeyItem *>(step)->buttonIndex()).arg(step->delayValue());
            break;
        case 2:
            out << QStringLiteral("K%1%2/%3").arg(step->isPress() ? '+' : '-').arg(step->codeValue())
                       .arg(step->delayValue());
            break;
        default:
            out << QStringLiteral("S/%1").arg(step->delayValue());
            break;
        }
    }
    return out.join(QLatin1Char(' '));
}

// A step record string from the same text form (key and mouse steps only).
inline QVector<uchar> records(const QString &steps)
{
    QVector<uchar> out;
    for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const bool press = step.at(1) == QLatin1Char('+');
        const QStringList parts = step.mid(2).split(QLatin1Char('/'));
        const int code = parts.at(0).toInt();
        const int delay = parts.at(1).toInt();
        out += step.at(0) == QLatin1Char('K') ? encodeKeyStep(press, code, delay)
                                               : encodeMouseStep(press, code, delay);
    }
    return out;
}

using ::MessageWatcher;

} // namespace MacroTestSupport
