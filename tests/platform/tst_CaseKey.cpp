// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CaseKey.h"

#include <QTest>

class TstCaseKey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Two names share a key exactly when Qt takes them as equal without regard
    // to case: each character against its other cases, and a character beyond
    // one unit of UTF-16 among others.
    void equalKeysExactlyForNamesEqualInAnyCase()
    {
        for (char32_t c = 0; c <= 0xFFFF; ++c) {
            if (QChar::isSurrogate(c))
                continue;
            const QString name = QStringLiteral("a") + QChar(char16_t(c)) + QStringLiteral("Z");
            for (const char32_t other : {QChar::toUpper(c), QChar::toLower(c), QChar::toTitleCase(c),
                                         QChar::toCaseFolded(c), char32_t(c + 1)}) {
                const QString otherName =
                    QStringLiteral("A") + QString::fromUcs4(&other, 1) + QStringLiteral("z");
                const bool equal = name.compare(otherName, Qt::CaseInsensitive) == 0;
                if ((caseKey(name) == caseKey(otherName)) != equal)
                    QFAIL(qPrintable(
                        QStringLiteral("U+%1 against U+%2").arg(uint(c), 4, 16).arg(uint(other), 4, 16)));
            }
        }
        const char32_t deseret[] = {0x10400, 0x10428}; // a capital and its small letter
        const QString upper = QStringLiteral("x") + QString::fromUcs4(&deseret[0], 1);
        const QString lower = QStringLiteral("X") + QString::fromUcs4(&deseret[1], 1);
        QCOMPARE(upper.compare(lower, Qt::CaseInsensitive), 0);
        QCOMPARE(caseKey(upper), caseKey(lower));
        QVERIFY(caseKey(u"sv_hostname") != caseKey(u"sv_hostnames"));
    }
};

QTEST_GUILESS_MAIN(TstCaseKey)
#include "tst_CaseKey.moc"
