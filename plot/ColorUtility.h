#pragma once

#include "GraphoraGlobal.h"

#include <QColor>
#include <QObject>
#include <QString>

class QToolButton;

// Colour functions shared by the plots, their dialogs and the program: the
// complement (a hue-shifted colour), lighter and washed-out variants, a
// palette of twelve preset colours and a colour-swatch tool button.
class GRAPHORA_EXPORT ColorUtility : public QObject
{
    Q_OBJECT

public:
    explicit ColorUtility(QObject *parent = nullptr);

    // The hue moves by 37 and wraps at 255, not at 360; hues that come out
    // yellowish get a darker lightness so they stay readable.
    static QColor getComplementColor(const QColor &color);
    static QString getComplementColor(const QString &color);
    static QColor getLighterColor(const QColor &color);
    static QColor getWashedOutColor(const QColor &color);
    // Entry index mod 12 of the preset palette; invalid for a negative index.
    static QColor getPresetComplementColor(int index);
    // A parentless tool button showing a size x size swatch and the colour's name.
    static QToolButton *createColorButton(int size, const QColor &color);
};
