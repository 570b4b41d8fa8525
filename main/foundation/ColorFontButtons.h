#pragma once

#include <QColor>
#include <QFont>

class QAbstractButton;
class QWidget;

// A colour or a font shown on a push button, as the preference pages use them;
// the choose functions ask through the prompts' colour and font dialogs.

void setButtonColor(QAbstractButton *button, const QColor &color);
QColor buttonColor(const QAbstractButton *button);
void chooseButtonColor(QAbstractButton *button);

void setButtonFont(QAbstractButton *button, const QFont &font, bool withSize);
QFont buttonFont(const QWidget *widget);
void chooseButtonFont(QAbstractButton *button, bool withSize);

QWidget *findTopLevelWidget(const char *className);
