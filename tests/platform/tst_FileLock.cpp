// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// One holder at a time: a second lock of the same file, even in this process,
// waits for nothing and gets nothing until the first is let go.
class TstFileLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneHolderAtATime()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(".scan.lock");
        FileLock first(path);
        FileLock second(path);
        QCOMPARE(first.tryLock(), FileLock::Result::Acquired);
        QCOMPARE(second.tryLock(), FileLock::Result::HeldByOther);
        first.unlock();
        QCOMPARE(second.tryLock(), FileLock::Result::Acquired);
        QCOMPARE(first.tryLock(), FileLock::Result::HeldByOther);
    }

    // A link put where the lock file goes is not followed.
    void aLinkIsNotFollowed()
    {
        QTemporaryDir tmp;
        QVERIFY(QFile::link(tmp.filePath("elsewhere"), tmp.filePath(".scan.lock")));
        FileLock lock(tmp.filePath(".scan.lock"));
        QCOMPARE(lock.tryLock(), FileLock::Result::Unavailable);
        QVERIFY(!lock.errorString().isEmpty());
        QVERIFY(!QFile::exists(tmp.filePath("elsewhere")));
    }
};

QTEST_GUILESS_MAIN(TstFileLock)
#include "tst_FileLock.moc"
