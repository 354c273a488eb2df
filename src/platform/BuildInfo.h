#pragma once

#include <QString>

// The program's home page, written into every generated config.
QString homePageAddress();
QString programVersion();
