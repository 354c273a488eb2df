// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSaveFile>

// Puts a safely written file in place. QSaveFile::commit() (Qt 6.4) renames
// the file even when the disk refused the last buffered bytes at the flush, so
// the flush is checked first; false leaves the old file as it was. The file's
// error is the system's reason then: nothing cancels the writing here (a
// cancel would put its own text in its place), and the new file is discarded
// when the QSaveFile goes.
inline bool commitComplete(QSaveFile &file)
{
    if (!file.flush())
        return false;
    return file.commit();
}
