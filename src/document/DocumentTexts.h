// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The texts of the config documents and the MOD tree, as the user sees them.
namespace DocumentTexts {

// Gathers the fixed strings that the document and tree code share: header lines, the field
// separator, file and folder names, and the messages shown to the user. Being inline, each string
// is one object for the whole program, however many sources include it. Some messages are put
// together from the names above them, so those names have to stay defined first.
inline const QString kHeader6 = QStringLiteral("[Fragkit_6]");
inline const QString kHeader5 = QStringLiteral("[Fragkit_5]");
inline const QString kHeader4 = QStringLiteral("[Fragkit_4]");
// WriteModTree() puts this character between the fields of a line, while parseTree() splits at its
// own constant of the same code, 0xA4. The two must stay equal, or a saved tree cannot be read
// back.
inline const QString kFieldSeparator = QStringLiteral("\u00A4");
inline const QString kMenuFile = QStringLiteral("Menu.dat");
inline const QString kDataFolder = QStringLiteral("Data");
inline const QString kTemplateName = QStringLiteral("Default.frk");
inline const QString kConfigsFolder = QStringLiteral("configs");

inline const QString kCantSave = QStringLiteral("Error Can't save the configfile");
inline const QString kCantLoad = QStringLiteral("Error Can't load the configfile");
inline const QString kInvalidFile = QStringLiteral("This is a invalid Fragkit config file");
inline const QString kVersion4Notice =
    QStringLiteral("You have to put the commandline items to the commandline tab");
inline const QString kCantMakeName = QStringLiteral("Can't make new config files, delete the file ") +
                                     kMenuFile +
                                     QStringLiteral(" and delete all files in your data directory");
inline const QString kTemplateMissing = QStringLiteral("Error ") + u'\n' + QStringLiteral("The file ") +
                                        kTemplateName +
                                        QStringLiteral(" is not found in your Fragkit configs directory") +
                                        u'\n' + QStringLiteral("Reinstall fragkit");
inline const QString kTemplateInvalid =
    QStringLiteral("The file ") + kTemplateName + QStringLiteral(" is not a valid Fragkit config file");
inline const QString kGiveModName = QStringLiteral("Give a Q3Mod name");
inline const QString kSelectMod = QStringLiteral("Select a Q3Mod");
inline const QString kCannotRemove = QStringLiteral("This item wil not remove");
inline const QString kChooseModFirst = QStringLiteral("Choose a MOD in the tree first");

inline QString removeQuestion(const QString &text)
{
    // The text is joined in with plus signs, so a percent sign in it has no effect: "Duel" gives
    // "Are you sure to remove this item [Duel] from Fragkit".
    return QStringLiteral("Are you sure to remove this item [") + text + QStringLiteral("] from Fragkit");
}

inline const QString kNewDocumentText = QStringLiteral(">>> New <<<");

// ReadModTree() reports this one for a line with fewer than two separators, and kMenuDamaged for a
// parent that is not valid.
inline const QString kMenuTooFewFields =
    QStringLiteral("There are troubles with the file menu.dat, Delete the file Menu.dat and restart Fragkit");
inline const QString kMenuDamaged =
    QStringLiteral("There are troubles with the file Menu.dat, Delete the file Menu.dat and restart Fragkit");

// A text typed or pasted that no file of the program could hold.
inline const QString kUnstorableText = QStringLiteral(
    "A text cannot hold the character \u00A4, a line break or a character outside Windows-1252");

} // namespace DocumentTexts
