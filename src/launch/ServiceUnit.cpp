// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/ServiceUnit.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace ServiceUnit {

namespace {

// Turns a setup's options into the text of a systemd unit and into systemctl argument lists, and
// reads both the unit and systemctl's answer back. Nothing here writes a file or runs a command;
// the caller does that with the returned values. The two problem functions are meant to pass
// before unitText is used, since it puts the document path and account name into the text without
// checking them. This key ties writing to reading: unitText stores the document's path after it,
// and setupOf finds it again to tell Fragkit's units from others.
const QString kSetupKey = u"X-Fragkit-Setup="_s;

// systemctl talks to the system manager unless "--user" is given, so every command for a user unit
// must pass through here.
QStringList scoped(bool system, QStringList arguments)
{
    if (!system)
        arguments.prepend(u"--user"_s);
    return arguments;
}

// The folders a private /tmp (PrivateTmp=yes) replaces.
const std::array<QString, 2> kTmpFolders = {u"/tmp"_s, u"/var/tmp"_s};

// A path inside (or equal to) a folder.
bool isInside(const QString &path, const QString &folder)
{
    // An unknown folder holds nothing, so empty input is never inside.
    if (folder.isEmpty() || path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(path);
    const QString base = QDir::cleanPath(folder);
    // The added slash keeps siblings apart: "/tmpfiles/q3" starts with "/tmp" but is not inside
    // it.
    return clean == base || clean.startsWith(base + u'/');
}

} // namespace

QString safeName(const QString &setupName)
{
    // "My Server (CTF)!" becomes "My-Server-CTF-", as a run of other characters gives a single
    // "-", and then "My-Server-CTF" once the ends are trimmed.
    QString out;
    for (const QChar c : setupName) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'_' || c == u'.' || c == u'-';
        if (plain)
            out += c;
        else if (!out.endsWith(u'-'))
            out += u'-';
    }
    while (out.startsWith(u'-') || out.startsWith(u'.'))
        out.remove(0, 1);
    while (out.endsWith(u'-') || out.endsWith(u'.'))
        out.chop(1);
    return out.left(64);
}

QString unitName(const QString &name)
{
    return u"fragkit-"_s + name + u".service"_s;
}

QString quoted(const QString &word)
{
    QString out = u"\""_s;
    for (const QChar c : word) {
        // The branches add only the prefix; the character itself follows below. A backslash or
        // quote gets a backslash, while "%" and "$" are doubled, so 5%$a comes out as "5%%$$a".
        if (c == u'\\' || c == u'"')
            out += u'\\';
        else if (c == u'%' || c == u'$')
            out += c; // "%%" and "$$" stand for "%" and "$"
        out += c;
    }
    return out + u'"';
}

QString quotedPath(const QString &path)
{
    QString out = u"\""_s;
    for (const QChar c : path) {
        // "$" is left single here: where variables are not expanded, a doubled one would name a
        // different path.
        if (c == u'\\' || c == u'"')
            out += u'\\';
        else if (c == u'%')
            out += c;
        out += c;
    }
    return out + u'"';
}

QString executableProblem(const QString &path)
{
    for (const QChar c : path) {
        if (c == u'"' || c == u'\'' || c == u'\\' || c.unicode() < 0x20)
            return u"systemd runs no program whose path holds quotes, backslashes or control characters: "_s +
                   path;
    }
    return {};
}

QString optionsProblem(const Options &o)
{
    if (QString problem = executableProblem(o.cli); !problem.isEmpty())
        return problem;
    const auto isControl = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; };
    for (const QString &path : {o.programFolder, o.document, o.gameFolder}) {
        if (std::none_of(path.cbegin(), path.cend(), isControl))
            continue;
        // Said with the characters escaped, so the message is one line too.
        QString shown;
        for (const QChar c : path)
            shown += isControl(c) ? u"\\x%1"_s.arg(c.unicode(), 2, 16, QChar(u'0')) : QString(c);
        return u"a service cannot name a path with control characters: "_s + shown;
    }
    // The names useradd accepts: a letter or "_" first, then letters, digits, "_", "-", "." and a final "$".
    static const QRegularExpression userName(u"^[A-Za-z_][A-Za-z0-9_.-]*\\$?$"_s);
    // runAs matters only to a system unit; a user unit is not checked for it. The message shows
    // just the first line of a name with line breaks.
    if (o.system && !userName.match(o.runAs).hasMatch())
        return u"not a user name: "_s +
               (o.runAs.contains(u'\n') ? o.runAs.left(o.runAs.indexOf(u'\n')) + u"..."_s : o.runAs);
    return {};
}

