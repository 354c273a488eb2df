// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileTree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// Removing a tree of the program's own: everything in it goes, whatever its
// kind or rights; what a link inside points at stays.
class TstFileTree : public QObject
{
    Q_OBJECT

    static bool write(const QString &path, const QByteArray &bytes)
    {
        // The file is closed, and so flushed, when it goes out of scope on return, so a caller may
        // change the rights of the folders above it straight away.
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

private Q_SLOTS:
    void everyKindGoesAndNoTarget()
    {
        QTemporaryDir tmp;
        const QString outside = tmp.filePath("outside");
        // The targets lie beside the tree, not in it: if a removal followed a link, the loss would
        // show here after the tree itself has gone.
        QVERIFY(QDir().mkpath(outside + "/folder"));
        QVERIFY(write(outside + "/file", "keep"));
        const QString tree = tmp.filePath("tree");
        QVERIFY(QDir().mkpath(tree + "/a/b/c"));
        for (int i = 0; i < 500; ++i)
            QVERIFY(write(tree + QStringLiteral("/a/f%1").arg(i), "x"));
        QVERIFY(write(tree + "/a/b/c/deep", "x"));
        QVERIFY(QDir().mkpath(tree + "/closed/inner"));
        QVERIFY(write(tree + "/closed/inner/file", "x"));
        QVERIFY(QFile::link(outside + "/folder", tree + "/folderLink"));
        QVERIFY(QFile::link(outside + "/file", tree + "/a/fileLink"));
        QVERIFY(QFile::link(tree + "/nowhere", tree + "/broken"));
        // Opening a fifo for reading normally waits for a writer, so a removal that opened each
        // entry to learn its kind would hang here.
        QCOMPARE(::mkfifo(QFile::encodeName(tree + "/fifo").constData(), 0600), 0);
        // The inner folder is closed first: once the outer one has no rights, an ordinary user can
        // no longer reach a path through it.
        QCOMPARE(::chmod(QFile::encodeName(tree + "/closed/inner").constData(), 0), 0);
        QCOMPARE(::chmod(QFile::encodeName(tree + "/closed").constData(), 0), 0);

        QString error;
        QVERIFY2(FileTree::removeTree(tree, &error), qPrintable(error));
        QVERIFY(!QFileInfo::exists(tree));
        QVERIFY(QFileInfo(outside + "/folder").isDir());
        QFile kept(outside + "/file");
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep"));
        // Nothing there is no failure.
        QVERIFY(FileTree::removeTree(tree, &error));
    }

    // Folders nested past any the program makes end the removal with the reason, not the stack.
    void aTreeTooDeepIsSaid()
    {
        QTemporaryDir tmp;
        QString deep = tmp.filePath("tree");
        // 300 levels of "/d" add only 600 characters, so the path is still short enough for mkpath
        // to make in one call; the depth is what stops the removal.
        for (int i = 0; i < 300; ++i)
            deep += "/d";
        QVERIFY(QDir().mkpath(deep));
        QString error;
        QVERIFY(!FileTree::removeTree(tmp.filePath("tree"), &error));
        QVERIFY2(error.startsWith(tmp.filePath("tree")), qPrintable(error));
        // The expected text comes from strerror itself, so the comparison holds in whatever
        // language the system gives its messages.
        QVERIFY2(error.endsWith(QString::fromLocal8Bit(strerror(ELOOP))), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TstFileTree)
#include "tst_FileTree.moc"
