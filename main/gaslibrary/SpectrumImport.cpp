/*
 * Turns one scan of a recorded spectrum file into a gas record. The scan is read and plotted, its
 * values at or above a threshold become fragments, and these can be edited in a three-row table
 * before the dialog is accepted. The file is read from the event loop after construction, and the
 * plot and its tool bar are made from the configuration that read returns. The species object
 * holds the fragments and the table is a view of it: a handler changes the species first and then
 * refills the table. Import takes the fragments in hand or, without them, reads the chosen scan
 * again.
 */
#include "SpectrumImport.h"

#include "GasLibViewSupport.h"
#include "MassData.h"
#include "MassIntensityInput.h"
#include "NumberFields.h"
#include "NumberText.h"
#include "SpinBoxes.h"
#include "foundation/EnumTexts.h"
#include "foundation/HelpMapper.h"
#include "foundation/NumberFieldCheck.h"
#include "foundation/Prompts.h"
#include "foundation/SmallWidgets.h"
#include "scan/RunDataFile.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"
#include "scanplots/PreviewPlots.h"
#include "scanviews/RgaPlotToolBar.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

// Keeps the double a cell was made from, because the cell's text is rounded to four decimals, or
// to two in scientific form for small values.
constexpr int ExactValueRole = Qt::UserRole + 1;
// A fragment is a column of the table, so one column index serves all three rows and the species'
// lists of masses and intensities.
enum FragmentRow { MassRow = 0, IntensityRow = 1, PercentageRow = 2 };

// An intensity of the fragment table, or a peak threshold, the dialog takes.
const CellNumbers importIntensities {-0.001, 1.0, 30};

// Shares its limits with the delegate on the intensity row, so the cell editor, the change handler
// and the threshold test at import accept the same numbers. Change the limits in the constant, not
// here.
bool acceptableIntensity(const QString &text)
{
    return importIntensities.takes(text);
}

// The negative width pads the label on the right to 20 characters: "Detector:" has 9 and gets 11
// spaces, so the values line up in a fixed-width face. The value is escaped because the label
// showing it reads HTML, and a file path may hold an ampersand.
QString summaryLine(const QString &label, const QString &value)
{
    return QStringLiteral("%1 %2").arg(label, -20).arg(value.toHtmlEscaped());
}

// The scan settings: whole where the screen has room for them beside the
// plot; on a short screen they scroll, keeping two lines, and the plot keeps
// its room.
class SummaryScrollArea : public QScrollArea
{
public:
    explicit SummaryScrollArea(QWidget *parent)
        : QScrollArea(parent)
    {
        // The contents follow the width of the view; otherwise they would keep their own size and
        // the label's layout would not adapt to the dialog.
        setWidgetResizable(true);
    }

    // Asks for the full size of the contents plus the frame on both sides, where the base class
    // caps its hint. minimumSizeHint() and showScanSettings() both build on this height.
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        QSize size = widget()->sizeHint() + QSize(frame, frame);
        // A sideways bar takes its height from the view, so without this the last line would no
        // longer fit.
        if (horizontalScrollBar()->isVisible())
            size.rheight() += horizontalScrollBar()->sizeHint().height();
        return size;
    }

    QSize minimumSizeHint() const override
    {
        // Two lines of the settings' own text, preformatted in the
        // fixed-width face. A sideways bar comes only with a line wider
        // than the view, and the lines then scroll under it.
        QFont text = font();
        text.setFamilies({QStringLiteral("monospace")});
        // Two text lines, both frame edges and the layout's top margin: with a line spacing of 16,
        // a frame of 1 and a margin of 9 this is 32 + 2 + 9 = 43.
        const int lines = 2 * QFontMetrics(text).lineSpacing() + 2 * frameWidth()
            + (widget() && widget()->layout() ? widget()->layout()->contentsMargins().top() : 0);
        // Contents shorter than two lines lower the minimum to their own height, so the minimum
        // does not exceed the size hint.
        return QSize(QScrollArea::minimumSizeHint().width(), std::min(lines, sizeHint().height()));
    }
};

} // namespace

// Builds the widgets, gives them defaults, and only then connects them. Reading the file is left
// to the event loop, so after construction the dialog has neither a configuration nor a plot yet.
SpectrumImport::SpectrumImport(const QString &path, QWidget *parent)
    : QDialog(parent)
    , m_path(path)
{
    buildForm();
    setWindowTitle(GasLibViews::titleWithPath(tr("Import RGA Mass Spectrum"), path));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    m_summaryLabel->clear();
    m_summaryContainer->hide();
    // Holds until loadFile() knows the number of scans and lowers it.
    m_selectedScanSpinBox->setMaximum(INT_MAX);
    m_sensFactorSpinBox->setValue(1.0);
    m_chemNameLineEdit->setText(tr("Untitled"));
    m_scanSettingsButton->setArrowType(Qt::RightArrow);
    m_plotContainer->setMinimumHeight(400);
    GasLibViews::keepPlotContainerOnScreen(this, m_plotContainer);
    m_fragmentTable->setRowCount(3);
    m_fragmentTable->setVerticalHeaderLabels({tr("Mass"), tr("Intensity"), tr("Percentage")});
    m_fragmentTable->resizeRowsToContents();
    m_fragmentTable->setColumnCount(0);

    QTimer::singleShot(0, this, &SpectrumImport::adjustLayout);
    // Comes after the defaults above, so that setting them does not run the handlers.
    connectControls();
    // Has to exist before the deferred loadFile() runs, since the reader fills it through a
    // reference.
    m_scan = std::make_unique<SpectrumScan>();
    // Deferred because a failed read closes the dialog with reject(), which in the constructor
    // would come before the dialog is shown.
    QTimer::singleShot(0, this, &SpectrumImport::loadFile);
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::GasLibImportRgaData);
}

// Defined here, where the included headers make the scan, configuration and species types
// complete, as deleting them through the smart pointers requires.
SpectrumImport::~SpectrumImport() = default;

