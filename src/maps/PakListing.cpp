// SPDX-License-Identifier: GPL-3.0-or-later
#include "maps/PakListing.h"

#include "platform/Cp1252.h"

#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace PakListing {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The test for empty is needed because all_of is true for an empty range. Signs are refused too,
// so "-5" is no number here.
bool allDigits(const QByteArray &word)
{
    return !word.isEmpty() &&
           std::all_of(word.cbegin(), word.cend(), [](char c) { return c >= '0' && c <= '9'; });
}

// The listing's names are the archive's bytes: UTF-8 where they are, else one byte a character.
QString nameOf(const QByteArray &bytes)
{
    // Stateless makes a sequence broken off at the end of the name an error at once, instead of
    // holding its bytes back for a next piece.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode returns a lazy object; turning it into a QString is what runs the decoder. With auto
    // here, hasError below would be asked before a byte was read.
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? Cp1252::decode(bytes) : text;
}

// Splits one listing line into its columns and returns nothing for a line of another shape, such
// as a heading or a total, which is how parse tells members from the rest.
std::optional<Member> memberOf(const QByteArray &line)
{
    // permissions, version, system, size, type, method, date.time, then one blank and the name
    QList<QByteArray> fields;
    qsizetype i = 0;
    const qsizetype n = line.size();
    // The columns are padded, so a run of blanks counts as one separator. A line that ends before
    // its seventh field is no member.
    while (fields.size() < 7) {
        while (i < n && isBlank(line[i]))
            ++i;
        const qsizetype start = i;
        while (i < n && !isBlank(line[i]))
            ++i;
        if (start == i)
            return std::nullopt;
        fields.append(line.mid(start, i - start));
    }
    // Just one blank separates the stamp from the name. Further blanks belong to the name, which
    // is why it is cut from the line and not split like the fields. An empty name is refused.
    if (i >= n || line[i] != ' ' || i + 1 >= n)
        return std::nullopt;
    const QByteArray &permissions = fields[0];
    const QByteArray &type = fields[4];
    const QByteArray &stamp = fields[6];
    // The stamp must be 15 characters with the dot at index 8: eight for the date, the dot, six
    // for the time.
    if (permissions.size() < 7 || !fields[1].contains('.') || !allDigits(fields[3]) || type.size() != 2 ||
        stamp.size() != 15 || stamp[8] != '.')
        return std::nullopt;
    bool ok = false;
    Member member;
    member.size = fields[3].toLongLong(&ok);
    // Digits alone can still overflow: a size above 9223372036854775807 drops the line.
    if (!ok)
        return std::nullopt;
    member.name = nameOf(line.mid(i + 1));
    member.link = permissions[0] == 'l';
    member.folder = permissions[0] == 'd' || member.name.endsWith(u'/');
    // The type's first letter, t or b, is a capital for an encrypted member.
    member.encrypted = type[0] == 'T' || type[0] == 'B';
    return member;
}

