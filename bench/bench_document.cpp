// SPDX-License-Identifier: GPL-3.0-or-later
// Loading, saving and generating a document of 100,000 rows, and bringing in a
// server config of 15,000 commands, each against a baseline that moves the same
// bytes with plain file I/O in the same run.
#include "document/ConfigDocument.h"
#include "document/ConfigFile.h"
#include "document/ServerCfgImport.h"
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

void fill(ConfigDocument &doc, int rows = kRows)
{
    for (int i = 0; i < rows; ++i) {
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

    // A config of as many cvars, bots and rotation steps as a document of 15,000
    // rows gives: every set is looked up among the cvars placed before it, every
    // step of the rotation among the sets.
    ConfigDocument small;
    fill(small, 15000);
    in.document = &small;
    QDir(tmp.path()).mkdir("small");
    in.output_folder = QDir(tmp.path()).filePath("small");
    WriteServerConfig(in);
    const QString smallCfg = QDir(in.output_folder).filePath("Fragkit.cfg");
    QFile cfgFile(smallCfg);
    cfgFile.open(QIODevice::ReadOnly);
    const QByteArray cfgBytes = cfgFile.readAll();
    const ConfigDocument noTemplate;
    qsizetype importedRows = 0;
    const double import = best([&] {
        ConfigDocument d;
        ServerCfgImport::read(cfgBytes, "Fragkit.cfg", noTemplate, d);
        importedRows = d.totalRows();
    });
    const double importBase = best([&] { fileLines(smallCfg); });

    std::printf("document of %d rows, %lld bytes\n", kRows, static_cast<long long>(QFile(docPath).size()));
    report("save", save, saveBase);
    report("save/safe", save, saveSafeBase);
    report("load", load, loadBase);
    report("generate", generate, generateBase);
    std::printf("server config of %lld bytes, %lld rows brought in\n",
                static_cast<long long>(cfgBytes.size()), static_cast<long long>(importedRows));
    report("import-cfg", import, importBase);
    return 0;
}
