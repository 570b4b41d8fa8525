#pragma once

#include "GraphoraGlobal.h"

#include <QColor>
#include <QFont>
#include <QObject>

class QAbstractButton;

// Font and colour buttons of the settings forms hold their value themselves:
// a font button keeps the font in its property "fontString" and names it in
// its text, a colour button names the colour in its text and shows a swatch.
class GRAPHORA_EXPORT GuiHelper : public QObject
{
    Q_OBJECT

public:
    explicit GuiHelper(QObject *parent = nullptr);

    // The text is drawn in the chosen family at the button's own size.
    static void setButtonFont(QAbstractButton *button, const QFont &font);
    static void chooseButtonFont(QAbstractButton *button);
    // An invalid colour leaves the button as it was.
    static void setButtonColor(QAbstractButton *button, const QColor &color);
    static void chooseButtonColor(QAbstractButton *button);
};
