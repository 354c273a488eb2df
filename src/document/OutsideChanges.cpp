// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/OutsideChanges.h"

#include "platform/FileLock.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Writers land their files in bursts (a temporary file, then a rename): one look after them.
constexpr int kSettleMs = 150;

} // namespace

OutsideChanges::OutsideChanges(QObject *parent)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &OutsideChanges::look);
    // A file renamed over the one watched ends its watch; the folder tells of the rename.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
}

OutsideChanges::~OutsideChanges() = default;

OutsideChanges::Stamp OutsideChanges::stampOf(const QString &path)
{
    Stamp stamp;
    struct stat status
    {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return stamp;
    stamp.device = quint64(status.st_dev);
    stamp.inode = quint64(status.st_ino);
    stamp.size = qint64(status.st_size);
    stamp.modified = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return stamp;
}

void OutsideChanges::watch(const QString &path)
{
    if (path.isEmpty())
        return;
    if (!m_watcher.files().contains(path) && QFileInfo::exists(path))
        m_watcher.addPath(path);
    const QString folder = QFileInfo(path).absolutePath();
    if (!m_watcher.directories().contains(folder))
        m_watcher.addPath(folder);
}

void OutsideChanges::followTree(const QString &path)
{
    m_tree = path;
    watch(path);
    noteTree();
}

void OutsideChanges::followDocument(const QString &path)
{
    if (path != m_document) {
        setUnsaved(false);
        if (!m_document.isEmpty() && m_watcher.files().contains(m_document))
            m_watcher.removePath(m_document);
        m_document = path;
    }
    noteDocument();
}

void OutsideChanges::noteTree()
{
    m_treeStamp = stampOf(m_tree);
    watch(m_tree);
}

void OutsideChanges::noteDocument()
{
    m_documentStamp = stampOf(m_document);
    watch(m_document);
}

void OutsideChanges::setUnsaved(bool unsaved)
{
    if (!unsaved || m_document.isEmpty()) {
        m_lock.reset();
        return;
    }
    if (m_lock)
        return;
    // Held by fragkit-cli in the middle of a change: its write is seen and asked about.
    auto lock = std::make_unique<FileLock>(m_document, FileLock::Mode::ExistingFile);
    if (lock->tryLock() == FileLock::Result::Acquired)
        m_lock = std::move(lock);
}

bool OutsideChanges::holdsDocument() const
{
    return m_lock != nullptr;
}

void OutsideChanges::look()
{
    if (!m_tree.isEmpty() && stampOf(m_tree) != m_treeStamp) {
        noteTree();
        Q_EMIT treeReplaced();
    }
    if (!m_document.isEmpty() && stampOf(m_document) != m_documentStamp) {
        noteDocument();
        // The lock held the file that is gone; the window takes the new one
        // when it keeps its changes.
        m_lock.reset();
        Q_EMIT documentReplaced();
    }
}
