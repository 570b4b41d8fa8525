#pragma once

#include <QColor>
#include <QFont>

#include <functional>

class QAbstractButton;
class QWidget;

// A colour or a font shown on a push button, as the preference pages use them.

void setButtonColor(QAbstractButton *button, const QColor &color);
QColor buttonColor(const QAbstractButton *button);
void chooseButtonColor(QAbstractButton *button);

void setButtonFont(QAbstractButton *button, const QFont &font, bool withSize);
QFont buttonFont(const QWidget *widget);
void chooseButtonFont(QAbstractButton *button, bool withSize);

QWidget *findTopLevelWidget(const char *className);

// The dialogs behind the choose functions; tests put their own in place.
// A colour chooser returns an invalid colour when cancelled; a font chooser
// sets ok.
using ColorChooser = std::function<QColor(const QColor &initial, QWidget *parent)>;
using FontChooser = std::function<QFont(bool &ok, const QFont &initial, QWidget *parent)>;
void setColorChooser(ColorChooser chooser);
void setFontChooser(FontChooser chooser);
