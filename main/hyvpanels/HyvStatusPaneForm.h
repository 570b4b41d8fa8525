/*
 * Builds the widget tree of HyvStatusPane and keeps pointers to the parts the pane works on.
 * setup() opens a group box with group(), which hands back its grid, then fills that grid through
 * row() and stores the returned Row values in the fields of Form. No click is connected here: a
 * Row just carries the pane slot meant for its control button. setup() has to run before the
 * fields or rows() are used, since the widget pointers are null until then. The widgets belong to
 * their Qt parents, so destroying a Form deletes none of them.
 */
#pragma once

// The HYV status pane's form: four group boxes of status rows (label, LED
// state button, wrench control button) and the message board.
#include "HyvStatusPane.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>

// A plain bundle of borrowed pointers: copying a Row copies no widget.
struct HyvStatusPane::Row
{
    QLabel *label = nullptr;
    QPushButton *state = nullptr;
    // Null in rows built without a control, which are the three of the system group, so test it
    // before use.
    QPushButton *ctrl = nullptr;
    // Grid row within the row's own group box, so it repeats between groups: sysError and
    // bypassValve both have 1.
    int index = 0;
    // Null where ctrl is null. Two rows can share a slot, as ig and igOpt do.
    void (HyvStatusPane::*onClick)() = nullptr;
};

// HyvStatusPane.h only declares this struct and holds it in a unique_ptr, so the source that
// defines the pane's destructor must include this definition.
struct HyvStatusPane::Form
{
    QGroupBox *systemGroupBox = nullptr;
    QGroupBox *componentsGroupBox = nullptr;
    QGroupBox *optionsGroupBox = nullptr;
    QGroupBox *msgBoardGroupBox = nullptr;
    QTextEdit *msgBoard = nullptr;

    Row sysMode, sysError, sysWarning;
    Row sampleValve, bypassValve, bypassPump, roughingPump, turboPump, rga, ig, sampleHeaterComp;
    Row multiInlet, multilineSV, msvSafety, igOpt, ventValve, sampleHeater, externalCM;

    // Lists the 18 rows by hand: a new Row field has to be added here too, or loops over the
    // result will miss it. The pointers lead into this Form and are valid only while it lives.
    QList<const Row *> rows() const
    {
        return {&sysMode,     &sysError,     &sysWarning, &sampleValve,      &bypassValve,
                &bypassPump,  &roughingPump, &turboPump,  &rga,              &ig,
                &sampleHeaterComp, &multiInlet, &multilineSV, &msvSafety,   &igOpt,
                &ventValve,   &sampleHeater, &externalCM};
    }

