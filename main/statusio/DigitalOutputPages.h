#pragma once

#include <QString>

class QFrame;
class QRadioButton;
class QWidget;

// The framed row "Output Option" with "Manual Control" and "Conditional
// Output" that the GPIO and relay pages share.
QFrame *makeOutputOptionFrame(QWidget *parent, QRadioButton *&manualButton,
                              QRadioButton *&conditionalButton);
