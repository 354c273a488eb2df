// SPDX-License-Identifier: GPL-3.0-or-later
// Loading, saving and generating a document of 100,000 rows, each against a
// baseline that moves the same bytes with plain file I/O in the same run.
#include "document/ConfigDocument.h"
#include "document/ConfigFile.h"
#include "launch/WriteServerConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

constexpr int kRows = 100000;
constexpr int kRepeats = 7;

void fill(ConfigDocument &doc)
{
    for (int i = 0; i < kRows; ++i) {
        const QString n = QString::number(i);
        switch (i % 10) {
        case 5:
            doc.section(SectionId::Manual_Bots)
                ->appendLoaded(BotRow{"^1Bot" + n, "Sarge", "Hardcore", "red", "20"});
            break;
        case 7:
            doc.section(SectionId::Maps)->appendLoaded(MapRow{"q3dm" + n, "15", "30", "0", "FFA"});
            break;
        default:
            doc.section(SectionId(i % 10))
                ->appendLoaded(CvarRow{"set", "sv_cvar" + n, "value " + n, "Description of row " + n,
                                       "A help text that explains what the cvar " + n + " does",
                                       i % 3 ? "" : "bold"});
        }
    }
}

// Best of several runs, in milliseconds.
double best(const std::function<void()> &work)
{
    double result = 1e99;
    for (int i = 0; i < kRepeats; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        result = std::min(result, t.nsecsElapsed() / 1e6);
    }
    return result;
}

QList<QByteArray> fileLines(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QList<QByteArray> lines;
    while (!f.atEnd())
        lines.append(f.readLine());
    return lines;
}

// The baseline writer: the same lines, already encoded, written one by one.
void writeLines(const QString &path, const QList<QByteArray> &lines)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (const QByteArray &l : lines)
        f.write(l);
    f.flush();
    f.close();
}

// The same, into a new file that replaces the old one, as documents are saved.
void writeLinesSafely(const QString &path, const QList<QByteArray> &lines)
{
    QSaveFile f(path);
    f.open(QIODevice::WriteOnly);
    for (const QByteArray &l : lines)
        f.write(l);
    f.commit();
}

void report(const char *what, double ours, double baseline)
{
    std::printf("%-10s %8.2f ms   baseline %8.2f ms   ratio %5.2f\n", what, ours, baseline, ours / baseline);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString docPath = QDir(tmp.path()).filePath("big.frk");
    const QString copyPath = QDir(tmp.path()).filePath("copy.frk");

    ConfigDocument doc;
    fill(doc);
    QString error;

    const double save = best([&] { SaveConfigDocument(doc, docPath, error); });
    const QList<QByteArray> docLines = fileLines(docPath);
    const double saveBase = best([&] { writeLines(copyPath, docLines); });
    const double saveSafeBase = best([&] { writeLinesSafely(copyPath, docLines); });

    const double load = best([&] {
        ConfigDocument d;
        LoadConfigDocument(d, docPath, error);
    });
    const double loadBase = best([&] { fileLines(docPath); });

    ServerConfigInput in;
    in.document = &doc;
    in.current_mod_dir = "baseq3";
    in.rotation_letter = "d";
    in.output_folder = tmp.path();
    const double generate = best([&] { WriteServerConfig(in); });
    const QList<QByteArray> cfgLines = fileLines(QDir(tmp.path()).filePath("Fragkit.cfg"));
    const double generateBase = best([&] { writeLines(QDir(tmp.path()).filePath("copy.cfg"), cfgLines); });

    std::printf("document of %d rows, %lld bytes\n", kRows, static_cast<long long>(QFile(docPath).size()));
    report("save", save, saveBase);
    report("save/safe", save, saveSafeBase);
    report("load", load, loadBase);
    report("generate", generate, generateBase);
    return 0;
}
