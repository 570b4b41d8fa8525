/*
 * Edits a pressure-versus-time step as a table of gases, one row for each, with the detector and
 * background options below. The name cell carries a pointer to its gas; the gases belong to the
 * step, and a row is turned back into a gas only if the step contains that pointer. Adding,
 * editing and deleting change table and step side by side and then sort the rows by mass, so a row
 * number holds only until the next sort. Controls are filled before they are connected to the
 * step, which keeps loading from writing back.
 */
#include "PvstCfgUi.h"

#include "EditorHooks.h"
#include "EditorWidgets.h"
#include "NumberFields.h"
#include "SingleMassCfgDialog.h"

#include "foundation/HelpMapper.h"
#include "foundation/Prompts.h"
#include "foundation/SmallWidgets.h"
#include "scan/StepConfig.h"
#include "scan/StepLimits.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

using EditorWidgets::named;
using EditorWidgets::setTips;

// The name cell keeps the row's gas.
constexpr int GasRole = Qt::UserRole + 1;
// Deleting or rebuilding rows tops the table up with empty rows to this count, so it does not
// shrink below six.
constexpr int MinimumRows = 6;

} // namespace

// Compares cells as whole numbers in the default locale, the one writeRow formats with. Mass 9
// thus sorts before 10, where a comparison of texts would put "10" first. A text that is no whole
// number counts as 0, so this order suits the mass column.
bool TableItem::operator<(const QTableWidgetItem &other) const
{
    const QLocale locale;
    return locale.toInt(text()) < locale.toInt(other.text());
}

// Holds bare pointers that setupUi fills. The widgets belong to the frame, so deleting a Form
// deletes none of them.
struct PvstCfgUi::Form
{
    QVBoxLayout *verticalLayout = nullptr;
    QTableWidget *table = nullptr;
    QToolButton *addCommonGasesButton = nullptr;
    QToolButton *addButton = nullptr;
    QToolButton *editButton = nullptr;
    QLabel *detectorLabel = nullptr;
    QComboBox *detectorBox = nullptr;
    QToolButton *advOptionsButton = nullptr;
    QWidget *advOptionsContainer = nullptr;
    QCheckBox *enableBgMode = nullptr;
    QLabel *bgModeDescription = nullptr;
    QGroupBox *bgSetupGBox = nullptr;
    QLabel *bgDataFilelabel = nullptr;
    QLineEdit *bgDataFileEdit = nullptr;
    QPushButton *selectBgFileButton = nullptr;
    QGroupBox *calMethodGBox = nullptr;
    QRadioButton *dataMinusBgRadButton = nullptr;
    QRadioButton *bgMinusDataRadButton = nullptr;
    QPushButton *dataMinusBgInfo = nullptr;
    QPushButton *bgMinusDataInfo = nullptr;

    void setupUi(QFrame *frame);
};

