#pragma once

#include <QColor>
#include <QDialog>
#include <QHash>
#include <QPushButton>
#include <QStringList>
#include <QTextBlock>
#include <QTextEdit>

// The connection test's output box as "colour: text", one entry per
// non-empty line, with the three colours named.
inline QStringList connectionTestOutput(QDialog &dialog)
{
    const QHash<QString, QString> names{{QColor(Qt::black).name(), "black"},
                                       {QColor(Qt::darkGreen).name(), "green"},
                                       {QColor(Qt::red).name(), "red"}};
    QStringList lines;
    auto *box = dialog.findChild<QTextEdit *>(QStringLiteral("outputBox"));
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString colour = fragment.charFormat().foreground().color().name();
            lines << names.value(colour, colour) + QStringLiteral(": ") + fragment.text();
        }
    }
    return lines;
}

inline QPushButton *connectionTestButton(QDialog &dialog)
{
    return dialog.findChild<QPushButton *>(QStringLiteral("testButton"));
}

// What every test prints before the login's outcome.
inline const QStringList kConnectionTestStart{"black: Starting test...",
                                              "black: Logging into the device..."};
