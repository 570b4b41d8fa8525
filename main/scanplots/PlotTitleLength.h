#pragma once

#include <QString>

// Names shown in a plot (titles, axis titles, legend entries) may come from
// files or from users at any length. A plot shows each of them as long as
// the longest name typed for a curve (an analog input's measurement name),
// cut short with "…", and whole in its tool tip.
namespace PlotTitleLength {

inline constexpr qsizetype maxCharacters = 32;

// The text as a plot shows it. A title with markup counts the characters it
// shows; cut short it shows them as plain text.
QString shown(const QString &text);
// The tool tip of a text that a plot shows cut short; empty when the plot
// shows it whole.
QString toolTip(const QString &text);

// The plots of the program take this rule for their titles.
void install();

} // namespace PlotTitleLength