// Object names matter beyond the layout: table, addButton, editButton, advOptionsButton,
// enableBgMode and selectBgFileButton are matched by name to on_ slots, while detectorBox and
// addCommonGasesButton are connected by pointer in build.
void PvstCfgUi::Form::setupUi(QFrame *frame)
{
    const auto tr = [](const char *text) { return PvstCfgUi::tr(text); };
    frame->setWindowTitle(tr("Frame"));
    frame->resize(311, 568);
    frame->setFrameShape(QFrame::NoFrame);
    verticalLayout = new QVBoxLayout(frame);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    const QMargins margins = verticalLayout->contentsMargins();
    verticalLayout->setContentsMargins(0, margins.top(), 0, margins.bottom());

    table = named<QTableWidget>(frame, "table");
    table->setColumnCount(3);
    table->setRowCount(MinimumRows);
    // Cells cannot be typed into; values change through the dialog of editRow or through
    // actionApplyAll, which keep the step in line with the table.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // A click marks the whole row, yet the current cell keeps its own column. actionApplyAll and
    // the context menu depend on that column.
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(true);
    // With automatic sorting a row could move as soon as its mass cell is set, and writeRow would
    // put the remaining cells into another gas's row. sortTable sorts once the rows are complete.
    table->setSortingEnabled(false);
    table->setWordWrap(false);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setMinimumSectionSize(5);
    table->horizontalHeader()->setDefaultSectionSize(40);
    table->horizontalHeader()->setSortIndicatorShown(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    verticalLayout->addWidget(table);

    auto *buttons = new QHBoxLayout;
    const auto toolButton = [frame](const char *name, const char *icon, const QString &text,
                                    const QString &tip) {
        auto *button = named<QToolButton>(frame, name);
        button->setAutoRaise(true);
        button->setIcon(QIcon(QString::fromLatin1(icon)));
        button->setText(text);
        setTips(button, tip);
        return button;
    };
    addCommonGasesButton = toolButton("addCommonGasesButton", ":/images/add-list-dimgray.png",
                                      tr(" Common Gases"), tr("Add common gases to the table"));
    addCommonGasesButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addButton = toolButton("addButton", ":/images/add-dimgray.png", tr("Add"),
                           tr("Add a new gas/mass"));
    editButton = toolButton("editButton", ":/images/edit-dimgray.png", tr("Edit"),
                            tr("Edit the gas/mass"));
    buttons->addWidget(addCommonGasesButton);
    buttons->addStretch();
    buttons->addWidget(addButton);
    buttons->addWidget(editButton);
    verticalLayout->addLayout(buttons);

    auto *detector = new QHBoxLayout;
    detectorLabel = named<QLabel>(frame, "detectorLabel");
    detectorLabel->setText(tr("Detector  "));
    detectorBox = named<QComboBox>(frame, "detectorBox");
    detector->addWidget(detectorLabel);
    detector->addWidget(detectorBox, 1);
    verticalLayout->addLayout(detector);

    advOptionsButton = named<QToolButton>(frame, "advOptionsButton");
    advOptionsButton->setText(tr("More Options"));
    advOptionsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    advOptionsButton->setAutoRaise(true);
    advOptionsButton->setArrowType(Qt::RightArrow);
    verticalLayout->addWidget(advOptionsButton);

    advOptionsContainer = named<QWidget>(frame, "advOptionsContainer");
    NumberFields::markAsFoldable(advOptionsContainer, advOptionsButton);
    auto *options = new QVBoxLayout(advOptionsContainer);
    options->setContentsMargins(0, 0, 0, 0);
    enableBgMode = named<QCheckBox>(advOptionsContainer, "enableBgMode");
    enableBgMode->setText(tr("Enable Background Subtraction"));
    bgModeDescription = named<QLabel>(advOptionsContainer, "bgModeDescription");
    bgModeDescription->setEnabled(false);
    bgModeDescription->setWordWrap(true);
    bgModeDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    options->addWidget(enableBgMode);
    options->addWidget(bgModeDescription);

    bgSetupGBox = named<QGroupBox>(advOptionsContainer, "bgSetupGBox");
    bgSetupGBox->setTitle(tr("Background Data Setup"));
    auto *setup = new QGridLayout(bgSetupGBox);
    bgDataFilelabel = named<QLabel>(bgSetupGBox, "bgDataFilelabel");
    bgDataFilelabel->setText(tr("Data File"));
    bgDataFileEdit = named<QLineEdit>(bgSetupGBox, "bgDataFileEdit");
    bgDataFileEdit->setMaxLength(StepLimits::maxPathLength);
    selectBgFileButton = named<QPushButton>(bgSetupGBox, "selectBgFileButton");
    selectBgFileButton->setText(QStringLiteral("..."));
    setTips(selectBgFileButton, tr("Select a data file"));
    setup->addWidget(bgDataFilelabel, 0, 0);
    setup->addWidget(bgDataFileEdit, 0, 1);
    setup->addWidget(selectBgFileButton, 0, 2);

    calMethodGBox = named<QGroupBox>(bgSetupGBox, "calMethodGBox");
    calMethodGBox->setTitle(tr("Calculation Method"));
    auto *method = new QGridLayout(calMethodGBox);
    method->setVerticalSpacing(2);
    // Both radio buttons get calMethodGBox as parent and so exclude each other, which lets build
    // connect dataMinusBgRadButton alone.
    const auto choice = [this, method](QRadioButton *&radio, const char *radioName,
                                       QPushButton *&info, const char *infoName,
                                       const QString &text, const QString &tip, int r) {
        radio = named<QRadioButton>(calMethodGBox, radioName);
        radio->setText(text);
        setTips(radio, tip);
        info = named<QPushButton>(calMethodGBox, infoName);
        info->setFlat(true);
        info->setIcon(QIcon(QStringLiteral(":/images/info-dimgray.png")));
        setTips(info, tip);
        method->addWidget(radio, r, 0);
        method->addWidget(info, r, 1);
    };
    choice(dataMinusBgRadButton, "dataMinusBgRadButton", dataMinusBgInfo, "dataMinusBgInfo",
           tr("Scan Data - Reference"), tr("Calculated Data = Acquired Data - Background Data"), 0);
    choice(bgMinusDataRadButton, "bgMinusDataRadButton", bgMinusDataInfo, "bgMinusDataInfo",
           tr("Reference - Scan Data"), tr("Calculated Data = Background Data - Acquired Data"), 1);
    method->setColumnStretch(0, 1);
    setup->addWidget(calMethodGBox, 1, 0, 1, 3);
    options->addWidget(bgSetupGBox);
    verticalLayout->addWidget(advOptionsContainer);

    QWidget *order[] = {table,          addCommonGasesButton, addButton,
                        editButton,     detectorBox,          advOptionsButton,
                        enableBgMode,   bgDataFileEdit,       selectBgFileButton,
                        dataMinusBgRadButton, bgMinusDataRadButton};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // Needs the widgets created and named. on_enableBgMode_toggled is live from here on, so it
    // already runs when build sets the check box.
    QMetaObject::connectSlotsByName(frame);
}

PvstCfgUi::PvstCfgUi(QWidget *parent)
    : PvstCfgUi(nullptr, parent)
{
}

PvstCfgUi::PvstCfgUi(MultiMassCfg *step, QWidget *parent)
    : BaseCfgUi(ScanMode_PressureVsTime, parent)
    , m_ui(new Form)
    , m_step(step)
{
    build();
    HelpMapper::setHelpId(this, HelpMapper::HelpId::ScanSeqSettings);
}

PvstCfgUi::~PvstCfgUi()
{
    HelpMapper::removeHelpId(this);
    delete m_ui;
}

// Fills the form from the step, then connects it. Without a step the table starts empty, the
// detector box stands on its first entry, and the connections to the step are left out.
void PvstCfgUi::build()
{
    Form &ui = *m_ui;
    ui.setupUi(this);
    setTips(ui.table, tr("Double-click to add or edit"));
    ui.editButton->setEnabled(false);

    ui.detectorBox->addItems(ScanCfg::detectorNames());
    ui.detectorBox->setCurrentIndex(0);
    if (m_step) {
        // A detector name that is not in the list gives -1 and leaves the first entry current.
        const int detector = ui.detectorBox->findText(m_step->detectorName());
        if (detector >= 0)
            ui.detectorBox->setCurrentIndex(detector);
        ui.enableBgMode->setChecked(m_step->isBgModeEnabled());
        ui.bgSetupGBox->setVisible(m_step->isBgModeEnabled());
        ui.bgDataFileEdit->setText(m_step->bgDataPath());
        if (m_step->bgCalcMethod() == 0)
            ui.dataMinusBgRadButton->setChecked(true);
        else if (m_step->bgCalcMethod() == 1)
            ui.bgMinusDataRadButton->setChecked(true);
    }
    // Reads the check box rather than the step, so the text is also set when there is no step.
    setBgDescription(ui.enableBgMode->isChecked());

    // Opened once the pane has placed the editor, so that it shows at its size.
    setOptionsOpen(false);
    // The check box is read when the timer fires, not now, so a change made in between counts.
    QTimer::singleShot(0, this, [this] { setOptionsOpen(m_ui->enableBgMode->isChecked()); });

    for (QPushButton *info : {ui.dataMinusBgInfo, ui.bgMinusDataInfo})
        info->installEventFilter(new IconButtonWatcher(info));
    setFocusProxy(ui.table);
    // Tab leaves the table for the next control in the tab order instead of going from cell to
    // cell.
    ui.table->setTabKeyNavigation(false);

    ui.table->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Mass\n(AMU)"),
                                         QStringLiteral("Scan Rate\n(AMU/s)")});
    if (m_step) {
        // Rows appear in the step's own order; sorting waits for the first add, edit or delete.
        // firstFreeRow is asked again for each gas, since the one before has filled its row.
        for (SingleMassCfg *gas : m_step->gases())
            writeRow(firstFreeRow(), gas);
    }
    fitColumns();
    // The program's style sheet pads the header's sections once the editor
    // stands in the window, after the columns were first fitted: they are
    // fitted again whenever the header's style or font changes.
    ui.table->horizontalHeader()->installEventFilter(this);

    connect(ui.detectorBox, &QComboBox::currentIndexChanged, this, &PvstCfgUi::setDetector);
    connect(ui.table, &QTableWidget::itemSelectionChanged, this,
            &PvstCfgUi::updateEditButtonStatus);
    // Moving along a row that is already selected changes the current cell but not the selection,
    // so the signal above alone would miss it.
    connect(ui.table, &QTableWidget::currentCellChanged, this, &PvstCfgUi::updateEditButtonStatus);
    connect(ui.addCommonGasesButton, &QToolButton::clicked, this, &PvstCfgUi::addCommonGases);
    connect(ui.enableBgMode, &QCheckBox::toggled, this, &PvstCfgUi::setEnableBgMode);
    connect(ui.dataMinusBgRadButton, &QRadioButton::toggled, this, &PvstCfgUi::setBgCalcMethod);
    if (m_step) {
        connect(m_step, &BaseCfg::rgaModelChanged, this, &PvstCfgUi::onRgaModelChanged);
        // Goes straight to the step without a slot of the editor. Qt drops the connection when the
        // step is destroyed, so no null test is needed.
        connect(ui.bgDataFileEdit, &QLineEdit::textChanged, m_step, &ScanCfg::setBgDataPath);
    }
    createActions();
}

