#pragma once

class QWidget;

namespace Graphora::Internal {

// A layout counts a word-wrapped label as one line in its least height, so a
// dialog as short as its layouts allow cuts the lines below the first. Each
// word-wrapped label in the widget asks instead, whenever its width or text
// changes, for the height its lines take at its width. Library-internal.
void keepWrappedLabelsWhole(QWidget *widget);

} // namespace Graphora::Internal
