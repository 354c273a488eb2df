// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The program's home page, written into every generated config.
QString homePageAddress();
QString programVersion();
// The licence in one line, for --version and the About box.
QString licenseLine();
// The version in the program's own form: major "." minor revision, "6.00".
QString program_version();
// The program's web site and the site of the internet bot databases, without a trailing "/".
QString HomeBaseUrl();
QString BotDatabaseBaseUrl();