// The actions are children of the editor and outlive each menu they are shown in; contextMenuEvent
// sets which are enabled before every use.
void PvstCfgUi::createActions()
{
    const auto make = [this](const char *name, const QString &text, const QString &tip) {
        auto *action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setStatusTip(tip);
        return action;
    };
    m_addAct = make("addAct", tr("Add..."), tr("Add a new gas/mass"));
    m_editAct = make("editAct", tr("Edit..."), tr("Edit the gas/mass"));
    m_applyToAllAct = make("applyToAllAct", tr("Apply Value to All..."),
                           tr("Apply the value of the selected item to all other items"));
    m_deleteAct = make("deleteAct", tr("Delete"), tr("Delete the selected item"));
    m_addCommonGasesAct
        = make("addCommonGases", tr("Add Common Gases..."), tr("Add common gases to the table"));
    // Add and Edit share one slot: actionEditRow passes on the current row, and editRow adds a gas
    // when that row has none.
    connect(m_addAct, &QAction::triggered, this, &PvstCfgUi::actionEditRow);
    connect(m_editAct, &QAction::triggered, this, &PvstCfgUi::actionEditRow);
    connect(m_applyToAllAct, &QAction::triggered, this, &PvstCfgUi::actionApplyAll);
    connect(m_deleteAct, &QAction::triggered, this, &PvstCfgUi::actionDeleteRow);
    connect(m_addCommonGasesAct, &QAction::triggered, this, &PvstCfgUi::addCommonGases);
}