// Creates widgets, layouts and the tab order but connects no dialog handlers; the constructor sets
// the defaults and calls connectControls() afterwards.
void SpectrumImport::buildForm()
{
    setObjectName(QStringLiteral("SpectrumImport"));
    resize(634, 447);

    m_plotContainer = GasLibViews::makePlotContainer(this);

    m_scanSettingsButton = new QToolButton(this);
    m_scanSettingsButton->setObjectName(QStringLiteral("scanSettingsButton"));
    m_scanSettingsButton->setText(tr("Scan Settings"));
    m_scanSettingsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_scanSettingsButton->setAutoRaise(true);
    m_scanSettingsButton->setToolTip(tr("Show scan settings of the collected data"));

    auto *summaryScroll = new SummaryScrollArea(this);
    m_summaryContainer = summaryScroll;
    m_summaryContainer->setObjectName(QStringLiteral("summaryContainer"));
    m_summaryContainer->setFrameShape(QFrame::StyledPanel);
    m_summaryContainer->setFrameShadow(QFrame::Raised);
    auto *summaryContents = new QWidget;
    m_summaryLabel = new QLabel(summaryContents);
    m_summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    m_summaryLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_summaryLabel->setWordWrap(true);
    // Set explicitly because summaryText() delivers an HTML block; the summary does not depend on
    // the label detecting the format.
    m_summaryLabel->setTextFormat(Qt::RichText);
    auto *summaryLayout = new QVBoxLayout(summaryContents);
    summaryLayout->addWidget(m_summaryLabel);
    // The scroll area takes ownership of the contents, which were made without a parent. Their
    // layout has to be in place before this call, or they would not show.
    summaryScroll->setWidget(summaryContents);

    // Import options.
    const QString scanTip
        = tr("There may be multiple scans in the data file. \nSelect one scan to import.");
    const QString rangeTip = tr("Select the relevant mass range to import");
    const QString thresholdTip
        = tr("An intensity that equals or is above the threshold \nis considered a peak. Use "
             "Shift + Mouse-move \nin the plot to quickly change the value.");
    const auto label = [this](const char *name, const QString &text, const QString &tip) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setToolTip(tip);
        return l;
    };
    auto *optionsGroupBox = new QGroupBox(tr("Select Import Options"), this);
    optionsGroupBox->setObjectName(QStringLiteral("optionsGroupBox"));
    m_selectedScanSpinBox = new SpinBox(this);
    m_selectedScanSpinBox->setObjectName(QStringLiteral("selectedScanSpinBox"));
    // The box counts scans from 1, while m_currentIndex and the reader count from 0; code that
    // moves a number between them adds or subtracts one.
    m_selectedScanSpinBox->setMinimum(1);
    m_selectedScanSpinBox->setToolTip(scanTip);
    m_fromMassSpinBox = new SpinBox(this);
    m_fromMassSpinBox->setObjectName(QStringLiteral("fromMassSpinBox"));
    m_toMassSpinBox = new SpinBox(this);
    m_toMassSpinBox->setObjectName(QStringLiteral("toMassSpinBox"));
    for (QSpinBox *box : {m_fromMassSpinBox, m_toMassSpinBox}) {
        box->setRange(1, 320);
        box->setToolTip(rangeTip);
    }
    m_thresholdLineEdit = new QLineEdit(this);
    m_thresholdLineEdit->setObjectName(QStringLiteral("thresholdLineEdit"));
    NumberFields::markAsNumberField(m_thresholdLineEdit);
    m_thresholdLineEdit->setToolTip(thresholdTip);
    m_thresholdUnitLabel = label("thresholdUnitLabel", tr("Torr"), QString());
    m_thresholdInfo = new QPushButton(this);
    m_thresholdInfo->setObjectName(QStringLiteral("thresholdInfo"));
    m_thresholdInfo->setIcon(QIcon(QStringLiteral(":/images/info-dimgray.png")));
    m_thresholdInfo->setFlat(true);
    // Reached with Tab but not by a click, so clicking the icon does not take the focus from the
    // threshold field and end its edit.
    m_thresholdInfo->setFocusPolicy(Qt::TabFocus);
    m_thresholdInfo->setAutoDefault(false);
    m_thresholdInfo->setToolTip(thresholdTip);
    m_thresholdInfo->installEventFilter(new IconButtonWatcher(m_thresholdInfo));

    auto *options = new QGridLayout(optionsGroupBox);
    options->addWidget(label("importScanLabel", tr("Scan to Import"), scanTip), 0, 0);
    options->addWidget(m_selectedScanSpinBox, 0, 1);
    options->addWidget(label("massRangeLabel", tr("Mass Range"), rangeTip), 1, 0);
    auto *range = new QHBoxLayout;
    range->addWidget(label("fromLabel", tr("From"), QString()));
    range->addWidget(m_fromMassSpinBox);
    range->addWidget(label("toLabel", tr("To"), QString()));
    range->addWidget(m_toMassSpinBox);
    options->addLayout(range, 1, 1);
    options->addWidget(label("thresholdLabel", tr("Peak Threshold"), thresholdTip), 2, 0);
    auto *threshold = new QHBoxLayout;
    threshold->addWidget(m_thresholdLineEdit);
    threshold->addWidget(m_thresholdUnitLabel);
    threshold->addWidget(m_thresholdInfo);
    options->addLayout(threshold, 2, 1);

    // Extract.
    m_extractButton = new QToolButton(this);
    m_extractButton->setObjectName(QStringLiteral("extractButton"));
    m_extractButton->setIcon(QIcon(QStringLiteral(":/images/triangle-right-blue.png")));
    m_extractButton->setIconSize(QSize(30, 30));
    m_extractButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const QString extractTip = tr("Extract peaks from scan data based on import options");
    m_extractButton->setToolTip(extractTip);
    auto *extractLabel = label("extractLabel", tr("Extract"), extractTip);
    extractLabel->setAlignment(Qt::AlignCenter);
    auto *extract = new QVBoxLayout;
    extract->addStretch();
    extract->addWidget(m_extractButton, 0, Qt::AlignHCenter);
    extract->addWidget(extractLabel);
    extract->addStretch();

    // Fragments.
    const auto toolButton = [this](const char *name, const QString &text, const char *icon,
                                   const QString &tip) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setIcon(QIcon(QLatin1String(icon)));
        button->setToolTip(tip);
        button->setAutoRaise(true);
        return button;
    };
    m_addMassButton
        = toolButton("addMassButton", tr("Add"), ":/images/add-dimgray.png", tr("Add a new mass"));
    m_removeMassButton = toolButton("removeMassButton", tr("Remove"), ":/images/minus-dimgray.png",
                                    tr("Remove the selected mass"));
    m_fragmentTable = new QTableWidget(this);
    m_fragmentTable->setObjectName(QStringLiteral("fragmentTable"));
    m_fragmentTable->horizontalHeader()->setVisible(false);
    m_fragmentTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_fragmentTable->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The bar is there even when the columns fit, so the height that adjustLayout() fixes stays
    // right when fragments are added later.
    m_fragmentTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_fragmentTable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // An intensity that is no number the table takes is refused in a box
    // that names the row when its editor closes, the cell keeping its number.
    const auto intensities = [](const QModelIndex &) { return importIntensities; };
    m_fragmentTable->setItemDelegateForRow(
        IntensityRow, new NumberTextDelegate(intensities, Qt::Vertical, m_fragmentTable));
    m_normalizeButton = new QPushButton(tr("Normalize Intensities"), this);
    m_normalizeButton->setObjectName(QStringLiteral("normalizeButton"));
    m_clearFragmentsButton = new QPushButton(tr("Clear"), this);
    m_clearFragmentsButton->setObjectName(QStringLiteral("clearFragmentsButton"));
    auto *fragmentHeader = new QHBoxLayout;
    fragmentHeader->addWidget(label("fragmentLabel", tr("Fragments"), QString()));
    fragmentHeader->addStretch();
    fragmentHeader->addWidget(m_addMassButton);
    fragmentHeader->addWidget(m_removeMassButton);
    auto *fragmentButtons = new QHBoxLayout;
    fragmentButtons->addStretch();
    fragmentButtons->addWidget(m_normalizeButton);
    fragmentButtons->addWidget(m_clearFragmentsButton);
    auto *fragments = new QVBoxLayout;
    fragments->addLayout(fragmentHeader);
    fragments->addWidget(m_fragmentTable);
    fragments->addLayout(fragmentButtons);

    auto *extractContainer = new QWidget(this);
    extractContainer->setObjectName(QStringLiteral("extractContainer"));
    auto *extractGrid = new QGridLayout(extractContainer);
    extractGrid->setContentsMargins(0, 0, 0, 0);
    extractGrid->addWidget(optionsGroupBox, 0, 0);
    extractGrid->addLayout(extract, 0, 1);
    extractGrid->addLayout(fragments, 0, 2);
    extractGrid->setColumnStretch(2, 1);

    // Attributes.
    auto *attributesGroupBox = new QGroupBox(tr("Specify Chemical Attributes"), this);
    attributesGroupBox->setObjectName(QStringLiteral("attributesGroupBox"));
    const auto lineEdit = [this](const char *name, int minimumWidth) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        if (minimumWidth > 0)
            edit->setMinimumWidth(minimumWidth);
        return edit;
    };
    m_chemNameLineEdit = lineEdit("chemNameLineEdit", 200);
    m_commentsLineEdit = lineEdit("commentsLineEdit", 200);
    m_mwEdit = lineEdit("mwEdit", 0);
    NumberFields::markAsNumberField(m_mwEdit);
    m_molFormulaLineEdit = lineEdit("molFormulaLineEdit", 0);
    m_casLineEdit = lineEdit("CASLineEdit", 110);
    m_sensFactorSpinBox = new DoubleSpinBox(this);
    m_sensFactorSpinBox->setObjectName(QStringLiteral("sensFactorSpinBox"));
    m_sensFactorSpinBox->setDecimals(3);
    m_sensFactorSpinBox->setRange(0.001, 1000.0);
    auto *attributes = new QGridLayout(attributesGroupBox);
    const auto field = [&](int row, int column, int span, QLabel *l, QWidget *w) {
        // A label right above its field: the dialog fits a short screen.
        auto *box = new QVBoxLayout;
        box->setSpacing(2);
        box->addWidget(l);
        box->addWidget(w);
        attributes->addLayout(box, row, column, 1, span);
    };
    field(0, 0, 2, label("chemNameLabel", tr("Chemical Name"), QString()), m_chemNameLineEdit);
    field(0, 2, 2, label("commentsLabel", tr("Comments"), QString()), m_commentsLineEdit);
    field(1, 0, 1, label("mwLabel", tr("Molecular Weight"), QString()), m_mwEdit);
    field(1, 1, 1, label("molFormulaLabel", tr("Chemical Formula"), QString()),
          m_molFormulaLineEdit);
    field(1, 2, 1, label("casLabel", tr("CAS Registry Number"), QString()), m_casLineEdit);
    field(1, 3, 1, label("sensFactorLabel", tr("Sensitivity Factor"), QString()),
          m_sensFactorSpinBox);

    m_importButton = new QPushButton(tr("Import"), this);
    m_importButton->setObjectName(QStringLiteral("importButton"));
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Push buttons in a QDialog are auto-default, so Enter in a line edit could press one of them
    // and, say, import while a value is still being typed.
    for (QPushButton *button : {m_normalizeButton, m_clearFragmentsButton, m_importButton,
                                m_cancelButton})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_importButton);
    buttons->addWidget(m_cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_plotContainer);
    layout->addWidget(m_scanSettingsButton, 0, Qt::AlignLeft);
    layout->addWidget(m_summaryContainer);
    layout->addWidget(extractContainer);
    layout->addWidget(attributesGroupBox);
    layout->addLayout(buttons);

    QWidget *order[] = {m_selectedScanSpinBox, m_fromMassSpinBox,   m_toMassSpinBox,
                        m_thresholdLineEdit,   m_extractButton,     m_addMassButton,
                        m_removeMassButton,    m_fragmentTable,     m_normalizeButton,
                        m_clearFragmentsButton, m_chemNameLineEdit, m_molFormulaLineEdit,
                        m_casLineEdit,         m_sensFactorSpinBox, m_importButton,
                        m_cancelButton};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// The scan box is not connected here. loadFile() does that once the box has its range and value
