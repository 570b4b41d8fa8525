/*
 * Shows the settings of a plot on three pages, chosen in a list, and offers callers one flat set
 * of getters and setters over them. The dialog stores no setting itself: the accessors go to the
 * panel that owns the field, so a getter returns what the page holds at that moment. A caller
 * fills in current values and defaults, runs the dialog and reads the getters once it was
 * accepted; the dialog itself applies none of them to the plot. List row, page index and key in
 * m_groups are the same number throughout.
 */
#include "PlotSettingsDialog.h"

#include "AxisSettingsPanel.h"
#include "GeneralSettingsPanel.h"
#include "LabelSettingsPanel.h"
#include "NumberFields.h"
#include "VoidPlot.h"
#include "WrappedLabels.h"
#include "ui_PlotSettingsDialog.h"

#include <QIcon>
#include <QListWidgetItem>
#include <QPushButton>

// The order counts: the form is set up, its own pages are removed, the panels take their places,
// and the first row is selected only after the signals are connected.
PlotSettingsDialog::PlotSettingsDialog(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::PlotSettingsDialog>())
{
    m_ui->setupUi(this);
    m_ui->groupList->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_ui->pageContainer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QFont titleFont = m_ui->pageTitle->font();
    titleFont.setPointSize(titleFont.pointSize() + 2);
    m_ui->pageTitle->setFont(titleFont);
    setWindowTitle(tr("Plot Settings"));
    // Clears the pages that come with the form, so that the panels get the indexes 0, 1 and 2.
    // removeWidget() only takes a page out of the stack, hence the delete.
    while (QWidget *page = m_ui->stackedWidget->widget(0)) {
        m_ui->stackedWidget->removeWidget(page);
        delete page;
    }

    // A further group needs its entry here, its addWidget() call at the same position, an icon and
    // a higher loop bound below.
    m_groups = {{0, tr("General")}, {1, tr("Axes")}, {2, tr("Data Labels")}};
    // Null when the parent is missing or is no VoidPlot; the panels are then created with a null
    // plot.
    m_plot = qobject_cast<VoidPlot *>(parent);
    m_generalPanel = new GeneralSettingsPanel(m_plot, this);
    m_axisPanel = new AxisSettingsPanel(m_plot, this);
    m_labelPanel = new LabelSettingsPanel(m_plot, this);
    // The order of these calls fixes the page indexes and must follow m_groups.
    m_ui->stackedWidget->addWidget(m_generalPanel);
    m_ui->stackedWidget->addWidget(m_axisPanel);
    m_ui->stackedWidget->addWidget(m_labelPanel);
    // The pages' notes wrap; the dialog stays tall enough for all their lines.
    Graphora::Internal::keepWrappedLabelsWhole(this);

    static const char *const icons[]
        = {":/images/categorize-black.png", ":/images/xy-coordinate-black.png",
           ":/images/abc-black.png"};
    // An item created with the list as its parent is appended to it and owned by it, so no pointer
    // is kept.
    for (int index = 0; index < 3; ++index)
        new QListWidgetItem(QIcon(QString::fromLatin1(icons[index])), m_groups.value(index),
                            m_ui->groupList);
    m_ui->groupList->setSpacing(5);
    // Measured after the items exist, so the width follows the longest translated name; 20 pixels
    // are added on top.
    m_ui->groupList->setMinimumWidth(m_ui->groupList->sizeHintForColumn(0) + 20);

    connect(m_ui->groupList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &PlotSettingsDialog::onGroupChanged);
    connect(m_ui->buttonBox, &QDialogButtonBox::clicked, this,
            &PlotSettingsDialog::onButtonBoxClicked);
    // Moves the current row from none to 0, which runs onGroupChanged once and gives the first
    // page its title.
    m_ui->groupList->selectionModel()->setCurrentIndex(m_ui->groupList->model()->index(0, 0),
                                                       QItemSelectionModel::Select
                                                           | QItemSelectionModel::Current);
}

// Defined here, where the generated form class is complete, as unique_ptr needs it to be for
// deleting the form.
PlotSettingsDialog::~PlotSettingsDialog() = default;