// Gives null for a row number outside the table, an empty row, a missing step, or a pointer the
// step does not contain. Callers can therefore pass -1 and have to test just the result.
SingleMassCfg *PvstCfgUi::gasOfRow(int row) const
{
    const QTableWidgetItem *name = m_ui->table->item(row, NameColumn);
    if (!name || !m_step)
        return nullptr;
    auto *gas = name->data(GasRole).value<SingleMassCfg *>();
    return m_step->contains(gas) ? gas : nullptr;
}

// Returns the first row whose name cell is missing or empty, and grows the table so that one more
// row follows it. With six rows and five gases it returns row 5 and adds row 6. The row is not
// reserved: the caller must write it before asking again.
int PvstCfgUi::firstFreeRow()
{
    QTableWidget *table = m_ui->table;
    int row = 0;
    while (row < table->rowCount()) {
        const QTableWidgetItem *name = table->item(row, NameColumn);
        if (!name || name->text().isEmpty())
            break;
        ++row;
    }
    // All rows are taken: with six full rows, row 6 is added here and returned, and the next test
    // adds row 7 behind it.
    if (row == table->rowCount())
        table->insertRow(row);
    // The table keeps an empty last row once its first rows are full.
    if (row == table->rowCount() - 1)
        table->insertRow(row + 1);
    return row;
}

