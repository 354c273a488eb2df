// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QNetworkAccessManager>
#include <QPointer>

struct Settings;
class Prompter;
class QNetworkReply;
class QWidget;

// GetFile: the program's one HTTP client. DownloadFile stores a response in a
// local file and accepts it only when its first line names it ("ID=" and the
// local name). The window keeps painting while it waits.
class Downloader : public QObject
{
    Q_OBJECT

public:
    // A body larger than this is refused as a failed transfer.
    static constexpr qint64 kMaxBody = 16 * 1024 * 1024;
    static constexpr int kMaxRedirects = 5;

    Downloader(Prompter &prompter, QObject *parent = nullptr);

    // base + path into workingFolder/localName, with the connection settings in
    // force. False shows the transfer message where the check cannot even be made.
    bool DownloadFile(const QString &base, const QString &path, const QString &localName,
                      const Settings &settings, const QString &workingFolder, QWidget *window);

    bool isBusy() const { return !m_reply.isNull(); }
    // Stops a transfer that is still running.
    void cancel();

    // The first line of the file, ended by CR LF or CR, is the ID line of the name.
    static bool hasIdLine(const QString &path, const QString &localName);

private:
    bool fail(QWidget *window);
    // One request, waited for; the reply is already given to deleteLater.
    QNetworkReply *fetch(const QUrl &url, int timeoutMs, bool &tooLarge);

    Prompter &m_prompter;
    QNetworkAccessManager m_manager;
    QPointer<QNetworkReply> m_reply;
};

// The update notes as the update window shows them, as plain text: each line as
// it comes (lines end at CR LF or CR), and where the ID line stands, the user's
// version and an empty line.
QString updateNotesText(const QByteArray &bytes);
