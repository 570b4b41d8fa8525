/*
 * Constructs two dock placeholders whose fixed object names identify them and which Qt deletes on
 * closing, so pointers to them must be guarded.
 */
#include "ToolStandIns.h"

#include <QLabel>

MassLibDock::MassLibDock(QWidget *parent)
    : QDockWidget(tr("Gas Library"), parent)
{
    setObjectName(QStringLiteral("massLibDock"));
    setAttribute(Qt::WA_DeleteOnClose);
}

MassLibEditor::MassLibEditor(const QString &gasLibraryPath, QWidget *parent)
    : QDockWidget(tr("Gas Library Editor"), parent)
    , m_path(gasLibraryPath)
{
    setObjectName(QStringLiteral("massLibEditor"));
    setAttribute(Qt::WA_DeleteOnClose);
}
