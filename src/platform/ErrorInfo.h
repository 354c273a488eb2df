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

    // The three pieces, each on its own line.
    QString lines() const { return component + u'\n' + description + u'\n' + QString::number(number); }

    // The text of the general error box: "Error " and the three pieces.
    QString generalErrorText() const { return QStringLiteral("Error ") + u'\n' + lines(); }
};
