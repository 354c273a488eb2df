// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/FleetExport.h"

#include "document/ConfigDocument.h"
#include "document/ConfigFile.h"
#include "document/DocumentEdits.h"
#include "remote/ServerAddress.h"

#include <QBuffer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace FleetExport {

namespace {

// A YAML scalar that any text may be: JSON's double-quoted string is one.
QString quoted(const QString &text)
{
    // QJsonDocument holds an array or an object, not a bare string, so the text goes into an array
    // of one and the two brackets are cut off again: a"b becomes ["a\"b"] and then "a\"b".
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    return json.mid(1, json.size() - 2);
}

// Each item is quoted, so a number stays a string in YAML as the arguments of a container must be.
// An empty list gives [].
QString flowList(const QStringList &items)
{
    QStringList quotedItems;
    for (const QString &item : items)
        quotedItems.append(quoted(item));
    return u"["_s + quotedItems.join(u", "_s) + u"]"_s;
}

// A name for a comment line: nothing in it ends the comment.
QString commentText(const QString &text)
{
    // A line feed or another control character becomes one space, so the text keeps its length and
    // stays on the comment's line.
    QString out;
    for (const QChar c : text)
        out += c.isPrint() ? c : u' ';
    return out;
}

} // namespace

// Gathers what the manifest and the Containerfile need from one setup. The document must be the
// one read from these bytes: port, address and password names come from the document, while both
// file contents come from the bytes. The original bytes go into the manifest, and a second copy,
// read and written again without passwords, is meant for the image.
Setup setupOf(const ConfigDocument &document, const QString &name, const QByteArray &bytes)
{
    Setup setup;
    setup.name = name;
    setup.document = bytes;
    const ServerAddress where = serverAddressOf(document);
    setup.port = where.port;
    setup.address = where.address.toString();
    // The image's copy: the same file read again, less its passwords.
    ConfigDocument forImage;
    // QBuffer works on an array it may change, so it gets a copy of its own instead of the
    // caller's const bytes.
    QByteArray source = bytes;
    QBuffer input(&source);
    input.open(QIODevice::ReadOnly);
    QString error;
    ReadConfigDocument(forImage, input, name, error);
    for (SectionId id : {SectionId::CommandLine, SectionId::Server, SectionId::Network, SectionId::Game,
                         SectionId::Bots_Settings, SectionId::Q3Mod, SectionId::Info}) {
        for (const ConfigItem &item : document.section(id)->rows()) {
            // Rows are variants; those that hold no cvar have nothing to look at here.
            const auto *row = std::get_if<CvarRow>(&item);
            if (!row)
                continue;
            // The match is on the end of the name in any case, so both g_password and rconPassword
            // count. A disabled row counts too, as the document still holds its value. An empty
            // value is no secret, and a cvar set twice is named once.
            if (row->cvar().endsWith(u"password"_s, Qt::CaseInsensitive) && !row->value().isEmpty() &&
                !setup.secrets.contains(row->cvar(), Qt::CaseInsensitive))
                setup.secrets.append(row->cvar());
            if (!row->disabled() && row->cvar().compare(u"net_ip"_s, Qt::CaseInsensitive) == 0) {
                const QHostAddress address(row->value().trimmed());
                if (!row->value().trimmed().isEmpty() && address != QHostAddress::AnyIPv4 &&
                    address != QHostAddress::AnyIPv6)
                    setup.listensOn = row->value().trimmed();
            }
        }
    }
    for (const QString &secret : std::as_const(setup.secrets))
        DocumentEdits::unsetCvar(forImage, secret);
    // The writer fills the setup's own array through the buffer. These bytes are written anew from
    // the parsed rows, so unlike setup.document they need not match the source byte for byte.
    QBuffer buffer(&setup.documentForImage);
    buffer.open(QIODevice::WriteOnly);
    WriteConfigDocument(forImage, buffer);
    return setup;
}

// Every run of other characters becomes a single '-', and none is put at the start: "My Server
// #1!" turns into "my-server-1-", loses its last dash and comes back as "fragkit-my-server-1".
// Letters outside a to z count as other characters.
QString resourceName(const QString &setupName)
{
    QString name;
    for (const QChar c : setupName.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            name += c;
        else if (!name.isEmpty() && !name.endsWith(u'-'))
            name += u'-';
    }
    // 42 characters and the 8 of "fragkit-" make the limit of 50.
    name.truncate(42);
    // The cut can fall right behind a dash, and a Kubernetes name must end in a letter or digit,
    // so this has to come after it.
    while (name.endsWith(u'-'))
        name.chop(1);
    return name.isEmpty() ? QString() : u"fragkit-"_s + name;
}

int healthPeriodSeconds(int healthInterval)
{
    // An interval of 2 gives 5, as twice 2 is below the minimum; an interval of 10 gives 20.
    return qMax(5, 2 * healthInterval);
}

QStringList serveArguments()
{
    // The fleet's args and the image's CMD both start from this list, so a pod and a plain
    // container run serve the same way. The paths must agree with where containerfile puts the
    // setup and the wrapper.
    return {QString(kSetupFolder) + u'/' + kSetupFile, u"--game"_s, QString(kGameFolder), u"--program"_s,
            QString(kWrapper)};
}

