#include "device/ManagerTaskQueue.h"

#include "TestSupport.h"

#include <QtConcurrent>
#include <QtTest/QtTest>

#include <atomic>
#include <cstdlib>

namespace {

ManagerRequest req(int task, quint32 device, QVector<QString> args = {}, bool withImage = false)
{
    ManagerRequest r;
    r.task = task;
    r.deviceId = device;
    r.args = args;
    if (withImage)
        r.image = static_cast<uchar *>(calloc(520, 1));
    return r;
}

QString order(ManagerTaskQueue &q)
{
    QStringList out;
    while (auto r = q.take()) {
        out << QStringLiteral("%1@%2:%3").arg(r->task).arg(r->deviceId).arg(QStringList(r->args.toList()).join(QLatin1Char(',')));
        free(r->image);
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestManagerTaskQueue : public QObject
{
    Q_OBJECT

private slots:
    // Which queued requests survive a burst, and in which order they run.
    void keepsOrReplaces_data()
    {
        QTest::addColumn<QVector<int>>("tasks");
        QTest::addColumn<QVector<int>>("devices");
        QTest::addColumn<QStringList>("effects");
        QTest::addColumn<QString>("expected");

        QTest::newRow("same lighting task, device and effect: newest replaces")
            << QVector<int>{1, 2, 1} << QVector<int>{5, 5, 5} << QStringList{"81", "81", "81"}
            << "2@5:81 1@5:81";
        QTest::newRow("other effect kept") << QVector<int>{3, 3} << QVector<int>{5, 5} << QStringList{"81", "82"}
                                           << "3@5:81 3@5:82";
        QTest::newRow("other device kept") << QVector<int>{4, 4} << QVector<int>{5, 6} << QStringList{"81", "81"}
                                           << "4@5:81 4@6:81";
        QTest::newRow("reads, syncs, option changes and resets never dropped")
            << QVector<int>{5, 5, 6, 6, 7, 7, 8, 8} << QVector<int>{5, 5, 5, 5, 5, 5, 5, 5}
            << QStringList{"", "", "f", "f", "", "", "f", "f"} << "5@5: 5@5: 6@5:f 6@5:f 7@5: 7@5: 8@5:f 8@5:f";
    }

    void keepsOrReplaces()
    {
        QFETCH(QVector<int>, tasks);
        QFETCH(QVector<int>, devices);
        QFETCH(QStringList, effects);
        ManagerTaskQueue q;
        for (int i = 0; i < tasks.size(); ++i) {
            QVector<QString> args;
            if (!effects.at(i).isEmpty())
                args << effects.at(i);
            QCOMPARE(q.push(req(tasks.at(i), quint32(devices.at(i)), args, tasks.at(i) == 7)), i == 0);
        }
        QVERIFY(q.busy());
        QTEST(order(q), "expected");
        QVERIFY(!q.busy());
    }

    void discardsGoneDeviceAndReleasesImages()
    {
        ManagerTaskQueue q;
        q.push(req(7, 5, {}, true));
        q.push(req(6, 6, {"file"}));
        q.push(req(7, 5, {}, true));
        q.discardDevice(5);
        QCOMPARE(order(q), QStringLiteral("6@6:file"));
        q.push(req(7, 9, {}, true)); // released by the destructor (the sanitizer build checks it)
    }

    // Requests made while the worker runs are all run: the worker that finds the queue empty
    // clears "busy" in the same step, so the next push starts a new one.
    void noRequestLeftBehind()
    {
        ManagerTaskQueue q;
        std::atomic<int> ran{0};
        std::atomic<int> running{0};
        std::atomic<int> overlaps{0};
        QFuture<void> worker;
        const int requests = 2000;
        for (int i = 0; i < requests; ++i) {
            if (q.push(req(6, 1, {QString::number(i)}))) {
                // The dispatcher's worker is a QThread started again only after its last run has
                // returned: wait for a run that is still returning, then start.
                worker.waitForFinished();
                worker = QtConcurrent::run([&] {
                    if (running.fetch_add(1) != 0)
                        ++overlaps;
                    while (auto r = q.take()) {
                        if (++ran % 97 == 0)
                            QThread::usleep(50);
                    }
                    --running;
                });
            }
        }
        worker.waitForFinished();
        QCOMPARE(overlaps.load(), 0);
        QCOMPARE(ran.load(), requests);
        QCOMPARE(q.size(), 0);
        QVERIFY(!q.busy());
    }
};

VORTAN_TEST_MAIN(TestManagerTaskQueue)
#include "tst_managertaskqueue.moc"
