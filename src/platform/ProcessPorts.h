// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSet>

#include <optional>

// Which UDP ports a program started here holds, read from the system's own
// tables (/proc on Linux): how a started server is told apart from another
// one that answers on the same port.
namespace ProcessPorts {

// The local UDP ports held by the processes of a session (a program started in
// a session of its own has its process id as the session id), a wrapper script
// and the program it runs alike. Nothing where the system cannot tell.
std::optional<QSet<quint16>> udpPortsOfSession(qint64 sessionId);

} // namespace ProcessPorts
