#pragma once

#include <QString>

// The style sheet the program sets on its main window once built: splitter
// and separator handles and header padding.
QString programStyleSheet();
