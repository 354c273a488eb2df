// SPDX-License-Identifier: GPL-3.0-or-later
#include "editing/ItemClipboard.h"

#include "platform/Cp1252.h"

#include <QList>

namespace ItemClipboard {

namespace {

// Turns a cvar row into marked, separated text and back. toText and parse must agree on marker,
// separator and field order. Fields read back pass through storable, which replaces unfit
// characters one for one instead of refusing the text.
QString storable(QStringView field)
{
    QString out = field.toString();
    for (QChar &c : out) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
        else if (!Cp1252::canEncode(c))
            c = u'?';
    }
    return out;
}

} // namespace

QString toText(const CvarRow &row)
{
    const QChar sep(0xA4);
    QString text = kMarker;
    for (auto f : {CvarRow::SetType, CvarRow::Cvar, CvarRow::Value, CvarRow::Description, CvarRow::Help})
        text.append(sep).append(row.field(f));
    return text;
}

Parsed parse(const QString &text)
{
    Parsed result;
    if (text.isEmpty())
        return result;
    const QList<QStringView> fields = QStringView(text).split(QChar(0xA4));
    if (fields[0] != kMarker) {
        result.outcome = Parsed::Outcome::Foreign;
        return result;
    }
    // Six parts are the marker and five fields. Parts beyond the sixth are ignored, and a text
    // with fewer keeps the default outcome, Failed.
    if (fields.size() < 6)
        return result;
    result.row = CvarRow(storable(fields[1]), storable(fields[2]), storable(fields[3]), storable(fields[4]),
                         storable(fields[5]), QString());
    result.outcome = Parsed::Outcome::Row;
    return result;
}

} // namespace ItemClipboard