// from the file, so that earlier changes do not request a scan.
void SpectrumImport::connectControls()
{
    connect(m_scanSettingsButton, &QToolButton::clicked, this, &SpectrumImport::showScanSettings);
    connect(m_thresholdLineEdit, &QLineEdit::editingFinished, this,
            &SpectrumImport::onThresholdEditingFinished);
    connect(m_extractButton, &QToolButton::clicked, this, &SpectrumImport::extractFragments);
    connect(m_removeMassButton, &QToolButton::clicked, this, &SpectrumImport::removeMass);
    connect(m_addMassButton, &QToolButton::clicked, this, &SpectrumImport::addNewMass);
    // itemChanged is also emitted when code writes a cell, not just when the user does. Code that
    // sets items or their data therefore blocks the table's signals first, or it would run the
    // handler again.
    connect(m_fragmentTable, &QTableWidget::itemChanged, this,
            &SpectrumImport::onFragmentIntensityChanged);
    connect(m_normalizeButton, &QPushButton::clicked, this, &SpectrumImport::normalizeIntensities);
    connect(m_clearFragmentsButton, &QPushButton::clicked, this,
            &SpectrumImport::clearFragmentTable);
    connect(m_importButton, &QPushButton::clicked, this, &SpectrumImport::import);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The text has to be remembered before an edit starts, because itemChanged arrives when the
    // old text is already gone.
    connect(m_fragmentTable, &QTableWidget::itemActivated, this, &SpectrumImport::rememberText);
    connect(m_fragmentTable, &QTableWidget::itemDoubleClicked, this,
            &SpectrumImport::rememberText);
    // Typing into a cell starts an edit without activating it first.
    connect(m_fragmentTable, &QTableWidget::currentItemChanged, this,
            [this](QTableWidgetItem *current) { rememberText(current); });
}

