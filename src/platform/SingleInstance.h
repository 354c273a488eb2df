// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// Tells whether another instance of the program runs on the same program folder.
// The lock file names its process, so one left by a crashed instance is taken over.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &programFolder);

    enum class Result
    {
        Acquired,
        HeldByOther,
        // The lock file cannot be made (a read-only folder): nothing tells, so go on.
        Unavailable,
    };
    Result acquire();
    void release();

private:
    std::unique_ptr<QLockFile> m_lock;
};