void PlotSettingsDialog::onGroupChanged(const QModelIndex &current, const QModelIndex &)
{
    const int row = current.row();
    // Without a current item the row is -1; page and title then stay as they are.
    if (!m_groups.contains(row))
        return;
    m_ui->stackedWidget->setCurrentIndex(row);
    m_ui->pageTitle->setText(m_groups.value(row));
}

void PlotSettingsDialog::onButtonBoxClicked(QAbstractButton *button)
{
    // The signal comes for each button of the box; the others are ignored here.
    if (m_ui->buttonBox->standardButton(button) != QDialogButtonBox::RestoreDefaults)
        return;
    // Resets all three pages, not just the visible one. The dialog stays open, so the user can
    // still change the restored values or cancel.
    m_generalPanel->restoreDefaults();
    m_labelPanel->restoreDefaults();
    m_axisPanel->restoreDefaults();
}

// Closes the dialog only when the number fields pass the check. Otherwise it returns without
// calling the base class, which keeps the dialog open with the entries as typed.
void PlotSettingsDialog::accept()
{
    if (!NumberFields::acceptable(this)) {
        // The refused field's page is shown; its group follows.
        m_ui->groupList->setCurrentRow(m_ui->stackedWidget->currentIndex());
        return;
    }
    QDialog::accept();
}

// Joins two panel values into one format. The QwtText serves only as a carrier of font and colour;
// its text is not used.
PeakLabelFormat PlotSettingsDialog::peakLabelFormat() const
{
    const QwtText label = m_labelPanel->peakLabel();
    return PeakLabelFormat(label.font(), label.color(), m_labelPanel->peakLabelRotation());
}

// Reverse of peakLabelFormat(): font and colour travel in a QwtText with no text, the rotation on
// its own. QwtText's setFont() and setColor() also mark the text as using its own font and colour.
void PlotSettingsDialog::setPeakLabelFormat(const PeakLabelFormat &format)
{
    QwtText label;
    label.setFont(format.font());
    label.setColor(format.color());
    m_labelPanel->setPeakLabel(label);
    m_labelPanel->setPeakLabelRotation(format.textRotation());
}

// Same split as setPeakLabelFormat(), but into the panel's defaults. A field added to
// PeakLabelFormat has to be handled in all three functions.
void PlotSettingsDialog::setDefaultPeakLabelFormat(const PeakLabelFormat &format)
{
    QwtText label;
    label.setFont(format.font());
    label.setColor(format.color());
    m_labelPanel->setDefaultPeakLabel(label);
    m_labelPanel->setDefaultPeakLabelRotation(format.textRotation());
}

QwtText PlotSettingsDialog::plotTitle() const
{
    return m_generalPanel->plotTitle();
}

void PlotSettingsDialog::setPlotTitle(const QwtText &title)
{
    m_generalPanel->setPlotTitle(title);
}

// Hands over the default only; the current title has its own setter, and a caller wanting both
// makes both calls. The other setDefault functions follow the same pattern.
void PlotSettingsDialog::setDefaultPlotTitle(const QwtText &title)
{
    m_generalPanel->setDefaultPlotTitle(title);
}

// The getters here do not look at visibility: plotTitle() still asks the panel when its options
// are hidden, so the caller decides whether to use the value.
void PlotSettingsDialog::setPlotTitleOptionsVisible(bool visible)
{
    m_generalPanel->setPlotTitleOptionsVisible(visible);
}

QColor PlotSettingsDialog::canvasColor() const
{
    return m_generalPanel->canvasColor();
}

void PlotSettingsDialog::setCanvasColor(const QColor &color)
{
    m_generalPanel->setCanvasColor(color);
}

void PlotSettingsDialog::setDefaultCanvasColor(const QColor &color)
{
    m_generalPanel->setDefaultCanvasColor(color);
}

QColor PlotSettingsDialog::majorGridColor() const
{
    return m_generalPanel->majorGridColor();
}

void PlotSettingsDialog::setMajorGridColor(const QColor &color)
{
    m_generalPanel->setMajorGridColor(color);
}

void PlotSettingsDialog::setDefaultMajorGridColor(const QColor &color)
{
    m_generalPanel->setDefaultMajorGridColor(color);
}

QColor PlotSettingsDialog::minorGridColor() const
{
    return m_generalPanel->minorGridColor();
}