// Measures the table once at its natural height and fixes it there. The adjust policy is switched
// on for the measurement and off again afterwards, so columns added later do not change the
// table's size. The dialog then gets a width of 1000 and keeps its height.
void SpectrumImport::adjustLayout()
{
    m_fragmentTable->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_fragmentTable->adjustSize();
    // The height its three rows and the scroll bar under them need, also
    // where a short screen leaves the dialog less than it asks for: the
    // plot gives way, not the rows.
    const int rowsHeight = m_fragmentTable->sizeHint().height();
    adjustSize();
    m_fragmentTable->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    m_fragmentTable->setFixedHeight(std::max(rowsHeight, m_fragmentTable->frameGeometry().height()));
    resize(1000, height());
}

// The remembered text has two uses in onFragmentIntensityChanged(): it is put back when an entry
// is refused, and a cell that still shows it counts as unchanged.
void SpectrumImport::rememberText(QTableWidgetItem *item)
{
    if (item)
        m_rememberedText = item->text();
}

void SpectrumImport::showReadFailure(int code)
{
    GasLibViews::critical(this, tr("Error"),
                          tr("Failed to read file %1.\nReason: %2")
                              .arg(m_path, errorText(code, QStringLiteral("instrument"))));
}

// Runs from the event loop, reads the file for the first time and fills the form from its
// configuration. A failed read shows the reason and closes the dialog. A configuration that is not
// a MassRangeCfg leaves the form without summary, mass range and plot.
void SpectrumImport::loadFile()
{
    m_cfg.reset();
    int result = 0;
    {
        const GasLibViews::WaitCursor wait;
        BaseCfg *cfg = nullptr;
        result = RunDataFileReader::readSpectrumScan(m_path, &cfg, *m_scan, &m_scanCount,
                                                     &m_dataUnit, -1);
        // Takes ownership before the result is tested, so a configuration handed back together
        // with an error is freed as well.
        m_cfg.reset(cfg);
    }
    // The first read counts as the last scan: with 12 scans the index is 11 and the box shows 12.
    // Without scans the index is -1, and the navigation handlers return early on the zero count.
    m_currentIndex = m_scanCount - 1;
    m_loaded = true;
    if (result != 0) {
        showReadFailure(result);
        reject();
        return;
    }
    m_summaryLabel->clear();
    const auto *cfg = qobject_cast<const MassRangeCfg *>(m_cfg.get());
    if (!cfg)
        return;
    m_summaryLabel->setText(summaryText(*cfg));
    m_selectedScanSpinBox->setMaximum(std::max(1, m_scanCount));
    m_selectedScanSpinBox->setValue(std::max(1, m_scanCount));
    m_fromMassSpinBox->setValue(cfg->startMass());
    m_toMassSpinBox->setValue(cfg->stopMass());
    m_thresholdUnitLabel->setText(pressureUnitNames.value(m_dataUnit));
    // At zero, values of zero and above become fragments, while negative ones and NaN are left
    // out.
    m_thresholdLineEdit->setText(QStringLiteral("0"));
    m_importButton->setEnabled(m_scanCount >= 1);
    // Connected after the box got its value, so that setting it does not read the scan a second
    // time. The value 3 in the box asks for index 2.
    connect(m_selectedScanSpinBox, &QSpinBox::valueChanged, this,
            [this](int value) { onNavJumpedTo(value - 1); });
    createPreviewPlots();
}

