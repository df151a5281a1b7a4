#include "device/QHidListWidget.h"

#include "TestSupport.h"

#include <QPointer>
#include <QtTest/QtTest>

// The card list's placement: integer arithmetic with the width, rows of three, gaps closed when
// a card hides, and a height that only grows.
class TestHidListWidget : public QObject
{
    Q_OBJECT

    // A list of `width` x 100 with `count` plain cards pushed in order.
    static QList<QWidget *> fill(QHidListWidget &list, int count, int width = 1000)
    {
        list.resize(width, 100);
        QList<QWidget *> cards;
        for (int i = 0; i < count; ++i) {
            auto *card = new QWidget(&list);
            list.on_PushWidget(card);
            cards.append(card);
        }
        return cards;
    }

private slots:
    void fourCardsAtWidth1000()
    {
        QHidListWidget list;
        const QList<QWidget *> cards = fill(list, 4);
        for (QWidget *card : cards)
            QCOMPARE(card->size(), QSize(249, 174));
        QCOMPARE(list.sideMargin(), 63);
        QCOMPARE(cards.at(0)->pos(), QPoint(63, 20));
        QCOMPARE(cards.at(1)->pos(), QPoint(375, 20));
        QCOMPARE(cards.at(2)->pos(), QPoint(687, 20));
        QCOMPARE(cards.at(3)->pos(), QPoint(63, 214));
        QCOMPARE(list.minimumHeight(), 530);
        QCOMPARE(list.maximumHeight(), 570);
    }

    void sevenCardsMakeThreeRows()
    {
        QHidListWidget list;
        const QList<QWidget *> cards = fill(list, 7);
        const QList<int> rows = {20, 20, 20, 214, 214, 214, 408};
        for (int i = 0; i < cards.size(); ++i)
            QCOMPARE(cards.at(i)->y(), rows.at(i));
        QCOMPARE(cards.at(6)->x(), 63);
    }

    // Hiding a card moves the ones after it up in order; showing it puts it back.
    void hidingClosesTheGap()
    {
        QHidListWidget list;
        const QList<QWidget *> cards = fill(list, 4);
        list.on_HideWidget(cards.at(1));
        QVERIFY(cards.at(1)->isHidden());
        QCOMPARE(cards.at(2)->pos(), QPoint(375, 20));
        QCOMPARE(cards.at(3)->pos(), QPoint(687, 20));
        list.on_ShowWidget(cards.at(1));
        QCOMPARE(cards.at(1)->pos(), QPoint(375, 20));
        QCOMPARE(cards.at(3)->pos(), QPoint(63, 214));
    }

    // A widget that is not one of the cards: hide and show change nothing and place nothing;
    // a removal deletes nothing but places the cards again.
    void strangersAreLeftAlone()
    {
        QHidListWidget list;
        const QList<QWidget *> cards = fill(list, 2);
        QWidget stranger(&list);
        stranger.show();
        cards.at(0)->move(1, 1);
        list.on_HideWidget(&stranger);
        list.on_ShowWidget(&stranger);
        QVERIFY(!stranger.isHidden());
        QCOMPARE(cards.at(0)->pos(), QPoint(1, 1));
        list.on_ReMoveWidget(&stranger, true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(cards.at(0)->pos(), QPoint(63, 20));
        QCOMPARE(list.cards().size(), 2);
    }

    // A removed card leaves the list; with deletion it goes later, from the event loop, so a
    // caller still running on it is not pulled from under its feet.
    void removalDeletesLater()
    {
        QHidListWidget list;
        const QList<QWidget *> cards = fill(list, 3);
        list.on_ReMoveWidget(cards.at(0));
        QVERIFY(cards.at(0)->isHidden());
        QCOMPARE(list.cards(), QList<QWidget *>({cards.at(1), cards.at(2)}));
        QCOMPARE(cards.at(1)->pos(), QPoint(63, 20));

        QPointer<QWidget> gone = cards.at(1);
        list.on_ReMoveWidget(cards.at(1), true);
        QVERIFY(gone);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!gone);
        QCOMPARE(list.cards(), QList<QWidget *>({cards.at(2)}));
        QCOMPARE(cards.at(2)->pos(), QPoint(63, 20));
    }

    // The height grows for more rows and never shrinks when cards go; with no visible card
    // nothing is placed at all.
    void heightOnlyGrows()
    {
        QHidListWidget list;
        const QList<QWidget *> cards = fill(list, 4);
        QCOMPARE(list.minimumHeight(), 530);
        for (QWidget *card : cards)
            list.on_HideWidget(card);
        // The last card stays where the pass with it alone put it.
        QCOMPARE(cards.at(3)->pos(), QPoint(63, 20));
        QCOMPARE(list.minimumHeight(), 530);
        list.on_ShowWidget(cards.at(0));
        QCOMPARE(list.minimumHeight(), 530);
        QCOMPARE(list.maximumHeight(), 570);
    }
};

VORTAN_TEST_MAIN(TestHidListWidget)
#include "tst_hidlistwidget.moc"
