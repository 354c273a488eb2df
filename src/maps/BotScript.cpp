// SPDX-License-Identifier: GPL-3.0-or-later
#include "maps/BotScript.h"

#include "platform/Cp1252.h"

namespace BotScript {

// Walks the decoded text once and cuts it into tokens, passing over white space and both kinds of
// comment. Quoted strings and bare words both go to the token lambda, whose flag afterKey carries
// the state from one token to the next. Names come back in file order, with duplicates kept.
QStringList names(const QByteArray &bytes)
{
    const QString text = Cp1252::decode(bytes);
    QStringList names;
    // A token right after a "name" key is a name (unless it is empty or a
    // brace), and is no key itself.
    bool afterKey = false;
    const auto token = [&](QStringView word) {
        if (afterKey && !word.isEmpty() && word != u"{" && word != u"}") {
            names.append(word.toString());
            afterKey = false;
        } else {
            // Reached by a brace or empty string after a key too, which drops that key: in name {
            // x the x is not taken.
            afterKey = word.compare(u"name", Qt::CaseInsensitive) == 0;
        }
    };
    const QStringView all(text);
    const qsizetype n = all.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = all[i];
        if (c.unicode() <= u' ') {
            ++i;
        } else if (c == u'/' && i + 1 < n && all[i + 1] == u'/') {
            while (i < n && all[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && all[i + 1] == u'*') {
            const qsizetype end = all.indexOf(u"*/", i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'"') {
            const qsizetype end = all.indexOf(u'"', i + 1);
            token(all.sliced(i + 1, (end < 0 ? n : end) - i - 1));
            i = end < 0 ? n : end + 1;
        } else {
            // Only white space ends a bare word, so name{ is one token and no key.
            const qsizetype start = i;
            while (i < n && all[i].unicode() > u' ')
                ++i;
            token(all.sliced(start, i - start));
        }
    }
    return names;
}

} // namespace BotScript
