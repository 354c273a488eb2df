// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TimeZone.h"

#include <cstdlib>
#include <ctime>

namespace TimeZone {

// Gives TZ a value when it has none, then has tzset() read it.
void settle()
{
    if (std::getenv("TZ") == nullptr)
        ::setenv("TZ", ":/etc/localtime", 0);
    ::tzset();
}

} // namespace TimeZone
