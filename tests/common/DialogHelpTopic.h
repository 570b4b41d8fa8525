#pragma once

#include "foundation/Assistant.h"
#include "foundation/HelpMapper.h"

#include <QDialog>
#include <QSignalSpy>
#include <QTest>

// The help topic that F1, pressed where the shown dialog's focus stands,
// asks the help viewer for; empty when the key asks for nothing. The viewer
// itself is not started: the dialog's help filter is cut off from it. Needs a
// HelpMapper, without which no dialog gets help.
inline QString helpTopicOfF1(QDialog *dialog)
{
    auto *filter = dialog->findChild<HelpEventFilter *>(QString(), Qt::FindDirectChildrenOnly);
    if (!filter)
        return QString();
    QObject::disconnect(filter, nullptr, HelpMapper::assistant(), nullptr);
    QSignalSpy asked(filter, &HelpEventFilter::helpIdKeyPressed);
    dialog->show();
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog, 10000))
        return QString();
    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_F1);
    return asked.size() == 1 ? asked.first().first().toString() : QString();
}
