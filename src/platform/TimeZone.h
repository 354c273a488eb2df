// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace TimeZone {

// Without TZ, the C library looks at /etc/localtime again at every conversion
// to local time, and the archive library makes one for each member of every
// archive it opens: thousands of file lookups for one pak0. Naming that file
// once (TZ=:/etc/localtime, the same zone) leaves the lookup to the first
// conversion. A TZ already set is kept. Called first thing in main(), before
// any thread runs.
void settle();

} // namespace TimeZone
