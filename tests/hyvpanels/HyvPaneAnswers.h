#pragma once

// What the HYV status pane tests share: the message of a board line and a
// dialog runner that answers the component control dialog.
#include "foundation/Prompts.h"
#include "hyvpanels/HyvOptInput.h"
#include "hyvpanels/HyvStatusPane.h"
#include "servicetools/ServiceShots.h"

#include <QDialog>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

// The message of a board line "<short date> <long time> - <message>".
inline QString messageOf(const QString &line)
{
    static const QRegularExpression stamp(QStringLiteral("^(\\S+) (.+?) - (.*)$"));
    const QRegularExpressionMatch match = stamp.match(line);
    return match.hasMatch() ? match.captured(3) : QStringLiteral("<unstamped: %1>").arg(line);
}

// What a control button's dialog was asked for.
struct Asked
{
    QString title;
    int word = -1;
    int number = -1;
    QString caption;
    int count = 0;
};

// A dialog runner for the prompts that answers the control dialog: records
// what it shows, picks the choice (a radio button's name) or sets the number
// and accepts; without a choice, or with "cancel", it cancels. Other dialogs
// run as they would.
inline Prompts::DialogRunner answer(Asked &asked, const QString &choice = QString(),
                                    int number = -1, bool shot = false)
{
    return [&asked, choice, number, shot](QDialog *shown) {
        auto *control = qobject_cast<HyvOptInput *>(shown);
        if (!control)
            return shown->exec();
        HyvOptInput &dialog = *control;
        ++asked.count;
        asked.title = dialog.windowTitle();
        asked.word = dialog.requestWord();
        for (int value : {dialog.filament(), dialog.inletChannel(), dialog.extCMPressureLimit()})
            if (value != -1)
                asked.number = value;
        const auto *caption = dialog.findChild<QLabel *>(QStringLiteral("componentName"));
        asked.caption = caption->text();
        if (shot) {
            dialog.show();
            if (QTest::qWaitForWindowExposed(&dialog))
                keepShot(&dialog, QStringLiteral("hyv-component-control"));
        }
        if (choice == QLatin1String("cancel") || choice.isEmpty())
            return int(QDialog::Rejected);
        if (auto *radio = dialog.findChild<QRadioButton *>(choice))
            radio->setChecked(true);
        for (const char *name : {"filament", "inletChannel", "extCMPressure"}) {
            auto *box = dialog.findChild<QSpinBox *>(QLatin1String(name));
            if (number >= 0 && box->isVisibleTo(&dialog))
                box->setValue(number);
        }
        return int(QDialog::Accepted);
    };
}