void PlotSettingsDialog::setMinorGridColor(const QColor &color)
{
    m_generalPanel->setMinorGridColor(color);
}

void PlotSettingsDialog::setDefaultMinorGridColor(const QColor &color)
{
    m_generalPanel->setDefaultMinorGridColor(color);
}

void PlotSettingsDialog::setCanvasOptionsVisible(bool visible)
{
    m_generalPanel->setCanvasOptionsVisible(visible);
}

QColor PlotSettingsDialog::chartColor() const
{
    return m_generalPanel->chartColor();
}

void PlotSettingsDialog::setChartColor(const QColor &color)
{
    m_generalPanel->setChartColor(color);
}

void PlotSettingsDialog::setDefaultChartColor(const QColor &color)
{
    m_generalPanel->setDefaultChartColor(color);
}

void PlotSettingsDialog::setChartColorVisible(bool visible)
{
    m_generalPanel->setChartColorVisible(visible);
}

int PlotSettingsDialog::lineChartWidth() const
{
    return m_generalPanel->lineChartWidth();
}

// Not clamped here; PlotDefault names 1 to 500 as the range of pen sizes.
void PlotSettingsDialog::setLineChartWidth(int width)
{
    m_generalPanel->setLineChartWidth(width);
}

void PlotSettingsDialog::setDefaultLineChartWidth(int width)
{
    m_generalPanel->setDefaultLineChartWidth(width);
}

void PlotSettingsDialog::setLineChartWidthVisible(bool visible)
{
    m_generalPanel->setLineChartWidthVisible(visible);
}

// Reports a choice only. The dialog changes no curve, so the caller has to read this and apply the
// width to the others.
bool PlotSettingsDialog::isApplyLineWidthChecked() const
{
    return m_generalPanel->isApplyLineWidthChecked();
}

void PlotSettingsDialog::setApplyLineWidthToAll(bool on)
{
    m_generalPanel->setApplyLineWidthToAll(on);
}

void PlotSettingsDialog::setApplyLineWidthVisible(bool visible)
{
    m_generalPanel->setApplyLineWidthVisible(visible);
}

double PlotSettingsDialog::barChartBaseline() const
{
    return m_generalPanel->barChartBaseline();
}

// Zero is a real baseline and the default in PlotDefault, so it must not be read as "not set".
void PlotSettingsDialog::setBarChartBaseline(double baseline)
{
    m_generalPanel->setBarChartBaseline(baseline);
}

// Lower end first; the order of the two is not checked here.
void PlotSettingsDialog::setBarChartBaselineRange(double bottom, double top)
{
    m_generalPanel->setBarChartBaselineRange(bottom, top);
}

void PlotSettingsDialog::setDefaultBarChartBaseline(double baseline)
{
    m_generalPanel->setDefaultBarChartBaseline(baseline);
}

void PlotSettingsDialog::setBarChartBaselineVisible(bool visible)
{
    m_generalPanel->setBarChartBaselineVisible(visible);
}

int PlotSettingsDialog::timeFormat() const
{
    return m_generalPanel->timeFormat();
}

// In PlotAttributes -1 stands for "not set"; the number is passed on without translating that.
void PlotSettingsDialog::setTimeFormat(int format)
{
    m_generalPanel->setTimeFormat(format);
}

void PlotSettingsDialog::setDefaultTimeFormat(int format)
{
    m_generalPanel->setDefaultTimeFormat(format);
}

void PlotSettingsDialog::setTimeFormatVisible(bool visible)
{
    m_generalPanel->setTimeFormatVisible(visible);
}

// Separate from the switches for colour, width, baseline and time format; how they combine is up
// to the panel.
void PlotSettingsDialog::setChartOptionsVisible(bool visible)
{
    m_generalPanel->setChartOptionsVisible(visible);
}

// The axis number passes unchecked, here and in the axis functions below, so AxisSettingsPanel
// decides which numbers are valid.
QwtText PlotSettingsDialog::axisTitle(int axis) const
{
    return m_axisPanel->axisTitle(axis);
}

void PlotSettingsDialog::setAxisTitle(int axis, const QwtText &title)
{
    m_axisPanel->setAxisTitle(axis, title);
}