// Averaging and background lines appear only when the configuration has them enabled. The label
// for the number of scans depends on the averaging function: linear averaging names N scans, the
// others a depth.
QString SpectrumImport::summaryText(const MassRangeCfg &cfg) const
{
    const QLocale locale;
    // Rich text collapses runs of spaces and line breaks; the pre element keeps the padding of
    // summaryLine() and the newlines of the final join.
    QStringList lines {QStringLiteral("<pre>")};
    lines << summaryLine(tr("Scan Mode:"), cfg.modeName());
    lines << summaryLine(tr("Mass Range:"), QStringLiteral("%L1-%L2").arg(cfg.startMass()).arg(cfg.stopMass()));
    lines << summaryLine(tr("Scan Rate:"), locale.toString(cfg.scanRate(), 'f', 2));
    lines << summaryLine(tr("Detector:"), cfg.detectorName());
    if (cfg.isAveragingEnabled()) {
        lines << summaryLine(tr("Data Averaging:"), tr("Enabled"));
        lines << summaryLine(tr("Averaging Function") + QLatin1Char(':'),
                             averagingFunctionText(cfg.averagingFunction()));
        lines << summaryLine((cfg.averagingFunction() == AvgFunction_Linear
                                  ? tr("Averaging over N Scans")
                                  : tr("Averaging Depth"))
                                 + QLatin1Char(':'),
                             locale.toString(cfg.averagingNScan()));
    }
    if (cfg.isBgModeEnabled()) {
        lines << summaryLine(tr("BG Subtraction:"), tr("Enabled"));
        lines << summaryLine(tr("BG Calc Method:"), cfg.bgCalcMethodName());
        lines << summaryLine(tr("BG Data:"), cfg.bgDataPath());
    }
    lines << QStringLiteral("</pre>");
    return lines.join(QLatin1Char('\n'));
}

// Mode 2 gets a histogram plot and mode 1 an analog plot; with another mode m_plot stays null. The
// methods that pass something to the plot cast it first, and a cast of null yields null, so they
// do nothing then. The plot is given raw pointers to the scan and the configuration, which is why
// both objects are kept and refilled later rather than replaced.
void SpectrumImport::createPreviewPlots()
{
    auto *cfg = qobject_cast<MassRangeCfg *>(m_cfg.get());
    if (!cfg || (cfg->mode() != 1 && cfg->mode() != 2))
        return;
    if (cfg->mode() == 2) {
        auto *plot = new LiteHistogramPlot(m_scan.get(), cfg, m_dataUnit, this);
        connect(plot, &LiteHistogramPlot::sampleSelected, this,
                &SpectrumImport::onPlotSampleSelected);
        m_plot = plot;
    } else {
        auto *plot = new LiteAnalogPlot(m_scan.get(), cfg, m_dataUnit, this);
        connect(plot, &LiteAnalogPlot::sampleSelected, this,
                &SpectrumImport::onPlotSampleSelected);
        m_plot = plot;
    }
    setPlotTitle();
    m_plot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_navBar = new OfflinePlotToolBar(m_scanCount, this);

    // Both branches above stored a plot of this base type, so the static cast holds. The request
    // for another scan is a signal of the concrete classes and is connected by type below.
    auto *plot = static_cast<VoidPlot *>(m_plot.data());
    if (auto *analog = qobject_cast<LiteAnalogPlot *>(plot))
        connect(analog, &LiteAnalogPlot::nextScanRequested, m_navBar, &OfflinePlotToolBar::moveBy);
    else if (auto *histogram = qobject_cast<LiteHistogramPlot *>(plot))
        connect(histogram, &LiteHistogramPlot::nextScanRequested, m_navBar,
                &OfflinePlotToolBar::moveBy);
    connect(m_navBar, &BaseNavPanel::jumpedTo, this, &SpectrumImport::onNavJumpedTo);
    connect(m_navBar, &BaseNavPanel::forward, this, &SpectrumImport::onNavForward);
    connect(m_navBar, &BaseNavPanel::backward, this, &SpectrumImport::onNavBackward);
    connect(m_navBar, &RgaPlotToolBar::fullScaleRequested, plot, &VoidPlot::zoomFullScale);
    connect(m_navBar, &RgaPlotToolBar::editCustomScaleRequested, plot, &VoidPlot::editCustomScale);
    connect(m_navBar, &RgaPlotToolBar::loadCustomScaleRequested, plot,
            &VoidPlot::loadCustomScaleMenu);
    connect(m_navBar, &RgaPlotToolBar::logScaleRequested, plot, &VoidPlot::setLogScale);
    connect(m_navBar, &RgaPlotToolBar::showMarkerLabelRequested, plot,
            &VoidPlot::setMarkerLabelVisible);
    // The way back, from plot to bar: a scale or label setting changed by something other than the
    // bar still shows in its buttons.
    connect(plot, &VoidPlot::logScaleToggled, m_navBar, &RgaPlotToolBar::setLogScaleChecked);
    connect(plot, &VoidPlot::markerLabelVisibleToggled, m_navBar,
            &RgaPlotToolBar::setMarkerLabelChecked);
    // The bar shows the plot's own state, not the preferences' defaults.
    m_navBar->setLogScaleChecked(plot->isLogScale());
    m_navBar->setMarkerLabelChecked(plot->isMarkerLabelVisible());

    // As in the gas editor's panel: the panel's frame is the plot's margin,
    // which leaves a short screen room for the plot's titles.
    auto *layout = new QVBoxLayout(m_plotContainer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navBar);
    layout->addWidget(m_plot);
}

// A read refills the same scan object, so the pointer passed here does not change; showScan()
// makes the call after a read that succeeded.
void SpectrumImport::setPlotScan()
{
    if (auto *analog = qobject_cast<LiteAnalogPlot *>(m_plot))
        analog->setScan(m_scan.get());
    else if (auto *histogram = qobject_cast<LiteHistogramPlot *>(m_plot))
        histogram->setScan(m_scan.get());
}

void SpectrumImport::setPlotTitle()
{
    if (auto *analog = qobject_cast<LiteAnalogPlot *>(m_plot))
        analog->setScanTitle(m_currentIndex, m_scanCount);
    else if (auto *histogram = qobject_cast<LiteHistogramPlot *>(m_plot))
        histogram->setScanTitle(m_currentIndex, m_scanCount);
}

void SpectrumImport::onNavForward(int n)
{
    // Without scans the upper bound below would be -1, less than the lower bound 0, which
    // std::clamp does not allow.
    if (m_scanCount <= 0)
        return;
    // Added in 64 bits, so a large step cannot overflow, and then held to the file's scans: at
    // index 10 of 12 scans, a step of 5 gives 15, which becomes 11.
    showScan(std::clamp(qint64(m_currentIndex) + n, qint64(0), qint64(m_scanCount - 1)));
}

