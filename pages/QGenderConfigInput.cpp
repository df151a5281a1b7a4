/*
 * Asks for a new configuration file name through a modal dialog that the static askConfigFileName
 * sets up. Folder, suffix and result live in file-scope globals that askConfigFileName fills
 * before running a local dialog with exec and reads back once it ends. Enter accepts a name only
 * when filePathInFolder gives a path and no file exists there; otherwise the hint label says why.
 * The "X" button and Escape store whatever acceptablePath yields for the current text. A 100 ms
 * timer started on show pulses the hint label's grey.
 */
#include "QGenderConfigInput.h"
#include "ui_QGenderConfigInput.h"

#include "base/QXM_Process.h"
#include "device/files/ProductFileNames.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace {
// The request askConfigFileName is answering.
QString g_folder;
QString g_suffix;
QString g_result;
QPointer<QGenderConfigInput> g_open;
} // namespace

QGenderConfigInput::QGenderConfigInput(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QGenderConfigInput)
    , m_timer(new QTimer(this))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    m_timer->setInterval(100);
    connect(ui->ExitButton, &QPushButton::clicked, this, &QGenderConfigInput::on_Exit);
    connect(m_timer, &QTimer::timeout, this, &QGenderConfigInput::on_Timeer);
}

QGenderConfigInput::~QGenderConfigInput()
{
    delete ui;
}

QLineEdit *QGenderConfigInput::lineEdit() const
{
    return ui->lineEdit;
}

QLabel *QGenderConfigInput::inputLabel() const
{
    return ui->InputLable;
}

QGenderConfigInput *QGenderConfigInput::openDialog()
{
    return g_open.data();
}

QString QGenderConfigInput::askConfigFileName(QString folder, QString suffix)
{
    // A second request while one dialog is up would take over the first one's folder.
    if (g_open)
        return QString();
    // The globals are set before the empty-folder check, so an early return still leaves g_result
    // cleared.
    g_folder = folder;
    g_suffix = suffix;
    g_result.clear();
    if (folder.isEmpty())
        return QString();
    QGenderConfigInput dialog;
    g_open = &dialog;
    dialog.exec();
    // Cleared as soon as exec returns, so a later request is no longer refused.
    g_open = nullptr;
    return g_result;
}

QString QGenderConfigInput::acceptablePath() const
{
    const QString name = ui->lineEdit->text();
    if (name.isEmpty())
        return QString();
    const QString path = ProductFileNames::filePathInFolder(g_folder, name, g_suffix);
    // An empty path means the name was refused; an existing file is never given back, so nothing
    // is overwritten.
    if (path.isEmpty() || QFileInfo::exists(path))
        return QString();
    return path;
}

void QGenderConfigInput::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_timer->start();
}

void QGenderConfigInput::on_lineEdit_editingFinished()
{
    // Taking the focus away below finishes the editing once more.
    if (m_checking)
        return;
    m_checking = true;
    // Dropping the focus fires editingFinished again; m_checking makes that nested call return at
    // once.
    ui->lineEdit->clearFocus();
    m_checking = false;
    const QString name = ui->lineEdit->text();
    if (name.isEmpty())
        return;
    const QString path = ProductFileNames::filePathInFolder(g_folder, name, g_suffix);
    if (path.isEmpty()) {
        ui->InputLable->setText(languageTableInstance()->codeById(108));
        return;
    }
    if (QFileInfo::exists(path)) {
        ui->InputLable->setText(QStringLiteral("The file has the same name"));
        return;
    }
    g_result = path;
    hide();
    close();
}

void QGenderConfigInput::on_Exit()
{
    // A valid name that was typed but never confirmed with Enter is still returned.
    g_result = acceptablePath();
    hide();
    close();
}

void QGenderConfigInput::reject()
{
    g_result = acceptablePath();
    QDialog::reject();
}

void QGenderConfigInput::on_Timeer()
{
    // Grey climbs by 10 until it passes 230, then falls by 10 down to 80: from 180 it goes
    // 190…240, then 230…80, then 90. It stays between 80 and 240, inside quint8.
    if (m_labelGrey > 230)
        m_falling = true;
    else if (m_labelGrey <= 80)
        m_falling = false;
    m_labelGrey = quint8(m_falling ? m_labelGrey - 10 : m_labelGrey + 10);
    ui->InputLable->setStyleSheet(
        QStringLiteral("color: rgb(%1,%1,%1);").arg(int(m_labelGrey)));
}