    // Meant for one call per pane, as a widget takes a single layout and a second call would
    // create all the widgets again. Form is not a QObject, so captions are translated in the
    // context of HyvStatusPane.
    void setup(HyvStatusPane *pane)
    {
        pane->resize(232, 764);
        auto *stack = new QVBoxLayout(pane);
        stack->setSpacing(9);
        stack->setContentsMargins(3, 3, 3, 3);

        // Set anew by each group() call, so the row() and spacer() calls that follow go to the
        // newest group box.
        QGridLayout *grid = nullptr;
        systemGroupBox = group(pane, stack, "systemGroupBox", HyvStatusPane::tr("System Status"), grid);
        sysMode = row(grid, 0, "sysMode", HyvStatusPane::tr("System Mode"), false);
        // The system rows have no control button, so this spacer holds column 2 open, at least 25
        // pixels wide.
        grid->addItem(new QSpacerItem(25, 20, QSizePolicy::MinimumExpanding, QSizePolicy::Preferred),
                      0, 2);
        sysError = row(grid, 1, "sysError", HyvStatusPane::tr("System Error"), false);
        sysWarning = row(grid, 2, "sysWarning", HyvStatusPane::tr("Warning"), false);
        spacer(grid);

        componentsGroupBox
            = group(pane, stack, "componentsGroupBox", HyvStatusPane::tr("Components"), grid);
        sampleValve = row(grid, 0, "sampleValve", HyvStatusPane::tr("Sample Valve"), true,
                          &HyvStatusPane::onSampleValveCtrlClicked);
        bypassValve = row(grid, 1, "bypassValve", HyvStatusPane::tr("Bypass Valve"), true,
                          &HyvStatusPane::onBypassValveCtrlClicked);
        bypassPump = row(grid, 2, "bypassPump", HyvStatusPane::tr("Bypass Pump"), true,
                         &HyvStatusPane::onBypassPumpCtrlClicked);
        roughingPump = row(grid, 3, "roughingPump", HyvStatusPane::tr("Roughing Pump"), true,
                           &HyvStatusPane::onRoughingPumpCtrlClicked);
        turboPump = row(grid, 4, "turboPump", HyvStatusPane::tr("Turbo Pump"), true,
                        &HyvStatusPane::onTurboPumpCtrlClicked);
        rga = row(grid, 5, "rga", HyvStatusPane::tr("RGA"), true, &HyvStatusPane::onRgaCtrlClicked);
        ig = row(grid, 6, "ig", HyvStatusPane::tr("Ion Gauge - Fil 2"), true,
                 &HyvStatusPane::onIgCtrlClicked);
        sampleHeaterComp = row(grid, 7, "sampleHeaterComp", HyvStatusPane::tr("Sample Heaters"), true,
                               &HyvStatusPane::onSampleHeaterCtrlClicked);
        spacer(grid);

        optionsGroupBox = group(pane, stack, "optionsGroupBox", HyvStatusPane::tr("Options"), grid);
        multiInlet = row(grid, 0, "multiInlet", HyvStatusPane::tr("Multiple Inlet"), true,
                         &HyvStatusPane::onMultiInletCtrlClicked);
        // Shares its slot with the bypassValve row. The leading blanks indent the caption beneath
        // Multiple Inlet.
        multilineSV = row(grid, 1, "multilineSV", HyvStatusPane::tr("    Multi-line SV"), true,
                          &HyvStatusPane::onBypassValveCtrlClicked);
        multilineSV.label->setToolTip(HyvStatusPane::tr("Multi-line sample valve"));
        msvSafety = row(grid, 2, "msvSafety", HyvStatusPane::tr("    MSV Open Safety"), true,
                        &HyvStatusPane::onMsvSafetyCtrlClicked);
        igOpt = row(grid, 3, "igOpt", HyvStatusPane::tr("Ion Gauge - Fil 2"), true,
                    &HyvStatusPane::onIgCtrlClicked);
        ventValve = row(grid, 4, "ventValve", HyvStatusPane::tr("Vent Valve"), true,
                        &HyvStatusPane::onVentValveCtrlClicked);
        sampleHeater = row(grid, 5, "sampleHeater", HyvStatusPane::tr("Sample Heaters"), true,
                           &HyvStatusPane::onSampleHeaterCtrlClicked);
        externalCM = row(grid, 6, "externalCM", HyvStatusPane::tr("External CM"), true,
                         &HyvStatusPane::onExternalCMCtrlClicked);
        spacer(grid);

        msgBoardGroupBox = new QGroupBox(HyvStatusPane::tr("Message Board"), pane);
        msgBoardGroupBox->setObjectName(QStringLiteral("msgBoardGroupBox"));
        auto *boardLayout = new QVBoxLayout(msgBoardGroupBox);
        msgBoard = new QTextEdit(msgBoardGroupBox);
        msgBoard->setObjectName(QStringLiteral("msgBoard"));
        msgBoard->setReadOnly(true);
        msgBoard->setFrameShape(QFrame::NoFrame);
        boardLayout->addWidget(msgBoard);
        stack->addWidget(msgBoardGroupBox);
        // Needs no height itself but may expand, so it can take up spare height below the board.
        stack->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    }

    // Returns the box and, through the reference, its grid. The grid is installed as the box's
    // layout, which is how row() finds the box again with parentWidget().
    static QGroupBox *group(QWidget *pane, QVBoxLayout *stack, const char *name,
                            const QString &title, QGridLayout *&grid)
    {
        auto *box = new QGroupBox(title, pane);
        box->setObjectName(QLatin1String(name));
        grid = new QGridLayout(box);
        stack->addWidget(box);
        return box;
    }

    // Object names derive from name: "rga" gives rgaLabel, rgaState and rgaCtrl.
    static Row row(QGridLayout *grid, int index, const char *name, const QString &caption,
                   bool control, void (HyvStatusPane::*onClick)() = nullptr)
    {
        QWidget *box = grid->parentWidget();
        const QString base = QLatin1String(name);
        Row made;
        made.index = index;
        made.onClick = onClick;
        made.label = new QLabel(caption, box);
        made.label->setObjectName(base + QStringLiteral("Label"));
        grid->addWidget(made.label, index, 0);
        made.state = new QPushButton(box);
        made.state->setObjectName(base + QStringLiteral("State"));
        made.state->setFlat(true);
        grid->addWidget(made.state, index, 1);
        if (control) {
            made.ctrl = new QPushButton(box);
            made.ctrl->setObjectName(base + QStringLiteral("Ctrl"));
            made.ctrl->setFlat(true);
            made.ctrl->setIcon(QIcon(QStringLiteral(":/images/wrench.png")));
            grid->addWidget(made.ctrl, index, 2);
        }
        return made;
    }

    // Column 3 lies to the right of the columns row() fills, so surplus width goes there instead
    // of stretching the buttons.
    static void spacer(QGridLayout *grid)
    {
        grid->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3);
    }
};
