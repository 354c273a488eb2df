// SPDX-License-Identifier: GPL-3.0-or-later
// service export: a setup as an Agones fleet and as a container image. The
// manifests are read back by a YAML parser (PyYAML), field by field; the
// image is built where podman or buildah is installed.
#include "cli/FragkitCli.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

namespace {

// Calls the command line program as a function inside the test process, in a temporary home, and
// checks the files and messages that service export produces. A setup is first made with the new
// and set commands, then exported, and the result is read back: manifests through Python into
// JSON, the Containerfile instruction by instruction. Exit code, output and errors of each call
// travel together in one value. One test goes on to build the image and is skipped when no builder
// or package is there.
struct Run
{
    int code;
    QString out;
    QString err;
};

// Every document of a YAML file, as JSON, through PyYAML's safe loader; an
// empty array when it does not parse (the reason goes to the test's log).
QJsonArray parseYaml(const QString &file)
{
    QProcess python;
    // Opened as bytes, so the parser works out the encoding itself. The list holds all documents
    // of the file, and a value that JSON cannot express ends Python with an error, which counts as
    // not parsed.
    python.start("python3", {"-c", "import json, sys, yaml\n"
                                   "print(json.dumps(list(yaml.safe_load_all(open(sys.argv[1], 'rb')))))",
                             file});
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

} // namespace

class TstServiceExport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString path(const QString &name) const { return QDir(m_tmp.path()).filePath(name); }

    // Prepends the home of the test to the arguments and collects both streams into the result.
    Run run(QStringList args) const
    {
        Run r;
        QTextStream out(&r.out);
        QTextStream err(&r.err);
        CliContext context;
        // An empty environment: variables set on the machine that runs the tests cannot change the
        // result.
        context.environment = QProcessEnvironment();
        args = QStringList{"--home", path("home")} + args;
        r.code = runFragkitCli(args, out, err, context);
        // QTextStream buffers what it writes; without the flush the strings could be returned
        // incomplete.
        out.flush();
        err.flush();
        return r;
    }

    // A setup made and edited on the command line; its document's path.
    QString makeSetup(const QString &name, const QList<QStringList> &sets)
    {
        const Run made = run({"new", name});
        if (made.code != 0)
            return {};
        const QString document = made.out.trimmed();
        for (const QStringList &set : sets)
            if (run(QStringList{"set", document} + set).code != 0)
                return {};
        return document;
    }

private Q_SLOTS:
    void init()
    {
        // A new home for each test and each data row, so setups of the same name do not meet.
        QDir(m_tmp.path()).removeRecursively();
        QDir().mkpath(m_tmp.path());
    }

    void theFleet_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<QStringList>>("sets");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("resource");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("replicas");
        QTest::addColumn<int>("period");
        QTest::addColumn<bool>("secret");

