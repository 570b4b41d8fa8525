#pragma once

#include <QMap>
#include <QString>

// The HYV analyzer's error codes 1 to 126 with their short texts; some codes
// have an empty text. Code 0 (no error pending) has no entry.
const QMap<int, QString> &hyvErrorTexts();
