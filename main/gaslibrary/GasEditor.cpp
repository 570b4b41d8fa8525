/*
 * Edits one gas in a window of its own: its fragments in a table and a bar plot, its attributes in
 * fields. The window works on its own copy of the species, which the controls change directly and
 * which the plot data reads through a pointer. Each opening builds the form, sets up the views,
 * shows the species and only then connects the controls, so that filling them does not count as
 * editing. The enabled Save button is the record of unsaved changes, which closing consults.
 * Saving reads the library file afresh, replaces the one entry and writes the whole library back.
 */
#include "GasEditor.h"

#include "GasLibViewSupport.h"
#include "GasLibrary.h"
#include "LibrarySaveTarget.h"
#include "MassData.h"
#include "MassIntensityInput.h"
#include "MassLibDataManager.h"
#include "MassLibPlot.h"
#include "SpinBoxes.h"
#include "foundation/HelpMapper.h"

#include "NumberFields.h"
#include "NumberText.h"
#include "foundation/NumberFieldCheck.h"
#include "foundation/Prompts.h"
#include "foundation/SmallWidgets.h"
#include "foundation/WholeFile.h"

#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcGasEditor, "vapomon.gaslibrary.editor")

namespace {

enum FragmentRow { MassRow = 0, IntensityRow = 1, PercentageRow = 2 };

// An intensity the fragment table takes.
const CellNumbers fragmentIntensities {0.0, 1000.0, 20};

QString errorTitle()
{
    // These helpers are no members, so the class is named to keep their texts in its translation
    // context.
    return GasEditor::tr("Error");
}

QString openFailedText(const QString &path)
{
    return GasEditor::tr("Failed to open file '%1'").arg(path);
}

QString noFragmentText()
{
    return GasEditor::tr("Fragments must have at least 1 mass");
}

QString intensityText(double intensity)
{
    const QLocale locale = NumberText::fieldLocale();
    // Four decimals would show 0.00004 as 0.0000, so values under 0.001 take exponent form; that
    // includes 0 itself.
    return intensity < 0.001 ? NumberText::format(locale, intensity, 'e', 2)
                             : locale.toString(intensity, 'f', 4);
}

QString percentageText(const MassData &species, int mass)
{
    // The share is looked up by mass, not by column; a mass without one shows as 0.
    return QLocale().toString(species.normalized.value(mass, 0.0), 'f', 5);
}

QLabel *fieldLabel(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QLineEdit *fieldEdit(const char *name, int minimumWidth, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // 0 means that the layout alone decides the width.
    if (minimumWidth > 0)
        edit->setMinimumWidth(minimumWidth);
    return edit;
}

} // namespace

GasEditor::GasEditor(QWidget *parent)
    : QDialog(parent)
{
    buildForm();
    setWindowIcon(QIcon(QStringLiteral(":images/chemistry-book.png")));
    setModal(false);
    // The window deletes itself once it is closed, accepted or rejected, so it must be created
    // with new, and a caller must not rely on its pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // Set here because both public constructors run this one first and need the path, one to load
    // the library and both for the title.
    m_libFilePath = GasLibViews::libraryFilePath();
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::LibraryGasEditor);
}

GasEditor::GasEditor(const MassData &species, QWidget *parent)
    : GasEditor(parent)
{
    m_initialName = species.name;
    setupViews();
    // A copy, so the caller's species is not touched by the edits made here.
    m_species = std::make_unique<MassData>(species);
    showSpecies();
    connectControls();
}

GasEditor::GasEditor(const QString &name, QWidget *parent)
    : GasEditor(parent)
{
    m_initialName = name;
    {
        GasLibrary library(m_libFilePath);
        if (library.load() < 0) {
            GasLibViews::critical(this, errorTitle(), openFailedText(m_libFilePath));
            // Closing has to wait for the event loop, since the window is still being built and
            // its creator may yet show it. On this path the species stays null and no control is
            // connected, which is why saving, OK and closing test for a null species.
            QTimer::singleShot(0, this, &QWidget::close);
            return;
        }
        // The pointer leads into the local library, which goes at the end of this block, so the
        // species is copied here.
        if (const MassData *found = library.findSpecies(name)) {
            m_species = std::make_unique<MassData>(*found);
        } else {
            // An unknown name is no failure: the editor opens on an empty gas of that name, and
            // saving appends it to the library.
            qCWarning(lcGasEditor).noquote()
                << QStringLiteral("Gas Edit: Failed to find %1 in the library file.").arg(name);
            m_species = std::make_unique<MassData>();
            m_species->name = name;
        }
    }
    // The views must exist before the species is shown in them, and the controls are connected
    // last.
    setupViews();
    showSpecies();
    connectControls();
}