void SpectrumImport::onNavBackward(int n)
{
    if (m_scanCount <= 0)
        return;
    // Stops at the first scan: index 2 minus 5 gives -3, which becomes 0.
    showScan(std::clamp(qint64(m_currentIndex) - n, qint64(0), qint64(m_scanCount - 1)));
}

// An index outside the file is ignored rather than moved to the nearest scan, unlike the steps
// forward and backward. Both the tool bar and the scan box arrive here.
void SpectrumImport::onNavJumpedTo(int index)
{
    if (m_scanCount <= 0 || index < 0 || index >= m_scanCount)
        return;
    showScan(index);
}

// Reads one scan into the shared scan object and brings plot, title and scan box in line with it.
// The current index moves only after a successful read, so after a failure the box goes back to
// the number of the scan before.
void SpectrumImport::showScan(int index)
{
    int result = 0;
    {
        const GasLibViews::WaitCursor wait;
        BaseCfg *cfg = nullptr;
        int count = 0;
        int unit = 0;
        result = RunDataFileReader::readSpectrumScan(m_path, &cfg, *m_scan, &count, &unit, index);
        // Only the values of the scan are wanted. The configuration of the first read stays in use
        // because the plot draws from it, and count and unit go to locals so that the members stay
        // as they are.
        delete cfg;
    }
    if (result != 0) {
        showReadFailure(result);
        m_importButton->setEnabled(false);
    } else {
        m_currentIndex = index;
        setPlotScan();
        setPlotTitle();
    }
    // Without the blocker, setting the box would emit valueChanged, which leads back through
    // onNavJumpedTo() to a second read of the same scan.
    const QSignalBlocker blocker(m_selectedScanSpinBox);
    // When the change came from the box itself it already shows the number, so the tip appears
    // just for changes made elsewhere, such as on the tool bar.
    if (m_selectedScanSpinBox->value() != m_currentIndex + 1) {
        m_selectedScanSpinBox->setValue(m_currentIndex + 1);
        showUpdateTip(m_selectedScanSpinBox, tr("Value updated"));
    }
}

// The tip is shown from the event loop, after the current mouse or key event is done, and stays
// for up to three seconds. The guarded pointer covers a widget deleted in the meantime.
void SpectrumImport::showUpdateTip(QWidget *widget, const QString &text)
{
    const QPointer<QWidget> target(widget);
    QTimer::singleShot(0, this, [target, text] {
        if (target)
            QToolTip::showText(target->mapToGlobal(QPoint(20, 5)), text, target, QRect(), 3000);
    });
}

// The arrow of the button is the state: right means hidden, down means shown. Called other than by
// a signal from a tool button, the method falls back to the dialog's own button.
void SpectrumImport::showScanSettings()
{
    auto *button = qobject_cast<QToolButton *>(sender());
    if (!button)
        button = m_scanSettingsButton;
    if (button->arrowType() == Qt::RightArrow) {
        button->setArrowType(Qt::DownArrow);
        // Worked out before show(), while height() is still that of the dialog without the
        // settings. A dialog of 700 with settings of 150 and a spacing of 6 wants 856.
        const int wanted = height() + m_summaryContainer->sizeHint().height()
            + (layout() ? layout()->spacing() : 0);
        m_summaryContainer->show();
        fitHeightLater(wanted);
    } else {
        button->setArrowType(Qt::RightArrow);
        m_summaryContainer->hide();
    }
}

