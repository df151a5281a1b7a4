#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

// The macro editor page. For now only what the main window reaches.
class QEditPage : public QWidget
{
    Q_OBJECT

public:
    explicit QEditPage(QWidget *parent = nullptr);
    ~QEditPage() override;

    void setMacroName(const QString &name);
    bool loadMacro(const QVector<uchar> &macro, int runWay, int runCount);
    void setRunWay(int way, int count);

signals:
    void quitPage();
    void MacroFileChangge(QString macro);
    void EditSeveAction(QString name);
};

// The macro editor page once its constructor has finished; null before and after.
QEditPage *editPageInstance();
