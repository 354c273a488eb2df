// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class ConfigDocument;

namespace TestSupport {

// A file under tests/fixtures.
QString fixture(const QString &relative);
QByteArray readBytes(const QString &path);
bool writeBytes(const QString &path, const QByteArray &bytes);

// Writes an executable file (a script, with its "#!" line), replacing any file there.
bool writeProgram(const QString &path, const QByteArray &script);
// Sends a signal to one process; nothing for a pid that is no process's (0 or
// less would reach a whole process group, this test's among them).
void signalProcess(qint64 pid, int signal);

// A UDP port of 127.0.0.1 that nothing uses at the moment.
quint16 freeUdpPort();

// Lines joined with CR LF, each ended by one, encoded in Windows-1252.
QByteArray crlf(const QStringList &lines);

// The game's own archives in a test's game folder: pak0.pk3 to pak8.pk3 in
// baseq3, each an empty archive, so that the check finds the game complete.
bool writeGameArchives(const QString &gameFolder);

// Compares a written file with its golden file byte for byte; on a difference
// the message names the first differing line of each.
bool sameBytes(const QByteArray &actual, const QByteArray &expected, QString *difference);

} // namespace TestSupport

// Fails the test with the first differing line when the two byte arrays differ.
#define FRAGKIT_COMPARE_BYTES(actual, expected)                                                              \
    do {                                                                                                     \
        QString difference_;                                                                                 \
        if (!TestSupport::sameBytes((actual), (expected), &difference_))                                     \
            QFAIL(qPrintable(difference_));                                                                  \
    } while (false)
