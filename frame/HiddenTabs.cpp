#include "HiddenTabs.h"

#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>

namespace {

class TabKeyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const bool tabKey = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
            if (tabKey && (key->modifiers() & Qt::ControlModifier)) {
                // Accepted here, so it goes no further up to an outer tab widget either.
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void keepTabKeysOut(QTabWidget *tabs)
{
    if (!tabs)
        return;
    tabs->installEventFilter(new TabKeyFilter(tabs));
    // A tab widget hands the keyboard focus to its tab bar. With the bar hidden that focus went
    // nowhere: Tab stopped at the first such widget on its way and never reached the controls
    // after it (the settings page's boxes, a page's buttons). Neither takes the focus now.
    tabs->setFocusPolicy(Qt::NoFocus);
    tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
}
