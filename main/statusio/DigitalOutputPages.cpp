#include "DigitalOutputPages.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

QFrame *makeOutputOptionFrame(QWidget *parent, QRadioButton *&manualButton,
                              QRadioButton *&conditionalButton)
{
    auto *frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(frame);
    layout->setSpacing(20);
    layout->addWidget(new QLabel(QObject::tr("Output Option"), frame));
    manualButton = new QRadioButton(QObject::tr("Manual Control"), frame);
    manualButton->setObjectName(QStringLiteral("manualControlButton"));
    conditionalButton = new QRadioButton(QObject::tr("Conditional Output"), frame);
    conditionalButton->setObjectName(QStringLiteral("conditionalOutputButton"));
    layout->addWidget(manualButton);
    layout->addWidget(conditionalButton);
    layout->addStretch();
    return frame;
}
