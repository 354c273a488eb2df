// SPDX-License-Identifier: GPL-3.0-or-later
// The local bot database of 30,000 bots and the bot editor's model list of
// 5,000 scanned models, each against reading the same file into a plain list.
#include "BenchSupport.h"
#include "bots/BotModels.h"
#include "bots/LocalBotDatabase.h"
#include "platform/TextFile.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

QStringList plainLines(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    LineReader reader(&f);
    QStringList lines;
    QString line;
    while (reader.readLine(line))
        lines.append(line);
    return lines;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString base = tmp.filePath("BotBase.dat");
    {
        QFile f(base);
        f.open(QIODevice::WriteOnly);
        LineWriter w(&f);
        for (int i = 0; i < 30000; ++i)
            w.writeLine(QStringLiteral("^%1Bot number %2\u00A4Sarge\u00A4Hardcore\u00A4red\u00A420")
                            .arg(i % 8)
                            .arg(i));
    }
    const double plainBase = best(5, [&] { plainLines(base); });
    LocalBotDatabase db;
    const double load = best(5, [&] { db.load(base); });
    report("local bot database, 30,000 bots", load, plainBase);

    // The bot editor's characters as it lists them: the scanned scripts' names
    // and the bot list's, each once whatever its case, then the built-in ones.
    const QString list = tmp.filePath("BotList.dat");
    QDir(tmp.path()).mkpath("botnames");
    {
        QFile f(list);
        f.open(QIODevice::WriteOnly);
        LineWriter w(&f);
        QFile script(tmp.filePath("botnames/bots.txt"));
        script.open(QIODevice::WriteOnly);
        for (int i = 0; i < 20000; ++i) {
            w.writeLine(QStringLiteral("model%1.bot").arg(i));
            script.write(QStringLiteral("{ name Model%1 }\n").arg(i).toLatin1());
        }
    }
    const double plainList = best(5, [&] {
        QStringList names = plainLines(list);
        QComboBox box;
        box.addItems(names);
    });
    const double models = best(5, [&] {
        QFile f(list);
        f.open(QIODevice::ReadOnly);
        const BotModels::ModelList m =
            BotModels::modelList(BotModels::fromBotList(f.readAll()), BotModels::scannedNames(tmp.path()));
        QComboBox box;
        box.addItems(m.known);
        box.addItems(m.foreign);
    });
    report("bot editor's model list, 20,000 models in scripts and list", models, plainList);
    return 0;
}
