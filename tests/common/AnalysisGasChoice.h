#pragma once

// Chooses the gases of a composition analysis as a user does in its
// selection dialog: the rows of these formulas ticked, then OK. The analysis
// and gas library headers come from the test program's own link.

#include "analysis/AnalysisDock.h"
#include "analysis/AnalysisSelectionDialogs.h"
#include "gaslibrary/MassData.h"
#include "gaslibrary/MassLibTable.h"

#include "foundation/Prompts.h"

#include <QAction>
#include <QStringList>

inline void chooseAnalysisGases(AnalysisDock *analysis, const QStringList &formulas)
{
    Prompts::setDialogRunner([&formulas](QDialog *dialog) {
        auto *gases = qobject_cast<GasSelectionDialog *>(dialog);
        if (!gases)
            return int(QDialog::Rejected);
        MassLibTable *table = gases->libraryTable()->table();
        for (int row = 0; row < table->rowCount(); ++row) {
            if (formulas.contains(table->speciesAt(row)->formula))
                table->item(row, MassLibTable::NameColumn)->setCheckState(Qt::Checked);
        }
        return int(QDialog::Accepted);
    });
    analysis->selectGasesAction()->trigger();
    Prompts::setDialogRunner({});
}