// Replaces the three cells of a row by new items; the table deletes the old ones, so no pointer to
// a cell may be kept across this call. A disabled gas is struck out and drawn in the disabled text
// colour.
void PvstCfgUi::writeRow(int row, SingleMassCfg *gas)
{
    const QLocale locale;
    const QString texts[] = {gas->name(), locale.toString(gas->mass()),
                             locale.toString(gas->scanRate(), 'f', 2)};
    for (int column = NameColumn; column <= ScanRateColumn; ++column) {
        // The scan-rate cell has its own method because actionApplyAll rewrites that cell alone.
        if (column == ScanRateColumn) {
            writeScanRateCell(row, texts[column], gas->isDisabled());
            continue;
        }
        auto *item = new TableItem(texts[column]);
        item->setTextAlignment(Qt::AlignCenter);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        QFont font = item->font();
        font.setStrikeOut(gas->isDisabled());
        item->setFont(font);
        item->setForeground(palette().color(
            gas->isDisabled() ? QPalette::Disabled : QPalette::Active, QPalette::Text));
        // gasOfRow finds the gas through this pointer. Changing the cell's text later keeps it,
        // while a new item set without it would cut the row off from its gas.
        if (column == NameColumn)
            item->setData(GasRole, QVariant::fromValue(gas));
        m_ui->table->setItem(row, column, item);
    }
}

// Shows the text as given, without formatting it. The old item is deleted, so a caller that takes
// the text from a cell has to copy it first.
void PvstCfgUi::writeScanRateCell(int row, const QString &text, bool disabled)
{
    auto *item = new TableItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    QFont font = item->font();
    font.setStrikeOut(disabled);
    item->setFont(font);
    item->setForeground(
        palette().color(disabled ? QPalette::Disabled : QPalette::Active, QPalette::Text));
    m_ui->table->setItem(row, ScanRateColumn, item);
}

bool PvstCfgUi::eventFilter(QObject *watched, QEvent *event)
{
    // A filter sees the event before the header handles it, so fitting now would measure the old
    // style or font. The zero timer waits until the header has taken the change.
    if (watched == m_ui->table->horizontalHeader()
        && (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange
            || event->type() == QEvent::FontChange))
        QTimer::singleShot(0, this, &PvstCfgUi::fitColumns);
    return BaseCfgUi::eventFilter(watched, event);
}

// Stretching is off while the columns are measured, so that the last one gets the width of its
// contents too; turned on again, it fills the rest of the table.
void PvstCfgUi::fitColumns()
{
    QHeaderView *header = m_ui->table->horizontalHeader();
    header->setStretchLastSection(false);
    m_ui->table->resizeColumnsToContents();
    header->setStretchLastSection(true);
}

// Rows without a mass cell go to the end, as Qt places missing items last. The gases thus stay
// together at the top, which editRow relies on when it clears them.
void PvstCfgUi::sortTable()
{
    m_ui->table->sortItems(MassColumn, Qt::AscendingOrder);
}

void PvstCfgUi::setBgDescription(bool on)
{
    m_ui->bgModeDescription->setText(EditorWidgets::bgDescription(on));
}

void PvstCfgUi::setOptionsOpen(bool open)
{
    EditorWidgets::setOptionsOpen(m_ui->advOptionsButton, m_ui->advOptionsContainer, open);
}

void PvstCfgUi::setDetector(int index)
{
    if (m_step)
        m_step->setDetectorByName(m_ui->detectorBox->itemText(index));
}

// Without a current cell, row and column are -1, item gives null and the button is disabled; an
// empty cell does the same.
void PvstCfgUi::updateEditButtonStatus()
{
    QTableWidget *table = m_ui->table;
    m_ui->editButton->setEnabled(table->item(table->currentRow(), table->currentColumn()));
}