void PlotSettingsDialog::setDefaultAxisTitle(int axis, const QwtText &title)
{
    m_axisPanel->setDefaultAxisTitle(axis, title);
}

TickLabelFormat PlotSettingsDialog::tickLabel(int axis) const
{
    return m_axisPanel->tickLabel(axis);
}

// An invalid colour or a rotation of INT_MIN, both meaning "not set", is passed on as it is.
void PlotSettingsDialog::setTickLabel(int axis, const TickLabelFormat &format)
{
    m_axisPanel->setTickLabel(axis, format);
}

void PlotSettingsDialog::setDefaultTickLabel(int axis, const TickLabelFormat &format)
{
    m_axisPanel->setDefaultTickLabel(axis, format);
}

int PlotSettingsDialog::axisScale(int axis) const
{
    return m_axisPanel->axisScale(axis);
}

// Asked of the panel separately, not derived from axisScale(), so the panel has to keep the two
// answers consistent.
bool PlotSettingsDialog::isLogScale(int axis) const
{
    return m_axisPanel->isLogScale(axis);
}

void PlotSettingsDialog::setAxisScale(int axis, int scale)
{
    m_axisPanel->setAxisScale(axis, scale);
}

void PlotSettingsDialog::setDefaultAxisScale(int axis, int scale)
{
    m_axisPanel->setDefaultAxisScale(axis, scale);
}

// Works on one axis at a time, as does the visibility switch below.
void PlotSettingsDialog::setAxisScaleEnabled(int axis, bool enabled)
{
    m_axisPanel->setAxisScaleEnabled(axis, enabled);
}

void PlotSettingsDialog::setAxisScaleVisible(int axis, bool visible)
{
    m_axisPanel->setAxisScaleVisible(axis, visible);
}

// A bool has no room for the "not set" state that PlotAttributes keeps as -1; the int functions
// beside it do.
bool PlotSettingsDialog::isMarkerVisible() const
{
    return m_labelPanel->isMarkerVisible();
}

int PlotSettingsDialog::markerVisibility() const
{
    return m_labelPanel->markerVisibility();
}

void PlotSettingsDialog::setMarkerVisible(bool visible)
{
    m_labelPanel->setMarkerVisible(visible);
}

void PlotSettingsDialog::setMarkerVisibility(int visibility)
{
    m_labelPanel->setMarkerVisibility(visibility);
}

// Takes an int, so a default can also be handed over as "not set".
void PlotSettingsDialog::setDefaultMarkerVisibility(int visibility)
{
    m_labelPanel->setDefaultMarkerVisibility(visibility);
}

void PlotSettingsDialog::setMarkerOptionsVisible(bool visible)
{
    m_labelPanel->setMarkerOptionsVisible(visible);
}

int PlotSettingsDialog::markerWidth() const
{
    return m_labelPanel->markerWidth();
}

// Not clamped here; PlotDefault names 1 to 50 as the range, and -1 is "not set" in PlotAttributes.
void PlotSettingsDialog::setMarkerWidth(int width)
{
    m_labelPanel->setMarkerWidth(width);
}

void PlotSettingsDialog::setDefaultMarkerWidth(int width)
{
    m_labelPanel->setDefaultMarkerWidth(width);
}

QColor PlotSettingsDialog::markerColor() const
{
    return m_labelPanel->markerColor();
}

void PlotSettingsDialog::setMarkerColor(const QColor &color)
{
    m_labelPanel->setMarkerColor(color);
}

void PlotSettingsDialog::setDefaultMarkerColor(const QColor &color)
{
    m_labelPanel->setDefaultMarkerColor(color);
}

// Independent of isMarkerVisible(): the dialog does not combine the two, so a caller checks both.
bool PlotSettingsDialog::isMarkerLabelVisible() const
{
    return m_labelPanel->isMarkerLabelVisible();
}

int PlotSettingsDialog::markerLabelVisibility() const
{
    return m_labelPanel->markerLabelVisibility();
}

void PlotSettingsDialog::setMarkerLabelVisible(bool visible)
{
    m_labelPanel->setMarkerLabelVisible(visible);
}

void PlotSettingsDialog::setMarkerLabelVisibility(int visibility)
{
    m_labelPanel->setMarkerLabelVisibility(visibility);
}

