#pragma once

#include <QColor>

// The plot library's preset complement colours, which the HYV trend curves
// take in turn; the index is taken modulo 12. Kept here until the plot
// library offers them.
QColor presetComplementColor(int index);
