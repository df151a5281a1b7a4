#include "InstallBase.h"
#include "ui_InstallBase.h"

#include "InstallTask.h"
#include "InstallerClock.h"
#include "Launcher.h"
#include "ProgressLabel.h"
#include "QThreadPoolManager.h"
#include "Registration.h"
#include "ThradFunctionTask.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QMovie>
#include <QPropertyAnimation>

InstallBase::InstallBase(QWidget *parent, const QString &payloadPath)
    : BasicWindow(parent),
      ui(new Ui::InstallBaseClass),
      m_payloadPath(payloadPath.isEmpty() ? Installer::ownProgramFile() : payloadPath)
{
    ui->setupUi(this);
    ui->pathEdit->setText(QDir::homePath() + QStringLiteral("/VORTAN"));

    // The title buttons take no keyboard focus: the dialog would make the first of them its
    // default button, and Enter would minimise the window instead of pressing the install button.
    ui->sysMin->setFocusPolicy(Qt::NoFocus);
    ui->sysClose->setFocusPolicy(Qt::NoFocus);
    connect(ui->sysMin, &QPushButton::clicked, this, &BasicWindow::onShowMin);
    connect(ui->sysClose, &QPushButton::clicked, this, &BasicWindow::onShowClose);
    setWindowTitle(QStringLiteral("ZudUvezaRareva"));
    m_movie = new QMovie(QStringLiteral(":/InstallBase/Resources/BklCent.gif"), QByteArray(), this);
    m_movie->setScaledSize(ui->m_pgifLabel->size());
    ui->m_pgifLabel->setMovie(m_movie);
    m_movie->start();

    QWidget::setFixedHeight(580);
    ui->customWidget->hide();
    ui->installBtn->setProperty("installover", false);
    connect(ui->customBtn, &QPushButton::clicked, this, &InstallBase::onCustomBtnClicked);
    connect(ui->installBtn, &QPushButton::clicked, this, &InstallBase::onInstallBtnClicked);
    m_heightAnimation = new QPropertyAnimation(this, "curHeight");
    m_heightAnimation->setDuration(150);
    m_heightAnimation->setEasingCurve(QEasingCurve::Linear);
    connect(m_heightAnimation, &QPropertyAnimation::finished, this, &InstallBase::onHeightAnimationFinished);
    connect(ui->browBtn, &QPushButton::clicked, this, &InstallBase::browseInstallFolder);
}

InstallBase::~InstallBase()
{
    delete m_heightAnimation;
    delete ui;
}

void InstallBase::setCurHeight(int height)
{
    m_curHeight = height;
    QWidget::setFixedHeight(height);
}

QString InstallBase::appendBrandFolder(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    if (parts.contains(QStringLiteral("VORTAN")))
        return QDir::cleanPath(path);
    return QDir::cleanPath(path + QStringLiteral("/VORTAN"));
}

void InstallBase::resizeEvent(QResizeEvent *event)
{
    BasicWindow::resizeEvent(event);
    ui->customBtn->move(510, height() - 37);
    if (m_progress) {
        m_progress->move(8, height() - 48);
        m_progress->resize(width() - 16, 40);
    }
}

void InstallBase::closeEvent(QCloseEvent *event)
{
    // The worker is replacing the installation: the window stays until it has finished.
    if (m_busy) {
        event->ignore();
        return;
    }
    BasicWindow::closeEvent(event);
}

void InstallBase::reject()
{
    // Escape would hide the dialog under the worker just the same.
    if (m_busy)
        return;
    BasicWindow::reject();
}

void InstallBase::onCustomBtnClicked()
{
    m_heightAnimation->stop();
    if (height() > 580) {
        ui->customWidget->hide();
        m_heightAnimation->setStartValue(height());
        m_heightAnimation->setEndValue(580);
    } else {
        m_heightAnimation->setStartValue(height());
        m_heightAnimation->setEndValue(700);
    }
    m_heightAnimation->start();
}

void InstallBase::onHeightAnimationFinished()
{
    if (height() > 580)
        ui->customWidget->show();
}

