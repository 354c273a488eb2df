// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into a program under test: the first rename(2) whose source is
// not inside a scan's private folder (".scan-") is done, and then the program
// is killed on the spot, as a power cut would at that moment.
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

extern "C" int rename(const char *from, const char *to)
{
    using Rename = int (*)(const char *, const char *);
    static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    const int result = real(from, to);
    if (!std::strstr(from, "/.scan-"))
        ::kill(::getpid(), SIGKILL);
    return result;
}
