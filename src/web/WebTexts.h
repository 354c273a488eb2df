// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The texts of the downloads, the update window and the About box.
namespace WebTexts {

inline const QString kTransferFailed =
    QStringLiteral("An error has occured in the file transfer.  Please try again later.");
inline const QString kUpdatesFile = QStringLiteral("updates.dat");
// In the update window while the notes are fetched.
inline const QString kChecking = QStringLiteral("Checking\u2026");

inline QString idLine(const QString &localName)
{
    return QStringLiteral("ID=") + localName;
}

inline QString yourVersion(const QString &version)
{
    return QStringLiteral("You have Fragkit version ") + version;
}

} // namespace WebTexts