void InstallBase::browseInstallFolder()
{
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("安装目录"), QDir::homePath(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (chosen.isEmpty())
        return;
    ui->pathEdit->setText(appendBrandFolder(chosen));
}

void InstallBase::onInstallBtnClicked()
{
    if (ui->installBtn->property("installover").toBool()) {
        runFinishPress();
        return;
    }
    if (m_failed) {
        close();
        QCoreApplication::quit();
        return;
    }
    if (!m_busy && !m_job)
        startInstall();
}

void InstallBase::onUpdateProgress(double progress)
{
    if (m_progress)
        m_progress->setProgress(progress);
}

void InstallBase::onUpdateState(QString state)
{
    if (m_progress)
        m_progress->setStateText(state);
}

void InstallBase::startInstall()
{
    m_busy = true;
    // A fold or unfold still running would grow the window again under the progress bar.
    m_heightAnimation->stop();
    QWidget::setFixedHeight(580);
    ui->customBtn->hide();
    ui->customWidget->hide();
    ui->installBtn->hide();

    m_progress = new ProgressLabel(this);
    m_progress->setStateText(QStringLiteral("解析数据中..."));
    m_progress->raise();
    m_progress->show();
    connect(this, &InstallBase::signalUpdateProgress, this, &InstallBase::onUpdateProgress);
    connect(this, &InstallBase::signalUpdateState, this, &InstallBase::onUpdateState);
    m_progress->move(8, height() - 48);
    m_progress->resize(width() - 16, 40);

    // The worker reports through its own object; the window forwards the reports to its signals
    // and reads the result only after the task has finished.
    m_job = new Installer::InstallJob(this);
    connect(m_job, &Installer::InstallJob::signalUpdateProgress, this, &InstallBase::signalUpdateProgress);
    connect(m_job, &Installer::InstallJob::signalUpdateState, this, &InstallBase::signalUpdateState);

    auto *task = new ThradFunctionTask;
    connect(task, &ThradFunctionTask::finsihed, this, &InstallBase::onInstallOver, Qt::QueuedConnection);
    const QString folder = ui->pathEdit->text();
    const QString payload = m_payloadPath;
    Installer::InstallJob *job = m_job;
    task->setTaskFunction([folder, payload, job]() { Installer::runInstallTask(folder, payload, job); });
    QThreadPoolManager::instance()->addTask(task);
}

void InstallBase::onInstallOver()
{
    if (!m_job)
        return;
    if (!m_job->result().success) {
        showFailed(m_job->result().failText);
        return;
    }
    m_progress->setProgress(1.0);
    QEventLoop loop;
    connect(m_progress, &ProgressLabel::signalLoadFinished, &loop, &QEventLoop::quit);
    loop.exec();
    InstallerClock::waitWithEvents(2000);
    m_progress->setStateText(QStringLiteral("安装完成"));
    qDebug() << "Install Over";
    finishInstall();
}

void InstallBase::showFailed(const QString &text)
{
    m_failed = true;
    m_progress->setStateText(text);
    ui->installBtn->setText(QStringLiteral("关闭"));
    ui->installBtn->show();
    m_busy = false;
}

QString InstallBase::trailerField(int number) const
{
    return m_job ? m_job->result().trailerFields.value(number - 1) : QString();
}

void InstallBase::finishInstall()
{
    m_progress->hide();
    ui->installBtn->setText(QStringLiteral("安装完成"));
    ui->installBtn->show();
    ui->installBtn->setProperty("installover", true);
    ui->installBtn->move(ui->installBtn->x(), ui->installBtn->y() + 20);

    const Installer::InstallResult &result = m_job->result();
    const QString folder = ui->pathEdit->text();
    const QString exePath = folder + QLatin1Char('/') + trailerField(2);
    const QString iconPath = folder + QLatin1Char('/') + trailerField(3);

    // Only now, with the new installation in place, do the old shortcuts and record go.
    if (result.previous.valid)
        Registration::removeShortcuts(result.previous.exeName);

    Registration::UninstallRecord record;
    record.displayIcon = iconPath;
    record.displayName = trailerField(1);
    record.displayVersion = trailerField(7);
    record.publisher = trailerField(4);
    record.uninstallString = QLatin1Char('"') + folder + QStringLiteral("/UnInstall") + QLatin1Char('"');
    record.installPath = folder;
    record.exeName = trailerField(2);
    // The hub is installed and runs whatever follows; what could not be registered is said under
    // the finish button rather than hidden behind "installation complete": a ticked shortcut that
    // is missing, or a record the next install cannot find its way back by.
    QStringList missing;
    // What this install put there, so that the next one removes that and nothing the user added.
    const bool recorded = Registration::writeUninstallRecord(record);
    if (!Registration::writeInstalledFiles(folder, result.installedFiles) || !recorded)
        missing << QStringLiteral("卸载记录");

    // A home without a desktop folder gets no desktop shortcut by design (none is created there):
    // only an entry that could not be written is missing.
    if (ui->shortcutCheck->isChecked()
        && !Registration::writeDesktopShortcut(trailerField(2), trailerField(1), exePath, folder, iconPath)
        && !Registration::desktopFolder().isEmpty())
        missing << QStringLiteral("桌面快捷方式");
    if (ui->quickRunCheck->isChecked()
        && !Registration::writeStartMenuShortcut(trailerField(2), trailerField(1), exePath, folder, iconPath))
        missing << QStringLiteral("开始菜单快捷方式");
    Registration::registerIniAssociation(folder + QStringLiteral("/RevoraRuzeVuzu"));

    if (!missing.isEmpty()) {
        qDebug() << "installed, but not registered:" << missing;
        m_progress->setStateText(QStringLiteral("安装完成，未能写入：") + missing.join(QStringLiteral("、")));
        // Under the moved button, whose lower edge it reaches.
        m_progress->stackUnder(ui->installBtn);
        m_progress->show();
    }
    m_busy = false;
}

void InstallBase::runFinishPress()
{
    Registration::notifyShell();
    const QString folder = ui->pathEdit->text();
    Launcher::startProgram(folder + QLatin1Char('/') + trailerField(2), folder);
    close();
    QCoreApplication::quit();
}