QString fleetManifest(const Setup &setup, const QString &resource, const FleetOptions &options)
{
    // This one flag picks the note on top, the kind of the second object, its data field and the
    // volume's source. They have to agree, or the pods look for a setup object that does not
    // exist.
    const bool secret = !setup.secrets.isEmpty();
    const QString setupResource = resource + u"-setup"_s;
    QStringList arguments = serveArguments();
    // The interval is passed on only when it differs from FleetOptions' default: 5 adds
    // "--health-interval" and "5" as two arguments.
    if (options.healthInterval != 2)
        arguments += {u"--health-interval"_s, QString::number(options.healthInterval)};
    // Indented for an object's own metadata. The pod template sits four spaces deeper, so there
    // each line's "    app" is widened to "        app". Both lines must keep that start, or the
    // template's YAML breaks.
    const QString labels = u"    app.kubernetes.io/name: fragkit\n"
                           "    app.kubernetes.io/instance: "_s +
                           resource + u'\n';
    // The indentation inside these strings is the YAML's structure. Free text such as the setup's
    // name and the image is quoted, while the resource name goes in bare and so must already be a
    // valid Kubernetes name. The setup's volume is mounted over kSetupFolder and hides the image's
    // copy without passwords, so the same serve arguments read the whole file here. A Secret's
    // data and a ConfigMap's binaryData both take base64, which lets one encoding serve both. At
    // an interval of 10 the period is 20, and three failures make 60 seconds.
    QString text =
        u"# A fleet of game servers of the Fragkit setup "_s + commentText(quoted(setup.name)) +
        u", written by\n"
        "# \"fragkit-cli service export --agones\". Each pod runs \"fragkit-cli serve\", which\n"
        "# tells Agones' sidecar that the game is ready once it answers, pings its health\n"
        "# after every answer, labels it with the map and the number of players, and\n"
        "# says when it has ended.\n"
        "#\n"
        "# The game data is not in the image: the volume \"game-data\" holds the game's\n"
        "# folders (baseq3 with pak0.pk3 to pak8.pk3, and any MOD's), here the volume claim\n"
        "# \""_s +
        kGameDataClaim +
        u"\". Change it to the volume that holds yours.\n"_s +
        (secret ? u"# The setup holds passwords ("_s + setup.secrets.join(u", "_s) +
                      u"): it goes into a Secret, not a ConfigMap.\n"_s
                : QString()) +
        u"apiVersion: agones.dev/v1\n"
        "kind: Fleet\n"
        "metadata:\n"
        "  name: "_s +
        resource +
        u"\n"
        "  labels:\n"_s +
        labels +
        u"  annotations:\n"
        "    fragkit.org/setup: "_s +
        quoted(setup.name) +
        u"\n"
        "spec:\n"
        "  replicas: "_s +
        QString::number(options.replicas) +
        u"\n"
        "  template:\n"
        "    metadata:\n"
        "      labels:\n"_s +
        QString(labels).replace(u"    app"_s, u"        app"_s) +
        u"    spec:\n"
        "      ports:\n"
        "        - name: game\n"
        "          portPolicy: Dynamic\n"
        "          containerPort: "_s +
        QString::number(setup.port) +
        u"\n"
        "          protocol: UDP\n"
        "      # serve asks the game every "_s +
        QString::number(options.healthInterval) +
        u" seconds and pings after each answer: at least\n"
        "      # twice a period. A game that stops answering is unhealthy after three periods.\n"
        "      health:\n"
        "        disabled: false\n"
        "        initialDelaySeconds: 60\n"
        "        periodSeconds: "_s +
        QString::number(healthPeriodSeconds(options.healthInterval)) +
        u"\n"
        "        failureThreshold: 3\n"
        "      template:\n"
        "        spec:\n"
        "          containers:\n"
        "            - name: fragkit\n"
        "              image: "_s +
        quoted(options.image) +
        u"\n"
        "              args: "_s +
        flowList(arguments) +
        u"\n"
        "              # ioq3ded keeps about 200 MB of memory for a map; a game of 16 players\n"
        "              # needs less than a core.\n"
        "              resources:\n"
        "                requests:\n"
        "                  cpu: 250m\n"
        "                  memory: 256Mi\n"
        "                limits:\n"
        "                  cpu: \"1\"\n"
        "                  memory: 512Mi\n"
        "              securityContext:\n"
        "                runAsNonRoot: true\n"
        "                runAsUser: "_s +
        QString::number(kUserId) +
        u"\n"
        "                allowPrivilegeEscalation: false\n"
        "              volumeMounts:\n"
        "                - name: setup\n"
        "                  mountPath: "_s +
        kSetupFolder +
        u"\n"
        "                  readOnly: true\n"
        "                - name: game-data\n"
        "                  mountPath: "_s +
        kGameData +
        u"\n"
        "                  readOnly: true\n"
        "          volumes:\n"
        "            - name: setup\n"_s +
        (secret ? u"              secret:\n"
                  "                secretName: "_s
                : u"              configMap:\n"
                  "                name: "_s) +
        setupResource +
        u"\n"
        "            - name: game-data\n"
        "              persistentVolumeClaim:\n"
        "                claimName: "_s +
        kGameDataClaim +
        u"\n"
        "                readOnly: true\n"
        "---\n"
        "# The setup, byte for byte, as serve reads it.\n"
        "apiVersion: v1\n"
        "kind: "_s +
        (secret ? u"Secret"_s : u"ConfigMap"_s) +
        u"\n"
        "metadata:\n"
        "  name: "_s +
        setupResource +
        u"\n"
        "  labels:\n"_s +
        labels + (secret ? u"type: Opaque\ndata:\n"_s : u"binaryData:\n"_s) + u"  "_s + kSetupFile + u": "_s +
        QString::fromLatin1(setup.document.toBase64()) + u'\n';
    return text;
}

