// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class ConfigDocument;

// A setup as game servers beyond one machine: an image that runs it (a
// Containerfile and what it copies) and an Agones fleet of such images on
// Kubernetes (a Fleet, and the setup in a ConfigMap the pods mount).
//
// The image: Debian 12 with Debian's ioquake3 engine and the fragkit-cli
// package. The game data is never in it: it is mounted at kGameData. The
// engine reads the data there and keeps its own files, Fragkit's config among
// them, in kGameFolder, the game folder serve is given.
namespace FleetExport {

inline const QString kSetupFolder = QStringLiteral("/etc/fragkit/setup");
inline const QString kSetupFile = QStringLiteral("setup.frk");
inline const QString kGameData = QStringLiteral("/srv/quake3");
inline const QString kGameFolder = QStringLiteral("/var/lib/fragkit/game");
inline const QString kProgramFolder = QStringLiteral("/var/lib/fragkit/home");
inline const QString kEngine = QStringLiteral("/usr/lib/ioquake3/ioq3ded");
// The name of the engine's wrapper in the game folder, and of the package file
// the Containerfile installs, both in the build folder.
inline const QString kWrapper = QStringLiteral("ioq3ded");
inline const QString kPackageFile = QStringLiteral("fragkit-cli.deb");
// The account the server runs as in the image: no root.
inline constexpr int kUserId = 10000;
// The volume claim that holds the game data, unless the operator names another.
inline const QString kGameDataClaim = QStringLiteral("fragkit-game-data");

struct Setup
{
    QString name;                // the setup's name, as the tree shows it
    QByteArray document;         // its file, byte for byte
    QByteArray documentForImage; // the same without the values of its passwords
    QStringList secrets;         // the cvars with a password in them
    QString address = QStringLiteral("127.0.0.1"); // where the server is asked from inside
    quint16 port = 27960;
    QString listensOn;           // net_ip when it is set to one address
};

// The setup of a document whose file holds bytes.
Setup setupOf(const ConfigDocument &document, const QString &name, const QByteArray &bytes);

struct FleetOptions
{
    QString image;
    int replicas = 2;
    int healthInterval = 2; // serve's --health-interval
};

// "fragkit-NAME": a Kubernetes name (lower-case letters, digits and '-') of
// at most 50 characters, so that "-setup" and Agones' own suffixes fit; empty
// when the name holds no letter or digit.
QString resourceName(const QString &setupName);
// The fleet's health period: at least twice the interval serve asks at, and
// never below Agones' default of 5 seconds.
int healthPeriodSeconds(int healthInterval);

// The Fleet and, after "---", the ConfigMap (a Secret when the setup holds a
// password) with the setup: one YAML file for kubectl apply -f.
QString fleetManifest(const Setup &setup, const QString &resource, const FleetOptions &options);
// The Containerfile of the image.
QString containerfile(const Setup &setup, const QString &version);
// The engine as the image starts it: data from kGameData, files in kGameFolder.
QByteArray engineWrapper();
// The arguments of "fragkit-cli serve" in the image.
QStringList serveArguments();

} // namespace FleetExport