QString accessProblem(const Options &o)
{
    if (!o.system)
        return {};
    // getpwnam returns a pointer to static storage that a later lookup may overwrite, so entry
    // must be used up before any other account lookup.
    const passwd *entry = ::getpwnam(o.runAs.toLocal8Bit().constData());
    if (!entry)
        return u"there is no user "_s + o.runAs;
    // Root is not held back by permission bits, so checking them would refuse wrongly.
    if (entry->pw_uid == 0)
        return {};
    const uid_t uid = entry->pw_uid;
    std::vector<gid_t> groups(64);
    int count = int(groups.size());
    // With more than 64 groups the call fails and leaves the needed number in count, which sizes
    // the second try.
    if (::getgrouplist(entry->pw_name, entry->pw_gid, groups.data(), &count) < 0) {
        groups.resize(std::size_t(count));
        ::getgrouplist(entry->pw_name, entry->pw_gid, groups.data(), &count);
    }
    // Cut to the entries filled in: the unused ones are 0, which would count the account as a
    // member of root's group.
    groups.resize(std::size_t(std::max(count, 0)));
    // Whether the account has the rights (r, w, x as 4, 2, 1) on a path and may reach it.
    auto may = [&](const QString &path, mode_t wanted) {
        QString reached;
        const QStringList parts = QDir::cleanPath(path).split(u'/', Qt::SkipEmptyParts);
        // Walks down from "/". For "/srv/q3", "/" and "/srv" need only x (1) to be passed through,
        // and the last step needs the wanted rights.
        for (qsizetype i = 0; i <= parts.size(); ++i) {
            struct stat st
            {};
            reached = u'/' + parts.mid(0, i).join(u'/');
            // A path that does not exist, or that the installing user cannot look at, counts as
            // out of reach.
            if (::stat(QFile::encodeName(reached).constData(), &st) != 0)
                return false;
            const mode_t need = i == parts.size() ? wanted : mode_t(1);
            // As in the kernel, one class alone decides: owner, else group, else others. A group
            // member facing mode 0604 gets 0, though others may read.
            mode_t granted = st.st_mode & 07;
            if (st.st_uid == uid)
                granted = (st.st_mode >> 6) & 07;
            else if (std::find(groups.begin(), groups.end(), st.st_gid) != groups.end())
                granted = (st.st_mode >> 3) & 07;
            if ((granted & need) != need)
                return false;
        }
        return true;
    };
    QStringList cannot;
    // 7 because creating files in a folder takes w and x, and listing it takes r. A 0755 folder of
    // another owner grants 5, and 5 & 7 is not 7.
    if (!may(o.programFolder, 7))
        cannot.append(u"write in the program folder "_s + o.programFolder);
    if (!may(o.document, 4))
        cannot.append(u"read the document "_s + o.document);
    if (cannot.isEmpty())
        return {};
    return o.runAs + u" cannot "_s + cannot.join(u" or "_s) +
           u", so the service would fail at its first start. The setup should belong to the account that "
           u"runs "
           "it: sudo chown -R "_s +
           o.runAs + u": "_s + quoted(o.programFolder) +
           (isInside(o.document, o.programFolder) ? QString() : u' ' + quoted(o.document));
}