QString containerfile(const Setup &setup, const QString &version)
{
    // The same port is published, exposed and asked by the health check, so a client reaches the
    // server at the number the setup names.
    const QString port = QString::number(setup.port);
    const QString gameFolder = QString(kGameFolder);
    // The build folder must hold the package, the wrapper and the setup file under their constant
    // names. The apt lists and the package are removed in the RUN that used them, though the layer
    // of the COPY keeps the package. The account is made before install gives folders to it. USER
    // is a number because Kubernetes cannot check runAsNonRoot against a name. ENTRYPOINT and CMD
    // are apart so that a pod's args replace only the latter. The docker format is asked for since
    // the OCI format has no HEALTHCHECK.
    return u"# The image of the Fragkit setup "_s + commentText(quoted(setup.name)) +
           u", written by \"fragkit-cli service export\n"
           "# --container\": Debian 12, Debian's ioquake3 engine and fragkit-cli "_s +
           version +
           u", which\n"
           "# runs the server (\"fragkit-cli serve\") and tells a service manager or Agones how\n"
           "# it is.\n"
           "#\n"
           "# The game data is not in the image, as its licence does not let it be passed\n"
           "# on: mount the folder that holds baseq3 (pak0.pk3 to pak8.pk3) at "_s +
           kGameData +
           u".\n"
           "# The setup here has no passwords in it; mount the whole setup file at\n"
           "# "_s +
           kSetupFolder + u'/' + kSetupFile +
           u" for rcon.\n"
           "#\n"
           "#   podman build --format docker -t fragkit-server .\n"
           "#   podman run -v /path/to/quake3:"_s +
           kGameData + u":ro -p "_s + port + u':' + port + u"/udp fragkit-server\n"_s +
           u"FROM docker.io/library/debian:12-slim\n"
           "COPY "_s +
           kPackageFile + u" /tmp/"_s + kPackageFile +
           u"\n"
           "RUN apt-get update \\\n"
           " && apt-get install -y --no-install-recommends ioquake3-server /tmp/"_s +
           kPackageFile +
           u" \\\n"
           " && rm -rf /var/lib/apt/lists/* /tmp/"_s +
           kPackageFile +
           u" \\\n"
           " && useradd --system --uid "_s +
           QString::number(kUserId) +
           u" --user-group --home-dir /var/lib/fragkit --create-home fragkit \\\n"
           " && install -d -o fragkit -g fragkit "_s +
           kProgramFolder + u' ' + gameFolder + u"/baseq3 \\\n"_s + u" && install -d "_s + kGameData +
           u" \\\n"
           " && ln -s /usr/lib/ioquake3/baseq3/qagame*.so "_s +
           gameFolder +
           u"/baseq3/\n"
           "COPY "_s +
           kWrapper + u' ' + gameFolder + u'/' + kWrapper + u"\nCOPY "_s + kSetupFile + u' ' + kSetupFolder +
           u'/' + kSetupFile + u"\nENV FRAGKIT_HOME="_s + kProgramFolder + u"\nUSER "_s +
           QString::number(kUserId) + u"\nWORKDIR "_s + gameFolder + u"\nEXPOSE "_s + port +
           u"/udp\n"
           "# The game answers over UDP, which a TCP probe cannot ask.\n"
           "HEALTHCHECK --interval=30s --timeout=10s --start-period=60s --retries=3 \\\n"
           "  CMD [\"fragkit-cli\", \"query\", \""_s +
           setup.address + u':' + port +
           u"\"]\n"
           "ENTRYPOINT [\"fragkit-cli\", \"serve\"]\n"
           "CMD "_s +
           flowList(serveArguments()) + u'\n';
}

QByteArray engineWrapper()
{
    // exec puts the engine in the shell's place, so it keeps the process id and gets the signals
    // meant for it. "$@" hands on each argument as it came, spaces included, after the two folders
    // are set.
    return "#!/bin/sh\n"
           "# The engine with the game data of the volume at " +
           kGameData.toUtf8() +
           " and this folder, where\n"
           "# Fragkit writes its config and the game its files, as its home.\n"
           "exec " +
           kEngine.toUtf8() + " +set fs_basepath " + kGameData.toUtf8() + " +set fs_homepath " +
           kGameFolder.toUtf8() + " \"$@\"\n";
}

} // namespace FleetExport
