// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/KeychainCredentials.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace {

// Turns QtKeychain's asynchronous jobs into calls that return a result: read(), write() and
// remove() each set up a job under this one service name, and run() spins a local event loop until
// it has finished.
const QString kService = QStringLiteral("Fragkit");

void run(QKeychain::Job &job)
{
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

} // namespace

std::optional<QString> KeychainCredentials::read(const QString &key)
{
    QKeychain::ReadPasswordJob job(kService);
    // The job lives on the stack and is still asked for its result after finishing, so it must not
    // delete itself.
    job.setAutoDelete(false);
    job.setKey(key);
    run(job);
    if (job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

bool KeychainCredentials::write(const QString &key, const QString &secret)
{
    QKeychain::WritePasswordJob job(kService);
    job.setAutoDelete(false);
    job.setKey(key);
    job.setTextData(secret);
    run(job);
    return job.error() == QKeychain::NoError;
}

bool KeychainCredentials::remove(const QString &key)
{
    QKeychain::DeletePasswordJob job(kService);
    job.setAutoDelete(false);
    job.setKey(key);
    run(job);
    // A missing entry counts as removed.
    return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
}
