#pragma once

#include <QString>

// The texts of the editing commands, the cvar editor and the extra cfg files.
namespace EditingTexts {

inline const QString kNothingToDelete = QStringLiteral("There is noting to delete");
inline const QString kCouldNotPaste = QStringLiteral("Could not paste the selection");
inline const QString kGiveCfgName = QStringLiteral("Give a config file name");
inline const QString kNoFileToDelete = QStringLiteral("No file found for delete");
inline const QString kOnlyOnCommandLine = QStringLiteral("This works only on the CommandLine tab");
inline const QString kMakeColumnsAlike = QStringLiteral("Make all ColumnHeaders like this ColumnHeaders");

inline QString deleteCfgQuestion(const QString &name)
{
    return QStringLiteral("Are u sure to delete the file ") + name;
}

} // namespace EditingTexts
