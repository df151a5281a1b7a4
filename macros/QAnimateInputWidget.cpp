#include "QAnimateInputWidget.h"
#include "ui_QAnimateInputWidget.h"

#include "MacroStepRecord.h"
#include "base/QXM_Process.h"
#include "device/files/ProductFileNames.h"
#include "device/files/QJsonConfing.h"
#include "frame/MainWidget.h"

#include <QKeyEvent>
#include <QPointer>

namespace {

const char kFieldEmpty[] = "QLineEdit{        border:none;color:#999999;background-color:#00000000;}";
const char kFieldTyped[] =
    "QLineEdit{                    border:none;                color:#ffffff;        background-color:#00000000;}";

} // namespace

QAnimateInputWidget *animateInputWidgetInstance()
{
    static QPointer<QAnimateInputWidget> instance;
    if (!instance)
        instance = new QAnimateInputWidget(nullptr);
    return instance.data();
}

QAnimateInputWidget::QAnimateInputWidget(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QAnimateInputWidget)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    installEventFilter(this);
}

QAnimateInputWidget::~QAnimateInputWidget()
{
    delete ui;
}

void QAnimateInputWidget::showEvent(QShowEvent *event)
{
    // A run gives a name only by accepting one: a name of an earlier run never comes back.
    mName.clear();
    ui->label_2->setText(textById(270));
    ui->label_3->setText(textById(271));
    ui->lineEdit->setPlaceholderText(textById(105));
    QDialog::showEvent(event);
    ui->lineEdit->setFocus();
}

bool QAnimateInputWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        if (event->type() == QEvent::MouseButtonPress) {
            ui->lineEdit->clearFocus();
            return false;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Escape) {
                // The field keeps what was typed for the next run.
                mName.clear();
                hide();
                return false;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                tryAccept();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void QAnimateInputWidget::tryAccept()
{
    const QString name = ui->lineEdit->text();
    if (name.size() > 30) {
        message(108);
        return;
    }
    if (!name.isEmpty()) {
        // The name becomes a file name in the product's macro folder.
        if (!ProductFileNames::isValidName(name)) {
            message(108);
            return;
        }
        if (QJsonConfing().macroFileExists(name)) {
            message(140);
            return;
        }
        if (utf8Bytes(name).size() >= 255) {
            message(108);
            return;
        }
        emit GenerFile(name);
    }
    mName = name;
    ui->lineEdit->clear();
    ui->lineEdit->clearFocus();
    hide();
}

void QAnimateInputWidget::message(int textId)
{
    if (MainWidget *main = GETMAININSTANCE())
        main->showMessageBox(QColor(0, 169, 224), textById(textId), true);
}

void QAnimateInputWidget::on_lineEdit_cursorPositionChanged(int, int newPos)
{
    if (newPos <= 0) {
        ui->lineEdit->setStyleSheet(QLatin1String(kFieldEmpty));
        ui->label->setText(QStringLiteral(" "));
    } else {
        ui->lineEdit->setStyleSheet(QLatin1String(kFieldTyped));
        ui->label->setText(textById(107));
    }
}