// Matches the whole of name, ignoring case. Each turn takes one element off the pattern and one
// character off the name; a star instead calls this function again for the rest.
bool matchAt(QStringView name, QStringView pattern)
{
    while (!pattern.isEmpty()) {
        const QChar p = pattern.front();
        if (p == u'*') {
            pattern = pattern.sliced(1);
            // A star at the end takes whatever is left, slashes included.
            if (pattern.isEmpty())
                return true;
            // k runs up to name.size() itself, so a star can stand for nothing or for the entire
            // rest. With "*.bsp" and "maps/q3dm1.bsp" the call succeeds at k = 10, where ".bsp" is
            // left.
            for (qsizetype k = 0; k <= name.size(); ++k) {
                if (matchAt(name.sliced(k), pattern))
                    return true;
            }
            return false;
        }
        if (name.isEmpty())
            return false;
        if (p == u'?') {
            name = name.sliced(1);
            pattern = pattern.sliced(1);
            continue;
        }
        if (p == u'[') {
            // The search starts at 2 so that a bracket right after the opening one belongs to the
            // set: "[]a]" holds "]" and "a". Without a closing bracket, "[" is compared as a plain
            // character below.
            const qsizetype close = pattern.indexOf(u']', 2);
            if (close > 0) {
                QStringView set = pattern.sliced(1, close - 1);
                const bool negate = set.startsWith(u'!') || set.startsWith(u'^');
                if (negate)
                    set = set.sliced(1);
                const QChar c = name.front().toLower();
                bool in = false;
                for (qsizetype k = 0; k < set.size(); ++k) {
                    // A dash makes a range only with a character on both sides; at either end of
                    // the set it stands for itself. In "[0-9a]" k = 0 takes the range and k = 3
                    // the "a".
                    if (k + 2 < set.size() && set[k + 1] == u'-') {
                        in = in || (c >= set[k].toLower() && c <= set[k + 2].toLower());
                        k += 2;
                    } else {
                        in = in || c == set[k].toLower();
                    }
                }
                // Equal means no match: not found in a plain set, or found in a negated one.
                if (in == negate)
                    return false;
                name = name.sliced(1);
                pattern = pattern.sliced(close + 1);
                continue;
            }
        }
        QChar literal = p;
        // A backslash makes the next character literal; as the last character of the pattern it
        // stands for itself.
        if (p == u'\\' && pattern.size() > 1) {
            pattern = pattern.sliced(1);
            literal = pattern.front();
        }
        if (name.front().toLower() != literal.toLower())
            return false;
        name = name.sliced(1);
        pattern = pattern.sliced(1);
    }
    return name.isEmpty();
}

} // namespace

// Keeps the listing's order and any repeated names. A last line without a newline is read too.
QList<Member> parse(const QByteArray &listing)
{
    QList<Member> members;
    qsizetype start = 0;
    while (start < listing.size()) {
        qsizetype end = listing.indexOf('\n', start);
        if (end < 0)
            end = listing.size();
        if (const auto member = memberOf(listing.mid(start, end - start)))
            members.append(*member);
        start = end + 1;
    }
    return members;
}

bool matches(const QString &name, const QString &pattern)
{
    return matchAt(name, pattern);
}

// Escapes what matchAt treats as special, so "a[1].bsp" becomes "a\[1\].bsp" and matches that
// name, still ignoring case. A new special character in matchAt must be added here as well.
QString literalPattern(const QString &name)
{
    QString out;
    // Room for the worst case, in which every character gets a backslash.
    out.reserve(name.size() * 2);
    for (QChar c : name) {
        if (c == u'*' || c == u'?' || c == u'[' || c == u']' || c == u'\\')
            out.append(u'\\');
        out.append(c);
    }
    return out;
}

// An empty result means the run counts as no failure: besides 0 that is 1, unzip's warning, and
// 11, no member matched.
QString failure(int exitCode)
{
    switch (exitCode) {
    case 0:
    case 1:
    case 11:
        return {};
    case 2:
    case 3:
        return QStringLiteral("the archive is damaged (unzip exit code %1)").arg(exitCode);
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
        return QStringLiteral("unzip ran out of memory or could not get a password (exit code %1)")
            .arg(exitCode);
    case 9:
        return QStringLiteral("not a zip archive (unzip exit code 9)");
    case 50:
        return QStringLiteral(
            "the disk is full, or a member is larger than its listing says (unzip exit code 50)");
    case 51:
        return QStringLiteral("the archive ends too early (unzip exit code 51)");
    case 80:
        return QStringLiteral("unzip was interrupted (exit code 80)");
    case 81:
        return QStringLiteral("a member is encrypted or packed in a way unzip cannot read (exit code 81)");
    case 82:
        return QStringLiteral("a member is encrypted (unzip exit code 82)");
    default:
        break;
    }
    // Reached by any code without a case above, so an unknown one is reported with its number and
    // not taken for success.
    return QStringLiteral("unzip failed with exit code %1").arg(exitCode);
}

} // namespace PakListing