// Adds the common gases the step does not have yet, each at a scan rate of 5. Running it a second
// time adds nothing, unless a gas was renamed, moved to another mass or deleted in between.
void PvstCfgUi::addCommonGases()
{
    if (!m_step)
        return;
    const QMap<double, QString> common = EditorHooks::commonGases();
    if (common.isEmpty())
        return;
    if (Prompts::question(this, tr("Add Common Gases"),
                          tr("Do you want to add common gases to the table?"),
                          QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
        != QMessageBox::Ok)
        return;
    bool added = false;
    for (auto it = common.cbegin(); it != common.cend(); ++it) {
        // The key is cut to a whole mass, so 28.5 would become 28. Two keys can then give the same
        // mass, which is why the test below compares the name as well.
        const int mass = int(it.key());
        const QList<SingleMassCfg *> &gases = m_step->gases();
        const bool present = std::any_of(gases.cbegin(), gases.cend(), [&](const auto *gas) {
            return gas->mass() == mass && gas->name() == it.value();
        });
        if (present)
            continue;
        // Created without a parent; addGas hands it to the step below.
        auto *gas = new SingleMassCfg(nullptr);
        gas->setName(it.value());
        gas->setMass(mass);
        gas->setScanRate(5.0);
        writeRow(firstFreeRow(), gas);
        m_step->addGas(gas);
        added = true;
    }
    if (added) {
        fitColumns();
        sortTable();
    }
}

void PvstCfgUi::setEnableBgMode(bool on)
{
    setBgDescription(on);
    if (m_step)
        m_step->setBgModeEnabled(on);
}

void PvstCfgUi::setBgCalcMethod(bool dataMinusBgOn)
{
    if (m_step)
        m_step->setBgCalcMethod(dataMinusBgOn ? 0 : 1);
}

// Takes the model number as the highest mass. On a change to 200, a gas at mass 250 moves to 200
// and its name gets a star; a later change to 100 moves it again and adds a second star. Going
// back to a larger model restores neither mass nor name.
void PvstCfgUi::onRgaModelChanged(int model)
{
    if (!m_step)
        return;
    QTableWidget *table = m_ui->table;
    for (int row = 0; row < table->rowCount(); ++row) {
        SingleMassCfg *gas = gasOfRow(row);
        if (!gas || gas->mass() <= model)
            continue;
        gas->setMass(model);
        gas->setName(gas->name() + QLatin1Char('*'));
        // setText keeps the gas pointer and font of the cell. Rows sorted by mass need no new
        // sort, as the masses above the limit all become the same highest value.
        table->item(row, NameColumn)->setText(gas->name());
        table->item(row, MassColumn)->setText(QLocale().toString(model));
    }
}

void PvstCfgUi::actionEditRow()
{
    editRow(m_ui->table->currentRow());
}

// Asks for a gas in a dialog and stores the answer if it is accepted. A row with a gas has it
// replaced; any other row, -1 included, adds a new gas in the first free row, which need not be
// the row passed in.
void PvstCfgUi::editRow(int row)
{
    QTableWidget *table = m_ui->table;
    SingleMassCfg *gas = gasOfRow(row);
    const std::unique_ptr<SingleMassCfgDialog> dialog(new SingleMassCfgDialog(gas, m_step, this));
    if (Prompts::execDialog(dialog.get()) == QDialog::Accepted) {
        // The values go into a new object, and the old gas stays unchanged until modifyGas
        // exchanges the two.
        auto *edited = new SingleMassCfg(nullptr);
        edited->setName(dialog->gasName());
        edited->setMass(dialog->mass());
        edited->setScanRate(dialog->scanRate());
        edited->setDisabled(dialog->isGasDisabled());
        if (gas) {
            // Writing the row first points its name cell at the new gas. From then until modifyGas
            // has run, gasOfRow gives null for this row.
            writeRow(row, edited);
            if (m_step)
                m_step->modifyGas(gas, edited);
        } else {
            writeRow(firstFreeRow(), edited);
            if (m_step)
                m_step->addGas(edited);
            fitColumns();
        }
        if (dialog->appliesToAll() && m_step) {
            // Clears the filled rows from the top and writes them anew from the step, which by now
            // has the edited gas too. With three gases in six rows, three empty rows remain;
            // writing the third gas adds a fourth, and the count is then set back to six.
            while (table->rowCount() > 0 && table->item(0, MassColumn))
                table->removeRow(0);
            for (SingleMassCfg *each : m_step->gases()) {
                each->setScanRate(dialog->scanRate());
                writeRow(firstFreeRow(), each);
            }
            if (table->rowCount() < MinimumRows)
                table->setRowCount(MinimumRows);
        }
        // Without a step nothing owns it: the table keeps only its texts.
        if (!m_step)
            delete edited;
        // Filling an empty current cell moves neither the current cell nor the selection, so no
        // signal would enable the Edit button.
        updateEditButtonStatus();
    }
    sortTable();
}

// Copies the scan rate of the current cell to the step's gases. It works from the scan-rate column
// alone and does nothing on an empty cell.
void PvstCfgUi::actionApplyAll()
{
    QTableWidget *table = m_ui->table;
    const QTableWidgetItem *cell = table->currentItem();
    if (!cell || table->currentColumn() != ScanRateColumn)
        return;
    // A copy, because writeScanRateCell deletes the item it came from when the loop reaches that
    // row.
    const QString text = cell->text();
    // The step is tested after the answer, as it can go away while the question is open and the
    // QPointer is then null.
    if (Prompts::question(this, tr("Apply to All"),
                          tr("Do you want to apply the scan rate value of %1 to all?").arg(text),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton)
            != QMessageBox::Yes
        || !m_step)
        return;
    // Read with the same locale that writeRow formats with, so a decimal comma or a group
    // separator is understood. The gases get the rate as shown: a cell with 5.00 gives 5.
    const double rate = QLocale().toDouble(text);
    for (int row = 0; row < table->rowCount(); ++row) {
        if (SingleMassCfg *gas = gasOfRow(row)) {
            gas->setScanRate(rate);
            writeScanRateCell(row, text, gas->isDisabled());
        }
    }
    // Gases without a row still take the rate.
    for (SingleMassCfg *gas : m_step->gases())
        gas->setScanRate(rate);
}

// Removes the current row and its gas, if it has one; an empty row is removed just the same. From
// six rows the count falls to five and is topped up to six, while seven become six and stay so.
void PvstCfgUi::actionDeleteRow()
{
    QTableWidget *table = m_ui->table;
    const int row = table->currentRow();
    if (row < 0)
        return;
    // Has to be read before removeRow, which deletes the name cell that carries the pointer.
    SingleMassCfg *gas = gasOfRow(row);
    table->removeRow(row);
    if (table->rowCount() < MinimumRows)
        table->setRowCount(MinimumRows);
    if (gas && m_step)
        m_step->removeGas(gas);
    sortTable();
    updateEditButtonStatus();
}

void PvstCfgUi::on_table_cellDoubleClicked(int row, int column)
{
    Q_UNUSED(column)
    editRow(row);
}

void PvstCfgUi::on_addButton_clicked()
{
    // Always a new gas: once the empty last row was deleted, the last row
    // holds a gas that Add must not replace.
    editRow(-1);
}

void PvstCfgUi::on_editButton_clicked()
{
    // No current row gives -1, which editRow would take as a request for a new gas, so it is
    // stopped here.
    const int row = m_ui->table->currentRow();
    if (row >= 0)
        editRow(row);
}

void PvstCfgUi::on_advOptionsButton_clicked()
{
    EditorWidgets::toggleOptions(m_ui->advOptionsButton, m_ui->advOptionsContainer);
}

void PvstCfgUi::on_enableBgMode_toggled(bool on)
{
    m_ui->bgSetupGBox->setVisible(on);
}

void PvstCfgUi::on_selectBgFileButton_clicked()
{
    EditorWidgets::chooseBgDataFile(this, m_ui->bgDataFileEdit);
}

// Keys arrive here once the focused child has left them unhandled. Enter opens the dialog for the
// current row and is then passed on to the base class; Delete is accepted and ends here.
void PvstCfgUi::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
        actionEditRow();
        break;
    case Qt::Key_Delete:
        actionDeleteRow();
        event->accept();
        return;
    default:
        break;
    }
    BaseCfgUi::keyPressEvent(event);
}

