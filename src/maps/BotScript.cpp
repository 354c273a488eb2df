// SPDX-License-Identifier: GPL-3.0-or-later
#include "maps/BotScript.h"

#include "platform/Cp1252.h"

namespace BotScript {

QStringList names(const QByteArray &bytes)
{
    const QString text = Cp1252::decode(bytes);
    QStringList tokens;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c.unicode() <= u' ') {
            ++i;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'/') {
            while (i < n && text[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'"') {
            const qsizetype end = text.indexOf(u'"', i + 1);
            tokens.append(text.mid(i + 1, (end < 0 ? n : end) - i - 1));
            i = end < 0 ? n : end + 1;
        } else {
            const qsizetype start = i;
            while (i < n && text[i].unicode() > u' ')
                ++i;
            tokens.append(text.mid(start, i - start));
        }
    }
    QStringList names;
    for (qsizetype t = 0; t + 1 < tokens.size(); ++t) {
        if (tokens[t].compare(QStringLiteral("name"), Qt::CaseInsensitive) == 0 && !tokens[t + 1].isEmpty() &&
            tokens[t + 1] != u"{" && tokens[t + 1] != u"}")
            names.append(tokens[++t]);
    }
    return names;
}

} // namespace BotScript
