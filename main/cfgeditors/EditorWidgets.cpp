/*
 * Works without state of its own: what has to be remembered stays in the widgets passed in, so the
 * arrow of an options button doubles as the record of whether its part is open.
 */
#include "EditorWidgets.h"

#include "EditorHooks.h"

#include "foundation/Prompts.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QToolButton>

namespace EditorWidgets {

namespace {
QString tr(const char *text)
{
    // Free functions have no class to supply tr(), so the translation context is named here.
    return QCoreApplication::translate("EditorWidgets", text);
}
} // namespace

void setTips(QWidget *widget, const QString &tip)
{
    widget->setToolTip(tip);
    widget->setStatusTip(tip);
}

void setOptionsOpen(QToolButton *button, QWidget *container, bool open)
{
    container->setVisible(open);
    button->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
}

void toggleOptions(QToolButton *button, QWidget *container)
{
    // Asks the arrow and not the container, whose isVisible() is also false while a parent is
    // hidden.
    setOptionsOpen(button, container, button->arrowType() == Qt::RightArrow);
}

QString bgDescription(bool on)
{
    const QString shortText = tr("Using background subtraction yields a cleaner baseline.");
    if (!on)
        return shortText;
    return shortText + QLatin1Char(' ')
         + tr("Background subtraction uses the reference signal from the provided data and the "
              "live scan data to calculate the final value. Specify the calculation method "
              "below.");
}

void chooseBgDataFile(QWidget *parent, QLineEdit *edit)
{
    QString start = edit->text();
    if (start.isEmpty())
        start = EditorHooks::lastDataFileLocation();
    const QString path
        = Prompts::getOpenFileName(parent, tr("Select Data File"), start,
                                   tr("RGA Data Files (*.%1)").arg(QStringLiteral("rgadata")));
    // An empty path leaves the edit as it was.
    if (!path.isEmpty())
        edit->setText(path);
}

} // namespace EditorWidgets