// Showing the settings lays the dialog out at once, at the plot's least
// height of the moment, which can take it past the screen's edge before the
// plot's room follows the screen. Once it has, the dialog grows as far as
// the settings ask and the screen lets it.
void SpectrumImport::fitHeightLater(int wanted)
{
    QTimer::singleShot(0, this, [this, wanted] {
        // Delivers pending layout requests now, so that the minimum size read below already
        // includes the settings.
        QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
        const QScreen *shownOn = screen();
        // A maximized or full-screen window has its size from the screen, and a hidden one needs
        // no fitting.
        if (!isVisible() || isMaximized() || isFullScreen() || !shownOn)
            return;
        const int frame = frameGeometry().height() - geometry().height();
        // Some platforms report no window frame; the style's title bar height then stands in for
        // it, so the title bar is still allowed for.
        const int room = shownOn->availableGeometry().height()
            - (frame > 0 ? frame : style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
        const int least = minimumSizeHint().height();
        // The screen limits the wanted height, but the layout's minimum wins over both. Wanting
        // 856 with room for 780 and a minimum of 600 gives 780; with a minimum of 800 it gives
        // 800.
        resize(width(), std::max(least, std::min(wanted, room)));
    });
}

void SpectrumImport::onPlotSampleSelected(QPointF point)
{
    // Six decimals in scientific form, the same precision collectPeaks() rounds to, so a value
    // picked in the plot compares equal to the peak it came from. Setting the text does not emit
    // editingFinished, so the marker handler does not run.
    m_thresholdLineEdit->setText(NumberText::format(point.y(), 'e', 6));
    showUpdateTip(m_thresholdLineEdit, tr("Value updated"));
}

// Text that is no number counts as 0. Callers that must not go on with such text check the field
// beforehand.
double SpectrumImport::thresholdValue() const
{
    bool ok = false;
    const double value = NumberText::toDouble(m_thresholdLineEdit->text(), &ok);
    return ok ? value : 0.0;
}

void SpectrumImport::onThresholdEditingFinished()
{
    // A text the field refuses leaves the marker where it was.
    if (NumberFields::holdsRefusedText(m_thresholdLineEdit))
        return;
    // Just the height carries the threshold; the horizontal position is a fixed 0.
    const QPointF point(0.0, thresholdValue());
    if (auto *analog = qobject_cast<LiteAnalogPlot *>(m_plot))
        analog->setSelectionMarker(point);
    else if (auto *histogram = qobject_cast<LiteHistogramPlot *>(m_plot))
        histogram->setSelectionMarker(point);
}

// Walks the scan one mass at a time and keeps the masses within the chosen range whose value
// reaches the threshold. The map sorts by mass, which buildSpecies() relies on for first and last
// mass. Without a mass range configuration the result is empty.
QMap<int, double> SpectrumImport::collectPeaks() const
{
    QMap<int, double> peaks;
    const auto *cfg = qobject_cast<const MassRangeCfg *>(m_cfg.get());
    if (!cfg || !m_scan)
        return peaks;
    // A zero here would divide by zero below and keep the loop from advancing.
    const int p = std::max(1, cfg->pointsPerAmu());
    const int start = cfg->startMass();
    const int from = m_fromMassSpinBox->value();
    const int to = m_toMassSpinBox->value();
    const double threshold = thresholdValue();
    // Three tenths of a mass unit in points, rounded: 10 points per unit give int(3.5) = 3, and 20
    // give int(6.5) = 6.
    const int halfWidth = int(p * 0.3 + 0.5);
    const QList<double> &values = m_scan->values;
    for (int i = 0; i < values.size(); i += p) {
        // Whole masses lie p points apart, starting at the first value: with a start mass of 1 and
        // 10 points per unit, index 270 is mass 28.
        const int mass = start + i / p;
        if (mass < from || mass > to)
            continue;
        // Up to 9 points per unit, the point at the whole mass is taken as it is; a finer scan
        // uses the points around it.
        const double x = p <= 9 ? values.at(i) : peakValue(i, values, halfWidth);
        // Rounded to the precision of a threshold picked in the plot before comparing:
        // 1.23456789e-7 becomes 1.234568e-7. Otherwise a peak could fall just short of the
        // threshold taken from it.
        const double rounded = QString::number(x, 'e', 6).toDouble();
        if (rounded >= threshold) // a NaN never qualifies
            peaks.insert(mass, rounded);
    }
    return peaks;
}

// Leaves the fragments alone, so it can be applied to a species whose fragments were already
// edited. A molecular weight that cannot be read is stored as 0.
void SpectrumImport::copyAttributes(MassData &species) const
{
    species.name = m_chemNameLineEdit->text();
    species.formula = m_molFormulaLineEdit->text();
    bool ok = false;
    const double mw = NumberText::toDouble(m_mwEdit->text(), &ok);
    species.mw = ok ? mw : 0.0;
    species.cas = m_casLineEdit->text();
    species.senFactor = m_sensFactorSpinBox->value();
    species.comment = m_commentsLineEdit->text();
}

// Returns a new species that the caller owns; both callers hand it to m_species at once. With no
// peaks the species still carries the attributes, and its fragment count is 0.
MassData *SpectrumImport::buildSpecies() const
{
    const QMap<int, double> peaks = collectPeaks();
    auto *species = new MassData;
    copyAttributes(*species);
    species->fragmentCount = int(peaks.size());
    // The first and last key of an empty map must not be asked for.
    if (!peaks.isEmpty()) {
        species->firstMass = peaks.firstKey();
        species->lastMass = peaks.lastKey();
        // Keys and values of a map come in the same order, so equal positions in the two lists
        // belong to the same fragment.
        species->masses = peaks.keys();
        species->intensities = peaks.values();
        species->renormalize(0.0);
    }
    return species;
}

// Rebuilds the whole table from the species, one column per mass; without a species the table gets
// no columns. Items from before the call are deleted, so a pointer to one must not be used
// afterwards.
void SpectrumImport::fillFragmentTable()
{
    {
        // Each setItem() would otherwise emit itemChanged and lead back into the change handler,
        // which itself refills the table.
        const QSignalBlocker blocker(m_fragmentTable);
        m_fragmentTable->clearContents();
        const int count = m_species ? int(m_species->masses.size()) : 0;
        m_fragmentTable->setColumnCount(count);
        const QLocale locale;
        for (int column = 0; column < count; ++column) {
            const int mass = m_species->masses.at(column);
            // A list of intensities shorter than that of the masses shows 0 for the missing ones.
            const double intensity = column < m_species->intensities.size()
                ? m_species->intensities.at(column)
                : 0.0;
            auto *massItem = new QTableWidgetItem(locale.toString(mass));
            massItem->setTextAlignment(Qt::AlignCenter);
            QFont bold = massItem->font();
            bold.setWeight(QFont::Bold);
            massItem->setFont(bold);
            // The mass identifies the fragment when a cell is edited or removed, so it is fixed;
            // another mass means removing the fragment and adding a new one.
            massItem->setFlags(massItem->flags() & ~Qt::ItemIsEditable);
            // Four decimals would show 0.00052 as 0.0005, so values below 0.001, negative ones
            // included, are written in scientific form. The tool tip gives six significant digits.
            auto *intensityItem = new QTableWidgetItem(
                intensity < 0.001 ? NumberText::format(locale, intensity, 'e', 2)
                                  : locale.toString(intensity, 'f', 4));
            intensityItem->setTextAlignment(Qt::AlignCenter);
            intensityItem->setData(ExactValueRole, intensity);
            intensityItem->setToolTip(NumberText::format(locale, intensity, 'g', 6));
            auto *percentItem = new QTableWidgetItem(
                locale.toString(m_species->normalized.value(mass, 0.0), 'f', 5));
            percentItem->setTextAlignment(Qt::AlignCenter);
            // A derived number: disabled, so that it can be neither edited nor selected.
            percentItem->setFlags(percentItem->flags() & ~Qt::ItemIsEnabled);
            m_fragmentTable->setItem(MassRow, column, massItem);
            m_fragmentTable->setItem(IntensityRow, column, intensityItem);
            m_fragmentTable->setItem(PercentageRow, column, percentItem);
        }
    }
    m_fragmentTable->resizeColumnsToContents();
}

// Takes an edited intensity into the species and redraws the table, since other cells can depend
// on it. Changes in other rows and cells that still show the remembered text are passed over.
void SpectrumImport::onFragmentIntensityChanged(QTableWidgetItem *item)
{
    if (!item || item->row() != IntensityRow || item->text() == m_rememberedText)
        return;
    const QTableWidgetItem *massItem = m_fragmentTable->item(MassRow, item->column());
    if (!acceptableIntensity(item->text()) || !massItem || !m_species) {
        // Putting the old text back is itself a change of the item and would call this handler
        // again.
        const QSignalBlocker blocker(m_fragmentTable);
        item->setText(m_rememberedText);
        return;
    }
    const QLocale locale;
    // Read with the locale that wrote it, so a digit grouping sign in the text is understood.
    const int mass = locale.toInt(massItem->text());
    const double value = NumberText::toDouble(item->text());
    {
        const QSignalBlocker blocker(m_fragmentTable);
        item->setData(ExactValueRole, value);
    }
    m_species->setFragmentIntensity(mass, value);
    // Replaces all items, including the one passed in, which must not be touched after this call.
    fillFragmentTable();
}

// The species is made on demand, so a gas can be entered by hand without extracting anything
// first; import() then takes these fragments and does not read the file again.
void SpectrumImport::addNewMass()
{
    MassIntensityInput input(this);
    if (Prompts::execDialog(&input) != QDialog::Accepted)
        return;
    if (!m_species)
        m_species = std::make_unique<MassData>();
    m_species->addFragment(input.mass(), input.intensity());
    fillFragmentTable();
}

void SpectrumImport::removeMass()
{
    if (m_fragmentTable->columnCount() == 0 || !m_species)
        return;
    const int column = m_fragmentTable->currentColumn();
    if (column < 0) {
        GasLibViews::critical(this, tr("Error"), tr("Please select a mass first."));
        return;
    }
    // Row and column are noted before the refill, which deletes the items and may drop the current
    // column.
    const int row = m_fragmentTable->currentRow();
    const QTableWidgetItem *massItem = m_fragmentTable->item(MassRow, column);
    if (!massItem)
        return;
    m_species->removeFragment(QLocale().toInt(massItem->text()));
    fillFragmentTable();
    const int count = m_fragmentTable->columnCount();
    // The selection stays in its column, which now shows the next mass, or moves to the new last
    // one: after removing column 4 of columns 0 to 4, four are left and column 3 is selected.
    // Repeated clicks thus remove one mass after another.
    if (count > 0)
        m_fragmentTable->setCurrentCell(std::max(0, row), std::min(column, count - 1));
}

void SpectrumImport::normalizeIntensities()
{
    if (!m_species)
        return;
    m_species->normalizeIntensities();
    fillFragmentTable();
}

void SpectrumImport::clearFragmentTable()
{
    m_fragmentTable->setColumnCount(0);
    // Without a species, import() goes back to extracting the peaks from the file.
    m_species.reset();
}

// Builds the species anew from the scan last read, so fragments added or edited by hand are
// replaced.
void SpectrumImport::extractFragments()
{
    // Fragments of another mass range or threshold than the fields show, no.
    if (!numberFieldsAccepted(this))
        return;
    m_species.reset(buildSpecies());
    fillFragmentTable();
}

// Returns an empty string when the input will do. The threshold matters just when no fragments are
// in hand, because only then does import() extract peaks with it. If both tests fail, the
// threshold message replaces the one about the name.
QString SpectrumImport::validateInput() const
{
    QString message;
    if (m_chemNameLineEdit->text().isEmpty())
        message = tr("Chemical name must not be empty.");
    if ((!m_species || m_species->fragmentCount <= 0)
        && !acceptableIntensity(m_thresholdLineEdit->text()))
        message = tr("Invalid threshold value.");
    return message;
}

// Open edits and fields are settled first, then one of two ways follows: fragments in hand are
// accepted as they are, otherwise the chosen scan is read and its peaks are extracted. The dialog
// is accepted only with at least one fragment.
void SpectrumImport::import()
{
    // An intensity still being typed is taken or refused while the dialog stands.
    if (!cellEditsAccepted(this))
        return;
    const QString message = validateInput();
    if (!message.isEmpty()) {
        GasLibViews::critical(this, tr("Error"), message);
        return;
    }
    if (!numberFieldsAccepted(this))
        return;
    if (m_species && m_species->fragmentCount > 0) {
        // The attributes may have changed since the fragments were extracted, so they are copied
        // at the last moment.
        copyAttributes(*m_species);
        accept();
        return;
    }
    int result = 0;
    {
        const GasLibViews::WaitCursor wait;
        BaseCfg *cfg = nullptr;
        // The scan is the one in the box, counted from 0 for the reader: 5 in the box reads index
        // 4.
        result = RunDataFileReader::readSpectrumScan(
            m_path, &cfg, *m_scan, &m_scanCount, &m_dataUnit, m_selectedScanSpinBox->value() - 1);
        // Owned from here on, so the configuration is freed on the paths that do not keep it.
        std::unique_ptr<BaseCfg> read(cfg);
        // The preview plot keeps drawing from the configuration it was given.
        auto *kept = qobject_cast<MassRangeCfg *>(m_cfg.get());
        auto *fresh = qobject_cast<MassRangeCfg *>(read.get());
        // The contents are copied into the existing object because the plot holds a pointer to it.
        // The object itself is replaced only when there is no plot.
        if (kept && fresh)
            kept->copyFrom(fresh);
        else if (!m_plot)
            m_cfg = std::move(read);
    }
    if (result != 0) {
        showReadFailure(result);
        reject();
        return;
    }
    m_species.reset(buildSpecies());
    fillFragmentTable();
    // A gas without fragments cannot be stored in the library file.
    if (m_species->fragmentCount <= 0) {
        GasLibViews::critical(this, tr("Error"), tr("No peak at or above the threshold."));
        // The dialog stays open, so the threshold or the mass range can be changed for another
        // try.
        return;
    }
    accept();
}

// Cancel, a failed read and the window's close button all come through here, since QDialog::reject
// is virtual. Cell edits are dealt with before the dialog closes.
void SpectrumImport::reject()
{
    cellEditsDiscarded(this);
    QDialog::reject();
}

void SpectrumImport::keyPressEvent(QKeyEvent *event)
{
    // QDialog closes on Escape, which would throw away the extracted and edited fragments; the key
    // is ignored here, and other keys keep their usual effect.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
