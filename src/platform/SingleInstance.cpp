// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstance.h"

#include <QDir>

SingleInstance::SingleInstance(const QString &programFolder)
    : m_lock(std::make_unique<QLockFile>(QDir(programFolder).filePath(QStringLiteral("Fragkit.lock"))))
{
    // A lock is stale only when its process is gone, however old it is.
    m_lock->setStaleLockTime(0);
}

SingleInstance::Result SingleInstance::acquire()
{
    if (m_lock->isLocked() || m_lock->tryLock(0))
        return Result::Acquired;
    return m_lock->error() == QLockFile::LockFailedError ? Result::HeldByOther : Result::Unavailable;
}

void SingleInstance::release()
{
    m_lock->unlock();
}