QString unitText(const Options &o)
{
    // The program's own path expands specifiers but not variables; its arguments expand both.
    QString execLine = quotedPath(o.cli);
    // Gives, for example, "/opt/fragkit-cli" "--home" "/srv/q3" "serve" "/srv/q3/setup", each word
    // in its own quotes so that blanks do not split it.
    for (const QString &word : {u"--home"_s, o.programFolder, u"serve"_s, o.document})
        execLine += u' ' + quoted(word);
    // ProtectSystem=strict makes nearly the whole file system read-only for the service, so a
    // folder the server writes in must be listed here.
    QStringList writable{quotedPath(o.programFolder)};
    if (!o.gameFolder.isEmpty())
        writable.append(quotedPath(o.gameFolder));
    const bool underTmp = std::any_of(kTmpFolders.begin(), kTmpFolders.end(), [&o](const QString &tmp) {
        return isInside(o.programFolder, tmp) || isInside(o.gameFolder, tmp);
    });
    // ProtectHome=read-only is added only when neither writable folder lies in the account's home.
    const bool outsideHome = !isInside(o.programFolder, o.homeDirectory) &&
                             (o.gameFolder.isEmpty() || !isInside(o.gameFolder, o.homeDirectory));
    // The document goes in raw, since setupOf takes the rest of that line as it stands; systemd
    // ignores keys that start with "X-". Type=notify means the start counts only once the program
    // reports ready, within 60 seconds, and WatchdogSec=30 expects regular signs of life after
    // that. As exit code 1 counts as success, Restart=on-failure does not act on it.
    QString text = u"# Written by fragkit-cli service install: the server of a Fragkit setup,\n"
                   "# known to be up only when it answers the game's getinfo.\n"
                   "[Unit]\n"
                   "Description=Fragkit server "_s +
                   o.name + u"\n"_s + kSetupKey + o.document +
                   u"\n"
                   "After=network-online.target\n"
                   "Wants=network-online.target\n"
                   "\n"
                   "[Service]\n"
                   "Type=notify\n"
                   "NotifyAccess=main\n"
                   "ExecStart="_s +
                   execLine +
                   u"\n"
                   "Restart=on-failure\n"
                   "RestartSec=5\n"
                   "# The game exits 1 after SIGTERM: a stop, not a failure.\n"
                   "SuccessExitStatus=1\n"
                   "WatchdogSec=30\n"
                   "TimeoutStartSec=60\n"
                   "KillMode=mixed\n"
                   "NoNewPrivileges=yes\n"_s +
                   (underTmp ? u"# No PrivateTmp: the program or game folder is under /tmp, which a private\n"
                               "# /tmp would hide from the server.\n"_s
                             : u"PrivateTmp=yes\n"_s) +
                   u"ProtectSystem=strict\n"
                   "ReadWritePaths="_s +
                   writable.join(u' ') + u'\n';
    if (outsideHome)
        text += u"ProtectHome=read-only\n"_s;
    if (o.system)
        text += u"User="_s + o.runAs + u'\n';
    // A user manager has no multi-user.target; default.target is what it starts at login.
    text += u"\n[Install]\nWantedBy="_s + (o.system ? u"multi-user.target"_s : u"default.target"_s) + u'\n';
    return text;
}

QString unitFolder(bool system, const QProcessEnvironment &environment)
{
    if (system)
        return u"/etc/systemd/system"_s;
    QString config = environment.value(u"XDG_CONFIG_HOME"_s);
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = environment.value(u"HOME"_s, QDir::homePath()) + u"/.config"_s;
    return config + u"/systemd/user"_s;
}

QString setupOf(const QString &text)
{
    for (const QString &line : text.split(u'\n')) {
        if (line.startsWith(kSetupKey))
            return line.mid(kSetupKey.size());
    }
    return {};
}

QList<QStringList> installCommands(const QString &name, bool system, bool start)
{
    // The reload comes first so that systemd knows the file just written when it is enabled.
    // Without start, the unit is enabled but not started now.
    QList<QStringList> commands{scoped(system, {u"daemon-reload"_s})};
    commands.append(start ? scoped(system, {u"enable"_s, u"--now"_s, unitName(name)})
                          : scoped(system, {u"enable"_s, unitName(name)}));
    return commands;
}

QList<QStringList> removeCommands(const QString &name, bool system)
{
    // Stops and disables in one step. The reload is not included, as it is of use only after the
    // file is deleted.
    return {scoped(system, {u"disable"_s, u"--now"_s, unitName(name)})};
}

QStringList showCommand(const QString &name, bool system)
{
    return scoped(system, {u"show"_s, unitName(name), u"--property=ActiveState,SubState,StatusText"_s});
}

State parseShow(const QString &output)
{
    QString active;
    QString sub;
    State state;
    for (const QString &line : output.split(u'\n')) {
        // The offsets 12, 9 and 11 are the lengths of the keys with their "="; the order of the
        // lines does not matter.
        if (line.startsWith(u"ActiveState="_s))
            active = line.mid(12).trimmed();
        else if (line.startsWith(u"SubState="_s))
            sub = line.mid(9).trimmed();
        else if (line.startsWith(u"StatusText="_s))
            state.status = line.mid(11).trimmed();
    }
    // "active" and "running" give "active (running)"; without a sub-state the brackets are left
    // out.
    state.active = sub.isEmpty() ? active : active + u" ("_s + sub + u')';
    return state;
}

} // namespace ServiceUnit
