/*
 * Two dialogs that collect the input of an analysis: which gases to look for and which stored
 * scans to use. The gas dialog keeps its choice only as check marks in the table, so
 * setCheckedGases writes them, reset clears them and checkedSpecies reads them back. The scan
 * dialog counts the scans once, when it is built, and does not follow scans added later.
 */
#include "AnalysisSelectionDialogs.h"

#include "SpinBoxes.h"
#include "foundation/NumberFieldCheck.h"
#include "foundation/ScreenFit.h"
#include "gaslibrary/GasLibViewSupport.h"
#include "gaslibrary/GasLibrary.h"
#include "gaslibrary/MassLibTable.h"
#include "scan/StepData.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

GasSelectionDialog::GasSelectionDialog(const QString &title, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    m_table = new MassLibTableExt(GasLibViews::libraryFilePath(), MassLibTable::CheckSelection, this);
    m_table->setEditable(false);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    setMinimumSize(500, 600);
}

void GasSelectionDialog::setCheckedGases(const QList<MassData> &gases)
{
    // A working copy of the names still to be found. Each ticked row uses up one entry, so a later
    // row of the same name stays as it is, while a list that names a gas twice ticks its first two
    // rows.
    QList<MassData> left = gases;
    MassLibTable *table = m_table->table();
    for (int row = 0; row < table->rowCount() && !left.isEmpty(); ++row) {
        const MassData *species = table->speciesAt(row);
        QTableWidgetItem *nameItem = table->item(row, MassLibTable::NameColumn);
        if (!species || !nameItem)
            continue;
        for (qsizetype i = 0; i < left.size(); ++i) {
            if (left.at(i).name == species->name) {
                nameItem->setCheckState(Qt::Checked);
                left.removeAt(i);
                // Leaving the loop here keeps one row from using up a second entry.
                break;
            }
        }
    }
}

QList<MassData *> GasSelectionDialog::checkedSpecies() const
{
    QList<MassData *> checked;
    const MassLibTable *table = m_table->table();
    // Rows are trusted only while there are as many as the library has species; the caller cannot
    // tell this empty result from a table without ticks.
    if (!table->library() || table->rowCount() != table->library()->count())
        return checked;
    for (int row = 0; row < table->rowCount(); ++row) {
        MassData *species = table->speciesAt(row);
        const QTableWidgetItem *nameItem = table->item(row, MassLibTable::NameColumn);
        if (species && nameItem && nameItem->checkState() == Qt::Checked)
            checked.append(species);
    }
    return checked;
}

void GasSelectionDialog::reset()
{
    m_table->table()->filterByName(QString());
    m_table->table()->uncheckAll();
}

ScanSelectionDialog::ScanSelectionDialog(BaseStepData *stepData, QWidget *parent)
    : QDialog(parent)
{
    // A missing step and a negative cycle count both end up as no scans.
    m_scanCount = stepData ? qMax(stepData->cycleCount(), 0) : 0;
    // Keeps the range valid without scans: the boxes then run from 1 to 1 and are disabled below.
    const int top = qMax(m_scanCount, 1);
    setWindowTitle(tr("Select %1 Scan for Analysis").arg(stepData ? stepData->modeName() : QString()));

    // Holds the label and both boxes, so that one call can disable them together while Cancel
    // stays usable.
    m_body = new QWidget(this);
    m_countLabel = new QLabel(tr("Available scans: %1").arg(m_scanCount), m_body);
    m_from = new SpinBox(m_body);
    m_from->setRange(1, top);
    m_from->setValue(1);
    m_to = new SpinBox(m_body);
    m_to->setRange(1, top);
    m_to->setValue(top);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("From"), m_body));
    row->addWidget(m_from);
    row->addItem(new QSpacerItem(20, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
    row->addWidget(new QLabel(tr("To"), m_body));
    row->addWidget(m_to);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(m_countLabel);
    bodyLayout->addLayout(row);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_okButton = buttons->button(QDialogButtonBox::Ok);
    // accept is virtual, so this connection still reaches the override below with its check of the
    // number fields.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->addWidget(m_body);
    layout->addWidget(buttons);

    if (m_scanCount == 0) {
        m_body->setEnabled(false);
        m_okButton->setEnabled(false);
    }
    // Its controls need less room than its title.
    setMinimumWidth(titleBarWidth(this));
}

QPair<int, int> ScanSelectionDialog::selectedRange() const
{
    // Scans count from 1, so 0 cannot be mistaken for a real one.
    if (m_scanCount == 0)
        return {0, 0};
    const int from = m_from->value();
    const int to = m_to->value();
    // The boxes do not limit each other, so a reversed entry is swapped: from 8 to 3 gives 3 and
    // 8.
    return to < from ? QPair<int, int> {to, from} : QPair<int, int> {from, to};
}

void ScanSelectionDialog::accept()
{
    if (numberFieldsAccepted(this))
        QDialog::accept();
}