// Defined where MassData is a complete type, which the unique_ptr needs to delete it.
GasEditor::~GasEditor() = default;

// Form

void GasEditor::buildForm()
{
    // Creates and arranges the widgets only; their values and connections come later, from
    // showSpecies and connectControls.
    setWindowTitle(tr("Gas Editor"));
    resize(640, 547);

    m_plotContainer = GasLibViews::makePlotContainer(this);
    m_plotContainer->setMinimumSize(350, 400);

    m_fragmentLabel = fieldLabel(tr("Fragments"), "fragmentLabel", this);
    m_addMassButton = new QToolButton(this);
    m_addMassButton->setObjectName(QStringLiteral("addMassButton"));
    m_addMassButton->setText(tr("Add"));
    m_addMassButton->setIcon(QIcon(QStringLiteral(":/images/add-dimgray.png")));
    m_addMassButton->setToolTip(tr("Add a new mass"));
    m_addMassButton->setAutoRaise(true);
    m_removeMassButton = new QToolButton(this);
    m_removeMassButton->setObjectName(QStringLiteral("removeMassButton"));
    m_removeMassButton->setText(tr("Remove"));
    m_removeMassButton->setIcon(QIcon(QStringLiteral(":/images/minus-dimgray.png")));
    m_removeMassButton->setToolTip(tr("Remove the selected mass"));
    m_removeMassButton->setAutoRaise(true);
    auto *fragmentRow = new QHBoxLayout;
    fragmentRow->addWidget(m_fragmentLabel);
    fragmentRow->addWidget(m_addMassButton);
    fragmentRow->addWidget(m_removeMassButton);
    fragmentRow->addStretch();

    m_fragmentTable = new QTableWidget(this);
    m_fragmentTable->setObjectName(QStringLiteral("fragmentTable"));
    // The table lies on its side: the three rows are fixed and each fragment is a column.
    m_fragmentTable->setRowCount(3);
    m_fragmentTable->setColumnCount(0);
    m_fragmentTable->setVerticalHeaderLabels({tr("Mass"), tr("Intensity"), tr("Percentage")});
    m_fragmentTable->horizontalHeader()->setVisible(false);
    m_fragmentTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_fragmentTable->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_fragmentTable->setTabKeyNavigation(false);
    m_fragmentTable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // An intensity that is no number the table takes is refused in a box
    // that names the row when its editor closes, the cell keeping its number.
    const auto intensities = [](const QModelIndex &) { return fragmentIntensities; };
    m_fragmentTable->setItemDelegateForRow(
        IntensityRow, new NumberTextDelegate(intensities, Qt::Vertical, m_fragmentTable));

    m_normalizeButton = new QPushButton(tr(" Normalize Intensities "), this);
    m_normalizeButton->setObjectName(QStringLiteral("normalizeButton"));
    // Otherwise Enter pressed in a field could trigger the normalizing.
    m_normalizeButton->setAutoDefault(false);
    auto *normalizeRow = new QHBoxLayout;
    normalizeRow->addWidget(m_normalizeButton);
    normalizeRow->addStretch();

    auto *attributes = new QGroupBox(tr("Attributes"), this);
    attributes->setObjectName(QStringLiteral("attributeGroupBox"));
    auto *grid = new QGridLayout(attributes);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    m_nameEdit = fieldEdit("nameEdit", 200, attributes);
    m_commentsEdit = fieldEdit("commentsEdit", 200, attributes);
    m_commentsEdit->setClearButtonEnabled(true);
    m_mwEdit = fieldEdit("mwEdit", 0, attributes);
    // onAttributeModified later asks whether this field holds a text that is no number.
    NumberFields::markAsNumberField(m_mwEdit);
    m_formulaEdit = fieldEdit("formulaEdit", 0, attributes);
    m_casEdit = fieldEdit("casEdit", 110, attributes);
    m_sensFactorSpinBox = new DoubleSpinBox(attributes);
    m_sensFactorSpinBox->setObjectName(QStringLiteral("sensFactorSpinBox"));
    // The lower limit of 0.001 needs three decimals; with the default two it would be rounded to
    // 0.
    m_sensFactorSpinBox->setDecimals(3);
    m_sensFactorSpinBox->setRange(0.001, 1000.0);
    // The step follows the size of the value, as the range spans six powers of ten: 1.0 goes to
    // 1.1, while 900 goes to 910.
    m_sensFactorSpinBox->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);

    // Each field with its label above it.
    const auto vbox = [](QLabel *label, QWidget *field) {
        auto *box = new QVBoxLayout;
        box->setSpacing(2);
        box->addWidget(label);
        box->addWidget(field);
        return box;
    };
    grid->addLayout(vbox(fieldLabel(tr("Chemical Name"), "nameLabel", attributes), m_nameEdit), 0,
                    0, 1, 2);
    grid->addLayout(vbox(fieldLabel(tr("Comments"), "commentsLabel", attributes), m_commentsEdit),
                    0, 2, 1, 2);
    grid->addLayout(vbox(fieldLabel(tr("Molecular Weight"), "mwLabel", attributes), m_mwEdit), 1,
                    0);
    grid->addLayout(
        vbox(fieldLabel(tr("Chemical Formula"), "formulaLabel", attributes), m_formulaEdit), 1, 1);
    grid->addLayout(vbox(fieldLabel(tr("CAS Registry Number"), "casLabel", attributes), m_casEdit),
                    1, 2);
    grid->addLayout(vbox(fieldLabel(tr("Sensitivity Factor"), "sensFactorLabel", attributes),
                         m_sensFactorSpinBox),
                    1, 3);

    m_okButton = new QPushButton(tr("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setAutoDefault(false);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_saveButton = new QPushButton(QIcon(QStringLiteral(":/images/save.png")), tr("Save"), this);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setAutoDefault(false);
    // Stays off until setModified reports a change.
    m_saveButton->setEnabled(false);
    m_closeButton = new QPushButton(tr("Close"), this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(16);
    buttonRow->addStretch();
    buttonRow->addWidget(m_okButton);
    buttonRow->addWidget(m_cancelButton);
    buttonRow->addWidget(m_saveButton);
    buttonRow->addWidget(m_closeButton);

    auto *layout = new QVBoxLayout(this);
    // The plot alone has a stretch factor, so it takes the height gained when the window grows.
    layout->addWidget(m_plotContainer, 1);
    layout->addLayout(fragmentRow);
    layout->addWidget(m_fragmentTable);
    layout->addLayout(normalizeRow);
    layout->addWidget(attributes);
    layout->addSpacing(16);
    layout->addLayout(buttonRow);

    // Each call puts the second widget right after the first, so the calls form a chain and must
    // stay in this order. A new control belongs into the chain at its place, with both
    // neighbouring calls adapted.
    setTabOrder(m_fragmentTable, m_addMassButton);
    setTabOrder(m_addMassButton, m_removeMassButton);
    setTabOrder(m_removeMassButton, m_normalizeButton);
    setTabOrder(m_normalizeButton, m_nameEdit);
    setTabOrder(m_nameEdit, m_commentsEdit);
    setTabOrder(m_commentsEdit, m_mwEdit);
    setTabOrder(m_mwEdit, m_formulaEdit);
    setTabOrder(m_formulaEdit, m_casEdit);
    setTabOrder(m_casEdit, m_sensFactorSpinBox);
    setTabOrder(m_sensFactorSpinBox, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);
    setTabOrder(m_cancelButton, m_saveButton);
    setTabOrder(m_saveButton, m_closeButton);
}

void GasEditor::setupViews()
{
    // CustomizeWindowHint switches off the default title bar hints, so each wanted button is
    // named. Changing the flags hides a visible window, so this belongs before it is shown.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);

    m_plot = new MassLibPlot(this);
    auto *plotLayout = new QVBoxLayout(m_plotContainer);
    plotLayout->setContentsMargins(0, 0, 0, 0);
    plotLayout->addWidget(m_plot);
    m_plotContainer->setMinimumSize(350, 400);
    GasLibViews::keepPlotContainerOnScreen(this, m_plotContainer);
    m_barData = new MassLibDataManager(this);

    m_sensFactorSpinBox->setValue(1.0);
    m_fragmentTable->resizeRowsToContents();
    m_fragmentTable->setStyleSheet(
        QStringLiteral("QHeaderView::section {padding-left: 10px;padding-right: 10px; }"));

    setSaveMode(true);
    m_saveButton->setEnabled(false);
}

void GasEditor::setSaveMode(bool on)
{
    // The flag does more than choose the buttons: reject asks about unsaved changes only while it
    // is set.
    m_saveMode = on;
    m_saveButton->setVisible(on);
    m_closeButton->setVisible(on);
    m_okButton->setVisible(!on);
    m_cancelButton->setVisible(!on);
}

void GasEditor::connectControls()
{
    for (QLineEdit *edit : {m_nameEdit, m_formulaEdit, m_casEdit, m_mwEdit, m_commentsEdit})
        connect(edit, &QLineEdit::editingFinished, this, &GasEditor::onAttributeModified);
    connect(m_sensFactorSpinBox, &QDoubleSpinBox::editingFinished, this,
            &GasEditor::onAttributeModified);
    connect(m_fragmentTable, &QTableWidget::itemChanged, this, &GasEditor::onIntensityChanged);
    const auto remember = [this](QTableWidgetItem *item) {
        // The pointer is only compared with another, never followed; fillFragmentTable clears it
        // when it deletes the items.
        m_rememberedItem = item;
        m_rememberedText = item ? item->text() : QString();
    };
    connect(m_fragmentTable, &QTableWidget::itemActivated, this, remember);
    connect(m_fragmentTable, &QTableWidget::itemDoubleClicked, this, remember);
    connect(m_addMassButton, &QToolButton::clicked, this, &GasEditor::addNewMass);
    connect(m_removeMassButton, &QToolButton::clicked, this, &GasEditor::removeMass);
    connect(m_normalizeButton, &QPushButton::clicked, this, &GasEditor::normalizeIntensities);
    connect(m_saveButton, &QPushButton::clicked, this, &GasEditor::save);
    connect(m_closeButton, &QPushButton::clicked, this, &GasEditor::onCloseClicked);
    connect(m_okButton, &QPushButton::clicked, this, &GasEditor::onOkClicked);
    // As reject is virtual, this runs the override below and not the base version.
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Showing the species

// The name and the file of the opening; a rename shows after the next opening.
void GasEditor::showTitle()
{
    // All three texts go in with one call, so a percent sign with a digit in a gas name or path is
    // not taken for a placeholder.
    setWindowTitle(
        QStringLiteral("%1 - %2 (%3)").arg(tr("Gas Editor"), m_initialName, m_libFilePath));
}

void GasEditor::showSpecies()
{
    showTitle();

    // The plot data keeps reading this object: updatePlot refreshes the samples without handing
    // the species over again. Edits must therefore change it in place; putting another object into
    // m_species would leave the plot data with a dead pointer.
    m_barData->addSpecies(m_species.get(), QColor());
    m_plot->updateMultiBarChart(m_barData->samples(), m_barData->colors(), m_barData->labels());
    m_plot->setTitleText(m_initialName);

    m_nameEdit->setText(m_species->name);
    m_formulaEdit->setText(m_species->formula);
    // A weight of 0 or less counts as unknown and leaves the field empty.
    m_mwEdit->setText(m_species->mw > 0.0 ? NumberText::fieldText(m_species->mw, 'g', 6)
                                          : QString());
    m_casEdit->setText(m_species->cas);
    {
        // The species keeps a factor outside the box's range until it is edited.
        const QSignalBlocker blocker(m_sensFactorSpinBox);
        m_sensFactorSpinBox->setValue(m_species->senFactor);
    }
    m_commentsEdit->setText(m_species->comment);
    // Shows the beginning of a long comment instead of its end.
    m_commentsEdit->setCursorPosition(0);

    fillFragmentTable();
}

void GasEditor::fillFragmentTable()
{
    const QLocale locale;
    {
        // Placing an item is reported as a change; unblocked, each intensity would come back
        // through onIntensityChanged and mark the gas as modified.
        const QSignalBlocker blocker(m_fragmentTable);
        m_fragmentTable->clearContents();
        // Its item has just been deleted, and a new one could get the same address and be mistaken
        // for it.
        m_rememberedItem = nullptr;
        const int count = int(m_species->masses.size());
        m_fragmentTable->setColumnCount(count);
        for (int column = 0; column < count; ++column) {
            const int mass = m_species->masses.at(column);
            // value() gives 0 where the list of intensities is shorter than that of the masses.
            const double intensity = m_species->intensities.value(column);

            auto *massItem = new QTableWidgetItem(locale.toString(mass));
            QFont bold = massItem->font();
            bold.setWeight(QFont::Bold);
            massItem->setFont(bold);
            massItem->setTextAlignment(Qt::AlignCenter);
            // Neither selectable nor editable: a mass is changed by removing it and adding
            // another.
            massItem->setFlags(Qt::ItemIsEnabled);
            m_fragmentTable->setItem(MassRow, column, massItem);

            auto *intensityItem = new QTableWidgetItem(intensityText(intensity));
            intensityItem->setTextAlignment(Qt::AlignCenter);
            intensityItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            m_fragmentTable->setItem(IntensityRow, column, intensityItem);

            auto *percentageItem = new QTableWidgetItem(percentageText(*m_species, mass));
            percentageItem->setTextAlignment(Qt::AlignCenter);
            // Percentages are derived from the intensities, so their cells are switched off
            // entirely.
            percentageItem->setFlags(Qt::NoItemFlags);
            m_fragmentTable->setItem(PercentageRow, column, percentageItem);
        }
    }
    m_fragmentTable->resizeColumnsToContents();

    // The table is as high as its three rows.
    int height = 2 * m_fragmentTable->frameWidth();
    for (int row = 0; row < m_fragmentTable->rowCount(); ++row)
        height += m_fragmentTable->rowHeight(row);
    // The scroll bar's height is reserved even while it is hidden, so that it does not cover the
    // last row when many fragments bring it up.
    height += m_fragmentTable->horizontalScrollBar()->sizeHint().height();
    m_fragmentTable->setFixedHeight(height);
}

void GasEditor::refreshPercentageRow()
{
    // These texts are computed, so writing them must not be reported as an edit.
    const QSignalBlocker blocker(m_fragmentTable);
    // The whole row is rewritten, since a change of one intensity may shift the shares of the
    // others.
    for (int column = 0; column < m_fragmentTable->columnCount(); ++column) {
        QTableWidgetItem *item = m_fragmentTable->item(PercentageRow, column);
        if (item && column < m_species->masses.size())
            item->setText(percentageText(*m_species, m_species->masses.at(column)));
    }
}

void GasEditor::updatePlot()
{
    // The samples have to be brought up to date before they are handed to the plot.
    m_barData->updateSamples();
    // Colours and titles are handed again, so that a gas that had no
    // fragments at the opening gets its bar colour too.
    m_plot->updateMultiBarChart(m_barData->samples(), m_barData->colors(), m_barData->labels());
}

void GasEditor::setModified()
{
    // This button's state is the only mark of unsaved changes: reject reads it, and a successful
    // save clears it.
    m_saveButton->setEnabled(true);
}

// Editing

void GasEditor::onAttributeModified()
{
    // Works only when a signal calls it. A direct call has no sender, ends in the last branch and
    // changes nothing.
    QObject *source = sender();
    if (source == m_nameEdit)
        m_species->name = m_nameEdit->text();
    else if (source == m_formulaEdit)
        m_species->formula = m_formulaEdit->text();
    else if (source == m_casEdit)
        m_species->cas = m_casEdit->text();
    else if (source == m_mwEdit) {
        // A text the field refuses leaves the gas its weight; Save and OK refuse it.
        if (NumberFields::holdsRefusedText(m_mwEdit))
            return;
        m_species->mw = NumberText::toDouble(m_mwEdit->text());
    } else if (source == m_sensFactorSpinBox)
        m_species->senFactor = m_sensFactorSpinBox->value();
    else if (source == m_commentsEdit)
        m_species->comment = m_commentsEdit->text();
    else
        return;
    // Reached only when a field has written its value into the species.
    setModified();
}

void GasEditor::onIntensityChanged(QTableWidgetItem *item)
{
    if (!item || item->row() != IntensityRow)
        return;
    // Columns and the species' fragments share their order, so the column is also the index into
    // masses.
    const int column = item->column();
    if (fragmentIntensities.takes(item->text()) && column >= 0
        && column < m_species->masses.size()) {
        m_species->setFragmentIntensity(m_species->masses.at(column),
                                        NumberText::toDouble(item->text()));
        updatePlot();
        // Only the percentages are renewed. Refilling the table here would delete the very item
        // whose change is being handled.
        refreshPercentageRow();
        setModified();
    } else {
        // An edit begun by typing, without activating the cell first, has no
        // remembered text of its own: the cell shows the stored value again.
        const QSignalBlocker blocker(m_fragmentTable);
        if (item == m_rememberedItem || column < 0 || column >= m_species->intensities.size())
            item->setText(m_rememberedText);
        else
            item->setText(intensityText(m_species->intensities.at(column)));
    }
}

void GasEditor::addNewMass()
{
    MassIntensityInput input(this);
    if (Prompts::execDialog(&input) != QDialog::Accepted)
        return;
    m_species->addFragment(input.mass(), input.intensity());
    updatePlot();
    // The table is rebuilt instead of given one more column, so that columns and masses agree
    // wherever the new fragment was put.
    fillFragmentTable();
    setModified();
}

void GasEditor::removeMass()
{
    if (m_fragmentTable->columnCount() == 0)
        return;
    // Negative when no cell is current.
    const int column = m_fragmentTable->currentColumn();
    if (column < 0) {
        GasLibViews::critical(this, errorTitle(), tr("Please select a mass to delete."));
        return;
    }
    // Read before the table is refilled, so that the cursor can return to the same row.
    const int row = m_fragmentTable->currentRow();
    // The columns follow the species' fragments; the mass comes from the
    // species, since a localised 1000 may carry a group separator.
    m_species->removeFragment(m_species->masses.value(column));
    updatePlot();
    fillFragmentTable();
    // The cursor goes to the fragment that moved up, or to the last one: removing column 4 of 0 to
    // 4 gives min(4, 3) = 3. Removing the only fragment gives -1, and no cell is chosen.
    const int next = qMin(column, m_fragmentTable->columnCount() - 1);
    if (next >= 0)
        m_fragmentTable->setCurrentCell(row, next);
    setModified();
}

void GasEditor::normalizeIntensities()
{
    // A copy from before the call, to tell whether normalizing changes anything.
    const QList<double> before = m_species->intensities;
    m_species->normalizeIntensities();
    // A different count settles it and skips the loop, which could otherwise read past the end of
    // the shorter list.
    bool changed = before.size() != m_species->intensities.size();
    for (qsizetype i = 0; !changed && i < before.size(); ++i)
        changed = !(before.at(i) == m_species->intensities.at(i)); // NaN differs
    // Normalizing a gas whose intensities stay the same does not switch Save on.
    if (changed)
        setModified();
    updatePlot();
    fillFragmentTable();
}

// Saving and closing

bool GasEditor::checkBeforeAccepting()
{
    // An intensity still being typed is taken or refused while the editor stands.
    if (!cellEditsAccepted(this) || !numberFieldsAccepted(this))
        return false;
    // Tested after the open edits are settled above, since those can still change the species.
    if (m_species->masses.isEmpty()) {
        GasLibViews::critical(this, errorTitle(), noFragmentText());
        return false;
    }
    // A library entry without a name would be dropped at the next read.
    if (m_species->name.trimmed().isEmpty()) {
        GasLibViews::critical(this, errorTitle(), tr("Chemical name must not be empty."));
        return false;
    }
    return true;
}

void GasEditor::save()
{
    if (!m_species)
        return;
    // Comes before the load, so that the file read is the one now in use.
    followMovedLibrary();
    GasLibrary library(m_libFilePath);
    // The file is read at every save, not kept from the opening, so that gases saved by other
    // windows in the meantime are not overwritten with an old state.
    if (library.load() < 0) {
        GasLibViews::critical(this, errorTitle(), openFailedText(m_libFilePath));
        return;
    }
    if (!checkBeforeAccepting())
        return;

    // The entry to replace is found by the name the gas had at the opening, so that a renamed gas
    // takes the place of its old entry.
    int initialIndex = library.indexOf(m_initialName);
    const int nameIndex = library.indexOf(m_species->name);
    // With an unchanged name both indexes agree and nothing is asked. A different index means that
    // another entry holds the new name and would be lost.
    if (nameIndex >= 0 && nameIndex != initialIndex) {
        if (!GasLibViews::confirm(
                this, tr("Overwrite"),
                tr("A gas with the same name already exists. Do you want to overwrite it?")))
            return;
        library.removeSpecies(nameIndex);
        // The removal shifts the entries behind it: with the namesake at 2 and the opened gas at
        // 5, the latter is now at 4.
        initialIndex = library.indexOf(m_initialName);
    }
    // Negative when the library holds no such gas; it is then simply appended.
    if (initialIndex >= 0)
        library.removeSpecies(initialIndex);
    library.appendSpecies(*m_species);
    library.normalizeAll();

    const LibrarySaveTarget target(m_libFilePath);
    // Up to here only the library in memory has changed, so leaving now keeps the file as it was
    // and Save enabled.
    if (!target.mayWrite(this))
        return;
    // A failed write returns before Save is switched off, so closing still asks about the changes.
    if (library.save(target.path()) < 0) {
        GasLibViews::critical(this, errorTitle(),
                              tr("Failed to open '%1' for writing").arg(target.path()));
        return;
    }
    m_saveButton->setEnabled(false);
    // The editor turns to the new file only after it has been written; the title and the next save
    // then use that path.
    if (target.movesOffLegacyFile()) {
        setLibraryFile(target.path());
        target.announce(this);
    }
}

void GasEditor::followMovedLibrary()
{
    // A legacy library saved meanwhile by another window lives in the file
    // beside it, which the preferences name now.
    const QString beside = GasLibrary::libraryFileBeside(m_libFilePath);
    // A different path beside it is not enough: the editor follows only when the preferences name
    // that very file, not when the user has chosen some other library.
    if (beside != m_libFilePath && WholeFile::sameFile(GasLibViews::libraryFilePath(), beside))
        setLibraryFile(beside);
}

void GasEditor::setLibraryFile(const QString &path)
{
    // Path and title change together, as the title shows the path.
    m_libFilePath = path;
    showTitle();
}

void GasEditor::onOkClicked()
{
    // OK writes no file; it closes the dialog as accepted once the gas has passed the checks.
    if (m_species && checkBeforeAccepting())
        accept();
}

void GasEditor::onCloseClicked()
{
    // The question about unsaved changes is left to reject, which the other ways of closing share.
    reject();
}

// The window's close button also ends here: QDialog's close event calls reject and refuses the
// close if the dialog is still visible afterwards. Returning early is therefore enough to keep the
// window open.
void GasEditor::reject()
{
    // An intensity still being typed goes with the editor, told or not.
    cellEditsDiscarded(this);
    // Close, the window's close button and Escape all ask before unsaved
    // changes are lost; Cancel of the embedded mode never asks.
    if (m_saveMode && m_species && m_saveButton->isEnabled()
        && !GasLibViews::confirm(this, tr("Close"),
                                 tr("Changes haven't been saved. Are you sure you want to close?")))
        return;
    QDialog::reject();
}
