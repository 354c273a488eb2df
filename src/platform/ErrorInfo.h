// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileDevice>
#include <QString>

// A failure as the platform reports it: which component failed, the description
// and the error number. Shown in the general error box or quoted in a message.
struct ErrorInfo
{
    QString component;
    QString description;
    int number = 0;

    static ErrorInfo fromFile(const QFileDevice &file, const QString &component)
    {
        return {component, file.errorString(), int(file.error())};
    }

    // A write that failed. The system may take part of a write and refuse the
    // rest (a full disk) without the file recording an error: that is a failure too.
    static ErrorInfo fromFailedWrite(const QFileDevice &file, const QString &component)
    {
        if (file.error() != QFileDevice::NoError)
            return fromFile(file, component);
        return {component, QStringLiteral("Not all of the data could be written; the disk may be full"),
                int(QFileDevice::WriteError)};
    }

    // The three pieces, each on its own line.
    QString lines() const { return component + u'\n' + description + u'\n' + QString::number(number); }

    // The text of the general error box: "Error " and the three pieces.
    QString generalErrorText() const { return QStringLiteral("Error ") + u'\n' + lines(); }
};
