#pragma once

#include "UdsFixtures.h"
#include "common/TextFiles.h"

#include "scan/ScanDataManager.h"
#include "uds/UdsConfigDialog.h"
#include "uds/UdsDataManager.h"

#include "foundation/Prompts.h"

#include <QDateTime>
#include <QStringList>

// A manager with group 1000 whose signals are filled by hand: cycle i at
// 10 * i seconds, each signal's value id + i / 10; its tables follow the
// preferences given.
struct UdsGroupFixture
{
    explicit UdsGroupFixture(Preferences *preferences = nullptr)
        : scanData(nullptr, nullptr, preferences)
        , manager(&scanData)
    {
        group = new UdsGroupData(1000);
        manager.insertSigGroup(1000, group);
        start = QDateTime(QDate(2024, 1, 2), QTime(10, 11, 12));
        group->setScanStartTime(&start);
    }

    UdsData *addSignal(int id, int alignment, const QString &name, bool selected = true,
                       const QString &unit = QString())
    {
        UdsData *data = udsSignal(id, QStringLiteral("a*2"), {constantVar(QStringLiteral("a"), 1)});
        data->cfg()->name = name;
        data->cfg()->unit = unit;
        data->cfg()->alignment = alignment;
        data->cfg()->selected = selected;
        group->insertSignal(id, data);
        return data;
    }

    // n cycles for every signal of the group.
    void fill(int n)
    {
        for (int i = 0; i < n; ++i) {
            for (UdsData *data : group->signalMap()) {
                data->appendValue(data->id() + i / 10.0);
                data->appendTime(10.0 * i);
            }
        }
    }

    ScanDataManager scanData;
    UdsDataManager manager;
    UdsGroupData *group = nullptr;
    QDateTime start;
};

// Answers the signal editor with a name, unit and expression, through its
// own accept (which refuses a taken name); restores the platform's dialogs.
class EditorAnswer
{
public:
    EditorAnswer(const QString &name, const QString &unit = QString(),
                 const QString &expr = QStringLiteral("2*3"))
    {
        Prompts::setDialogRunner([this, name, unit, expr](QDialog *dialog) {
            auto *editor = qobject_cast<UdsConfigDialog *>(dialog);
            if (!editor)
                return int(QDialog::Rejected);
            ++opened;
            editor->setName(name);
            editor->setUnit(unit);
            editor->setMathExpr(expr);
            editor->accept();
            return editor->result();
        });
    }
    ~EditorAnswer() { Prompts::setDialogRunner({}); }

    int opened = 0;
};

// The non-empty lines of a text file.
inline QStringList nonEmptyLines(const QString &path)
{
    QStringList lines = readTextLines(path);
    lines.removeAll(QString());
    return lines;
}