        // Nothing set and no options, so this row pins the defaults: port 27960, two replicas, a
        // health period of five seconds, and no Secret.
        QTest::newRow("the template") << "Duel" << QList<QStringList>{} << QStringList{} << "fragkit-duel" << 27960
                                      << 2 << 5 << false;
        // Capitals become small letters, and the run of two blanks and a # becomes a single
        // hyphen: "CTF Night  #2" gives ctf-night-2. The annotation must still hold the name as
        // typed.
        QTest::newRow("a port, blanks and capitals in the name")
            << "CTF Night  #2" << QList<QStringList>{{"net_port", "27970"}}
            << QStringList{"--replicas", "7", "--image", "registry.example/q3:1"} << "fragkit-ctf-night-2" << 27970
            << 7 << 5 << false;
        // Sixty extra cvars make the setup long, which the comparison byte for byte below then
        // covers. The password is what turns the ConfigMap into a Secret.
        QList<QStringList> many;
        for (int i = 0; i < 60; ++i)
            many.append(QStringList{QStringLiteral("fk_extra%1").arg(i), QStringLiteral("value %1").arg(i)});
        many.append(QStringList{"rconPassword", "s3cret"});
        many.append(QStringList{"net_port", "28000"});
        // The period follows the interval: asking every 4 seconds gives a period of 8, so two
        // answers fit into each.
        QTest::newRow("many cvars and a password, a slower health")
            << "Big one" << many << QStringList{"--health-interval", "4"} << "fragkit-big-one" << 28000 << 2 << 8
            << true;
    }
    void theFleet()
    {
        QFETCH(QString, name);
        QFETCH(QList<QStringList>, sets);
        QFETCH(QStringList, options);
        QFETCH(QString, resource);
        QFETCH(int, port);
        QFETCH(int, replicas);
        QFETCH(int, period);
        QFETCH(bool, secret);
        const QString document = makeSetup(name, sets);
        QVERIFY(!document.isEmpty());
        // The setup by its name, as the tree shows it.
        const Run r = run(QStringList{"service", "export", name, "--agones", "--out", path("out")} + options);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString file = path("out/" + resource + ".yaml");
        QVERIFY2(r.out.contains("kubectl apply -f " + file), qPrintable(r.out));
        const QJsonArray documents = parseYaml(file);
        // The fleet comes first and the object holding the setup second; the checks below rely on
        // that order. A file that does not parse gives an empty array and fails here.
        QCOMPARE(documents.size(), 2);

        const QJsonObject fleet = documents[0].toObject();
        QCOMPARE(fleet["apiVersion"].toString(), "agones.dev/v1");
        QCOMPARE(fleet["kind"].toString(), "Fleet");
        QCOMPARE(fleet["metadata"]["name"].toString(), resource);
        QCOMPARE(fleet["metadata"]["annotations"]["fragkit.org/setup"].toString(), name);
        QCOMPARE(fleet["spec"]["replicas"].toInt(), replicas);
        const QJsonObject server = fleet["spec"]["template"]["spec"].toObject();
        const QJsonObject gamePort = server["ports"][0].toObject();
        QCOMPARE(gamePort["containerPort"].toInt(), port);
        QCOMPARE(gamePort["portPolicy"].toString(), "Dynamic");
        QCOMPARE(gamePort["protocol"].toString(), "UDP");
        QCOMPARE(server["health"]["periodSeconds"].toInt(), period);
        QCOMPARE(server["health"]["failureThreshold"].toInt(), 3);
        // The default of true makes a missing field fail: health checks must be switched on in so
        // many words.
        QCOMPARE(server["health"]["disabled"].toBool(true), false);
        const QJsonObject pod = server["template"]["spec"].toObject();
        const QJsonObject container = pod["containers"][0].toObject();
        QCOMPARE(container["image"].toString(),
                 options.contains("--image") ? QString("registry.example/q3:1") : resource + ":" FRAGKIT_VERSION);
        QStringList args;
        for (const QJsonValue &arg : container["args"].toArray())
            args.append(arg.toString());
        QCOMPARE(args.first(), "/etc/fragkit/setup/setup.frk");
        // The option is written only when it was asked for; the rows with a period of 5 rely on
        // serve's own default.
        QCOMPARE(args.contains("--health-interval"), period != 5);
        // serve asks at least twice a health period.
        const int asked = args.contains("--health-interval") ? args[args.indexOf("--health-interval") + 1].toInt() : 2;
        QVERIFY(2 * asked <= period);
        // Quantities have to be read as strings; a bare number for the processors would come back
        // from the parser as a number.
        QVERIFY(container["resources"]["requests"]["memory"].isString());
        QVERIFY(container["resources"]["limits"]["cpu"].isString());
        QCOMPARE(container["securityContext"]["runAsNonRoot"].toBool(), true);

        // The setup, byte for byte, from the volume the pod mounts: a Secret when it holds a password.
        const QJsonObject held = documents[1].toObject();
        QCOMPARE(held["kind"].toString(), secret ? "Secret" : "ConfigMap");
        QCOMPARE(held["metadata"]["name"].toString(), resource + "-setup");
        const QJsonObject volume = pod["volumes"][0].toObject();
        QCOMPARE(secret ? volume["secret"]["secretName"].toString() : volume["configMap"]["name"].toString(),
                 resource + "-setup");
        // Kubernetes keeps base64 under data in a Secret but under binaryData in a ConfigMap,
        // where data would be plain text. The key is also the file name in the mounted folder,
        // which gives the path in the first argument.
        const QString data = held[secret ? "data" : "binaryData"]["setup.frk"].toString();
        QCOMPARE(QByteArray::fromBase64(data.toLatin1()), readBytes(document));
        QCOMPARE(pod["containers"][0]["volumeMounts"][0]["mountPath"].toString(), "/etc/fragkit/setup");
        QCOMPARE(pod["volumes"][1]["persistentVolumeClaim"]["readOnly"].toBool(), true);

        // Without --out, the same file on standard output.
        const Run printed = run(QStringList{"service", "export", document, "--agones", "--name", name} + options);
        QCOMPARE(printed.code, 0);
        QCOMPARE(printed.out.toUtf8(), readBytes(file));
    }

    void theContainer()
    {
        const QString document =
            makeSetup("Night Owl", {{"net_port", "27961"}, {"rconPassword", "hunter2"}, {"g_password", "club"}});
        QVERIFY(!document.isEmpty());
        // The package is only copied at export, so its content does not matter here; installing it
        // happens when the image is built.
        writeBytes(path("fragkit-cli_6.0.0_amd64.deb"), "not really a package");
        const Run r = run({"service", "export", document, "--container", "--out", path("image"), "--package",
                           path("fragkit-cli_6.0.0_amd64.deb")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains("leaves out g_password, rconPassword"), qPrintable(r.err));
        // Copied under a fixed name without version or architecture, so the Containerfile can
        // refer to it whatever the package is called.
        QCOMPARE(readBytes(path("image/fragkit-cli.deb")), "not really a package");

        // The instructions, in order, with what each must hold.
        const QList<QByteArray> lines = readBytes(path("image/Containerfile")).split('\n');
        QList<QByteArray> instructions; // continuation lines joined
        for (const QByteArray &line : lines) {
            if (line.startsWith('#') || line.trimmed().isEmpty())
                continue;
            // A line ending in a backslash goes on in the next one: the backslash is dropped and
            // the next line joined on, so a RUN over many lines counts as one instruction.
            if (!instructions.isEmpty() && instructions.last().endsWith('\\'))
                instructions.last() = instructions.last().chopped(1) + line;
            else
                instructions.append(line);
        }
        QStringList keywords;
        for (const QByteArray &instruction : instructions)
            keywords.append(QString::fromLatin1(instruction.left(instruction.indexOf(' '))));
        // The order is part of the check, since the lines below pick instructions by their
        // position: 2 is the RUN, 9 the HEALTHCHECK, 11 the CMD.
        QCOMPARE(keywords, (QStringList{"FROM", "COPY", "RUN", "COPY", "COPY", "ENV", "USER", "WORKDIR", "EXPOSE",
                                        "HEALTHCHECK", "ENTRYPOINT", "CMD"}));
        QCOMPARE(instructions[0], "FROM docker.io/library/debian:12-slim");
        QVERIFY(instructions[2].contains("apt-get install -y --no-install-recommends ioquake3-server "
                                         "/tmp/fragkit-cli.deb"));
        // A number and not a name, because Kubernetes can only verify runAsNonRoot, which the
        // fleet asks for, against a numeric user.
        QCOMPARE(instructions[6], "USER 10000");
        QCOMPARE(instructions[8], "EXPOSE 27961/udp");
        QVERIFY2(instructions[9].endsWith("CMD [\"fragkit-cli\", \"query\", \"127.0.0.1:27961\"]"),
                 instructions[9].constData());
        QCOMPARE(instructions[10], "ENTRYPOINT [\"fragkit-cli\", \"serve\"]");
        // These are defaults: arguments given to the container, as the fleet does, replace CMD
        // while ENTRYPOINT stays. Hence both begin with the path of the setup.
        QCOMPARE(instructions[11],
                 "CMD [\"/etc/fragkit/setup/setup.frk\", \"--game\", \"/var/lib/fragkit/game\", \"--program\", "
                 "\"ioq3ded\"]");
        // Nothing of the game's data goes in: only the package, the wrapper and the setup are copied.
        for (const QByteArray &instruction : instructions)
            QVERIFY2(!instruction.contains(".pk3") && !instruction.startsWith("ADD"), instruction.constData());

        // The engine reads the mounted data and keeps its files in the game folder serve writes to.
        QVERIFY(QFileInfo(path("image/ioq3ded")).isExecutable());
        // The exec leaves no shell between serve and the engine, so signals reach the engine. The
        // quoted "$@" passes on serve's own arguments unsplit, after the two folders.
        QVERIFY(readBytes(path("image/ioq3ded"))
                    .contains("exec /usr/lib/ioquake3/ioq3ded +set fs_basepath /srv/quake3 +set fs_homepath "
                              "/var/lib/fragkit/game \"$@\""));
        // The image's setup has no password in it, and is the setup otherwise.
        const QByteArray imageSetup = readBytes(path("image/setup.frk"));
        // Looks for the values and not the names, so a password would be found wherever in the
        // file it stood.
        QVERIFY(!imageSetup.contains("hunter2") && !imageSetup.contains("club"));
        QVERIFY(imageSetup.contains("27961"));
        // Taking the passwords out must leave a setup the program can still read.
        QCOMPARE(run({"show", path("image/setup.frk")}).code, 0);
    }

    void theImageBuilds()
    {
        QString builder = QStandardPaths::findExecutable("podman");
        if (builder.isEmpty())
            builder = QStandardPaths::findExecutable("buildah");
        if (builder.isEmpty())
            QSKIP("neither podman nor buildah is installed: the image is not built");
        // Takes the first package by name; an empty list gives an empty string, and the test is
        // skipped.
        const QString package = QDir(FRAGKIT_BINARY_DIR "/package").entryList({"fragkit-cli_*.deb"}).value(0);
        if (package.isEmpty())
            QSKIP("no fragkit-cli package in build/package (scripts/package builds it)");
        const QString document = makeSetup("Image test", {});
        const Run r = run({"service", "export", document, "--container", "--out", path("image"), "--package",
                           FRAGKIT_BINARY_DIR "/package/" + package});
        QCOMPARE(r.code, 0);
        QProcess build;
        build.setProcessChannelMode(QProcess::MergedChannels);
        // The two builders name the command differently: build for podman, bud for buildah. The
        // docker format is needed because the OCI image format has no place for HEALTHCHECK, and
        // it would be dropped.
        build.start(builder, QStringList{builder.endsWith("podman") ? "build" : "bud", "--format", "docker", "-t",
                                         "fragkit-export-test", path("image")});
        QVERIFY(build.waitForFinished(600000));
        // The end of the log is where a failed build tells its reason, so only the last 3000
        // characters are shown.
        QVERIFY2(build.exitCode() == 0, build.readAll().right(3000).constData());
    }

    void wrongUse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said");
        // Code 2 stands for arguments that make no sense in themselves, code 1 for a sound command
        // whose setup is not found, as in the last row.
        QTest::newRow("neither kind") << QStringList{"service", "export", "Duel"} << 2
                                      << "export writes --agones, --container or both";
        QTest::newRow("a container without a folder") << QStringList{"service", "export", "Duel", "--container"} << 2
                                                      << "give --out DIR";
        QTest::newRow("no name for Kubernetes")
            << QStringList{"service", "export", "Duel", "--agones", "--name", "!!!"} << 2
            << "cannot be made a Kubernetes name";
        QTest::newRow("replicas") << QStringList{"service", "export", "Duel", "--agones", "--replicas", "-1"} << 2
                                  << "--replicas takes a number";
        QTest::newRow("no such setup") << QStringList{"service", "export", "Nobody", "--agones"} << 1 << "Nobody";
    }
    void wrongUse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, said);
        // The setup exists, so each row fails for the one thing wrong in its arguments; only the
        // last row names a setup that is not there.
        QVERIFY(!makeSetup("Duel", {}).isEmpty());
        const Run r = run(arguments);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
        // Errors go to the error stream alone. Without --out the manifest goes to standard output,
        // so a message there could end up in a manifest.
        QVERIFY(r.out.isEmpty());
        QVERIFY(!QFileInfo::exists(path("out")));
    }
};

QTEST_GUILESS_MAIN(TstServiceExport)
#include "tst_ServiceExport.moc"