// Shows the menu for a click within the table's height and below its header. The position is first
// mapped into the table, because the event gives it relative to the editor and the header's
// geometry is relative to the table.
void PvstCfgUi::contextMenuEvent(QContextMenuEvent *event)
{
    QTableWidget *table = m_ui->table;
    const QPoint inTable = table->mapFrom(this, event->pos());
    const int headerBottom = table->horizontalHeader()->geometry().bottom();
    if (inTable.y() <= headerBottom || inTable.y() > table->height())
        return;
    // The entries follow the current cell, not the mouse position: an empty cell offers Add, a
    // filled one Edit and Delete, and a filled scan-rate cell also the apply-to-all entry.
    const QTableWidgetItem *cell = table->item(table->currentRow(), table->currentColumn());
    m_addAct->setEnabled(!cell);
    m_editAct->setEnabled(cell);
    m_applyToAllAct->setEnabled(cell && table->currentColumn() == ScanRateColumn);
    m_deleteAct->setEnabled(cell);
    // popup returns at once, so the menu has to live on the heap and deletes itself when closed.
    // The actions stay, as addAction does not take ownership of them.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("contextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(m_addAct);
    menu->addAction(m_editAct);
    menu->addAction(m_applyToAllAct);
    menu->addAction(m_deleteAct);
    menu->addSeparator();
    menu->addAction(m_addCommonGasesAct);
    menu->popup(event->globalPos());
}
