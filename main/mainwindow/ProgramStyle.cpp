/*
 * Joins all rules into one literal. A horizontal splitter has an upright handle, so it shares its
 * image with the vertical dock separator.
 */
#include "ProgramStyle.h"

QString programStyleSheet()
{
    return QStringLiteral(
        "QMainWindow::separator:vertical {image: url(:/images/v-resize-handle.png); }"
        "QMainWindow::separator:horizontal {image: url(:/images/h-resize-handle.png); }"
        "QSplitter::handle:horizontal {image: url(:/images/v-resize-handle.png);margin: 4; }"
        "QSplitter::handle:vertical {image: url(:/images/h-resize-handle.png);margin: 4; }"
        "QHeaderView::section { padding-left: 5px; padding-right: 5px; }");
}
