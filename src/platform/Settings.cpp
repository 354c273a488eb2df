// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Settings.h"

namespace {

// Maps the settings to keys of one section in the store and back. Loading takes each default from
// a freshly built Settings, so defaults are declared in one place. Booleans have two spellings,
// "1"/"0" and "True"/"False", and a key must be read in the spelling it is saved in.
const QString &section()
{
    return SettingsStore::kMainSection;
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString truth(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

bool isTrue(const QString &text)
{
    return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

} // namespace

Settings Settings::load(const SettingsStore &store)
{
    const Settings d;
    Settings s;
    // The capacity cuts the text after that many characters, and it applies to the default as
    // well.
    auto read = [&](const char *key, const QString &def, int capacity) {
        return store.read(section(), QString::fromLatin1(key), def, capacity);
    };
    s.Quake3Path = read("Quake3Path", d.Quake3Path, 100);
    // With a capacity of 1, "10" reads as "1" and is on, while "True" reads as "T" and is off.
    s.Message = read("Message", flag(d.Message), 1) == QLatin1String("1");
    s.Grid = read("Grid", flag(d.Grid), 1) == QLatin1String("1");
    s.Save = read("Save", flag(d.Save), 1) == QLatin1String("1");
    // Five characters are enough for "False", the longer of the two words.
    s.Option1 = isTrue(read("Option1", truth(d.Option1), 5));
    s.Option2 = isTrue(read("Option2", truth(d.Option2), 5));
    if (s.Option2)
        s.Option1 = false;
    s.Access = read("Access", d.Access, 100);
    // Stays text and is not checked to be a number; "1200" is cut to "120".
    s.Timeout = read("Timeout", d.Timeout, 3);
    s.Proxy = read("Proxy", d.Proxy, 100);
    s.Port = read("Port", d.Port, 100);
    s.Sep1 = read("Sep1", d.Sep1, 100);
    s.Sep2 = read("Sep2", d.Sep2, 100);
    s.CvarString = read("CvarString", d.CvarString, 1);
    return s;
}

bool Settings::save(SettingsStore &store, ErrorInfo *error) const
{
    const std::pair<const char *, QString> entries[] = {
        {"Quake3Path", Quake3Path},
        {"Message", flag(Message)},
        {"Grid", flag(Grid)},
        {"Save", flag(Save)},
        {"Option1", truth(Option1)},
        {"Option2", truth(Option2)},
        {"Access", Access},
        {"Timeout", Timeout},
        {"Proxy", Proxy},
        {"Port", Port},
        {"Sep1", Sep1},
        {"Sep2", Sep2},
        {"CvarString", CvarString},
    };
    // Each write replaces the whole file, so a failure midway leaves the earlier keys saved and
    // the later ones at their old values.
    for (const auto &[key, value] : entries) {
        if (!store.write(section(), QString::fromLatin1(key), value, error))
            return false;
    }
    return true;
}
