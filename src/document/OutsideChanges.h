// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class FileLock;

// The window and fragkit-cli may work on one program folder at once. This
// tells the window when the tree file or the open document was replaced by
// someone else (its own writes are noted and pass unseen), and tells
// fragkit-cli, through a lock on the document file held while the window has
// changes of it that are not saved, to leave that document alone.
class OutsideChanges : public QObject
{
    Q_OBJECT

public:
    explicit OutsideChanges(QObject *parent = nullptr);
    ~OutsideChanges() override;

    // The files to follow; an empty document path follows none.
    void followTree(const QString &path);
    void followDocument(const QString &path);
    // The file as it is now is the window's own: just read or written.
    void noteTree();
    void noteDocument();
    // Whether the window holds changes of the document that are not saved.
    void setUnsaved(bool unsaved);
    bool holdsDocument() const;

Q_SIGNALS:
    void treeReplaced();
    void documentReplaced();

private:
    struct Stamp
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modified = 0; // nanoseconds
        bool operator==(const Stamp &) const = default;
    };
    static Stamp stampOf(const QString &path);
    void watch(const QString &path);
    void look();

    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QString m_tree;
    QString m_document;
    Stamp m_treeStamp;
    Stamp m_documentStamp;
    std::unique_ptr<FileLock> m_lock;
};