void PlotSettingsDialog::setDefaultMarkerLabelVisibility(int visibility)
{
    m_labelPanel->setDefaultMarkerLabelVisibility(visibility);
}

void PlotSettingsDialog::setMarkerLabelOptionsVisible(bool visible)
{
    m_labelPanel->setMarkerLabelOptionsVisible(visible);
}

// Covers part of a MarkerLabelFormat only. Background, alignment and sort option have their own
// functions below, so unlike the peak labels a whole format takes several calls.
QwtText PlotSettingsDialog::markerLabel() const
{
    return m_labelPanel->markerLabel();
}

void PlotSettingsDialog::setMarkerLabel(const QwtText &label)
{
    m_labelPanel->setMarkerLabel(label);
}

void PlotSettingsDialog::setDefaultMarkerLabel(const QwtText &label)
{
    m_labelPanel->setDefaultMarkerLabel(label);
}

QColor PlotSettingsDialog::markerLabelBgColor() const
{
    return m_labelPanel->markerLabelBgColor();
}

void PlotSettingsDialog::setMarkerLabelBgColor(const QColor &color)
{
    m_labelPanel->setMarkerLabelBgColor(color);
}

void PlotSettingsDialog::setDefaultMarkerLabelBgColor(const QColor &color)
{
    m_labelPanel->setDefaultMarkerLabelBgColor(color);
}

Qt::AlignmentFlag PlotSettingsDialog::markerLabelAlignment() const
{
    return m_labelPanel->markerLabelAlignment();
}

void PlotSettingsDialog::setMarkerLabelAlignment(Qt::AlignmentFlag alignment)
{
    m_labelPanel->setMarkerLabelAlignment(alignment);
}

// An int, where the current value is a Qt::AlignmentFlag: MarkerLabelFormat stores alignment as an
// int, with 0 for "not set".
void PlotSettingsDialog::setDefaultMarkerLabelAlignment(int alignment)
{
    m_labelPanel->setDefaultMarkerLabelAlignment(alignment);
}

Graphora::MarkerLabelSortOption PlotSettingsDialog::markerLabelSortOption() const
{
    return m_labelPanel->markerLabelSortOption();
}

void PlotSettingsDialog::setMarkerLabelSortOption(Graphora::MarkerLabelSortOption option)
{
    m_labelPanel->setMarkerLabelSortOption(option);
}

// An int for the same reason: -1, "not set", is no member of the enum.
void PlotSettingsDialog::setDefaultMarkerLabelSortOption(int option)
{
    m_labelPanel->setDefaultMarkerLabelSortOption(option);
}

// Switches the sort option alone, apart from setMarkerLabelOptionsVisible().
void PlotSettingsDialog::setMarkerLabelSortOptionVisible(bool visible)
{
    m_labelPanel->setMarkerLabelSortOptionVisible(visible);
}

bool PlotSettingsDialog::isPeakLabelVisible() const
{
    return m_labelPanel->isPeakLabelVisible();
}

int PlotSettingsDialog::peakLabelVisibility() const
{
    return m_labelPanel->peakLabelVisibility();
}

void PlotSettingsDialog::setPeakLabelVisible(bool visible)
{
    m_labelPanel->setPeakLabelVisible(visible);
}

// Takes the state as an int, like its marker counterparts, and passes it on unchecked.
void PlotSettingsDialog::setPeakLabelVisibility(int visibility)
{
    m_labelPanel->setPeakLabelVisibility(visibility);
}

void PlotSettingsDialog::setDefaultPeakLabelVisibility(int visibility)
{
    m_labelPanel->setDefaultPeakLabelVisibility(visibility);
}

void PlotSettingsDialog::setPeakLabelOptionsVisible(bool visible)
{
    m_labelPanel->setPeakLabelOptionsVisible(visible);
}

// The dialog does not translate the name, so the caller passes it in the user's language. The same
// goes for the description below.
void PlotSettingsDialog::setPeakLabelGroupName(const QString &name)
{
    m_labelPanel->setPeakLabelGroupName(name);
}

void PlotSettingsDialog::setPeakLabelDescription(const QString &description)
{
    m_labelPanel->setPeakLabelDescription(description);
}
