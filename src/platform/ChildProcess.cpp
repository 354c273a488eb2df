// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ChildProcess.h"

#include <QFile>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;
#endif
#include <QProcess>

namespace ChildProcess {

RunResult run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    RunResult result;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
#if defined(Q_OS_UNIX)
    // A session of its own, so that a timeout ends whatever it started too.
    process.setChildProcessModifier([] { ::setsid(); });
#endif
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs)) {
        result.output = process.errorString();
        return result;
    }
    result.started = true;
    if (!process.waitForFinished(timeoutMs)) {
#if defined(Q_OS_UNIX)
        ::kill(-pid_t(process.processId()), SIGKILL);
#endif
        process.kill();
        process.waitForFinished();
        result.output = QString::fromLocal8Bit(process.readAll()) +
                        QStringLiteral("(killed after %1 seconds)").arg(timeoutMs / 1000);
        return result;
    }
    result.output = QString::fromLocal8Bit(process.readAll());
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

#if defined(Q_OS_UNIX)

std::optional<qint64> start(const QString &program, const QStringList &arguments,
                            const QString &workingFolder, const QString &output, QString *error)
{
    // Everything the child needs is prepared before the spawn.
    const QByteArray path = QFile::encodeName(program);
    const QByteArray folder = QFile::encodeName(workingFolder);
    const QByteArray log = QFile::encodeName(output);
    std::vector<QByteArray> words;
    words.reserve(std::size_t(arguments.size()) + 1);
    words.push_back(path);
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // A program that outlives this one must not write into a pipe whose reader is gone.
    if (!log.isEmpty()) {
        // Appended to: another server may still be writing there.
        posix_spawn_file_actions_addopen(&actions, 1, log.constData(),
                                         O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    // A session of its own: the terminal's signals and its closing do not reach
    // it. Signals come to it as they would to a program started from a shell.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(failed));
        return std::nullopt;
    }
    return qint64(pid);
}

std::optional<ProcessEnd> ended(qint64 pid)
{
    int status = 0;
    pid_t answer = 0;
    do {
        answer = waitpid(pid_t(pid), &status, WNOHANG);
    } while (answer < 0 && errno == EINTR);
    if (answer != pid_t(pid))
        return std::nullopt;
    ProcessEnd end;
    if (WIFEXITED(status))
        end.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        end.signal = WTERMSIG(status);
    return end;
}

#else

std::optional<qint64> start(const QString &program, const QStringList &arguments,
                            const QString &workingFolder, const QString &output, QString *error)
{
    qint64 pid = 0;
    if (!QProcess::startDetached(program, arguments, workingFolder, &pid)) {
        if (error)
            *error = QStringLiteral("The program cannot be started");
        return std::nullopt;
    }
    return pid;
}

std::optional<ProcessEnd> ended(qint64)
{
    // Without a parent's view of the process its end stays unknown.
    return std::nullopt;
}

#endif

} // namespace ChildProcess
