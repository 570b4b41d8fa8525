#pragma once

#include "GraphoraGlobal.h"

#include <QString>

#include <functional>

namespace Graphora {

// Titles that users and files bring may be of any length. A plot draws such
// a title as the program's rule shows it (cut short, say), keeps it whole for
// its settings dialog and its signals, and gives it whole in the title's tool
// tip. Without a rule (an empty function) a title is drawn as it is.

// The text a title shows of its whole text.
using ShownTitle = std::function<QString(const QString &text)>;
// The tool tip of a title shown cut short: the whole text as a tool tip
// shows it.
using TitleToolTip = std::function<QString(const QString &text)>;
GRAPHORA_EXPORT void setTitleLengthRule(ShownTitle shown, TitleToolTip toolTip);

GRAPHORA_EXPORT QString shownTitleText(const QString &text);
// Empty when the title shows its text whole.
GRAPHORA_EXPORT QString titleToolTip(const QString &text);

} // namespace Graphora
