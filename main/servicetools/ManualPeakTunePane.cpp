/*
 * Lets the user shift the position and width of a low and a high mass peak and turns the shifts
 * into RF and DC tuning of the instrument. loadDeviceTuning() retries on a timer until the
 * instrument's four parameters are known, and keeps them as m_base, the reference for series V00.
 * Edits emit modified(), while applyTuning() does the sending: V00 gets new parameters computed
 * from m_base, Z20 gets the change in shift since the last send. Both paths set m_checkPending,
 * and checksettingParams() clears it once the values read back agree with m_current. Masses and
 * scan rates go straight to the two configurations.
 */
#include "ManualPeakTunePane.h"

#include "SpinBoxes.h"
#include "foundation/HelpMapper.h"
#include "foundation/SharedHelpers.h"
#include "foundation/SmallWidgets.h"
#include "instrument/InstrumentIdentity.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/PeakTuneCfg.h"

#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Marks a parameter that has not been read yet; hasBaseTuning() looks for it.
constexpr double Unknown = -1000.0;
constexpr double MaxShift = 5.0;
constexpr double ShiftStep = 0.05;

// Rounds to four decimals, 1.23456 to 1.2346, the precision at which V00 values are compared.
double round4(double value)
{
    return std::round(value * 1e4) / 1e4;
}

} // namespace

ManualPeakTunePane::ManualPeakTunePane(DeviceProxy *proxy, ConfigurationManager *configurations,
                                       QWidget *parent)
    : QFrame(parent)
    , m_proxy(proxy)
    , m_configurations(configurations)
{
    setupForm();
    // The order carries the meaning: the first configuration is the low mass, the last the high
    // mass.
    if (m_configurations && m_configurations->cfgs().size() == 2) {
        m_lowCfg = qobject_cast<PeakTuneCfg *>(m_configurations->cfgs().first());
        m_highCfg = qobject_cast<PeakTuneCfg *>(m_configurations->cfgs().last());
    }
    // Both or neither: if one cast fails, the other pointer is dropped too. Later code tests the
    // pointers for null, so the pane still opens but changes no configuration.
    if (!m_lowCfg || !m_highCfg) {
        qCritical() << "Manual peak tuning requires low/hi mass configurations";
        m_lowCfg = nullptr;
        m_highCfg = nullptr;
    }

    m_lowMassBox->setRange(1, 320);
    m_lowMassBox->setSingleStep(1);
    m_lowMassBox->setValue(4);
    m_highMassBox->setRange(1, 320);
    m_highMassBox->setSingleStep(1);
    m_highMassBox->setValue(84);
    const int sliderStyles[4] = {0, 1, 0, 1};
    // Finds the layouts by the names that setupForm() builds from its prefixes. A name changed in
    // one place alone gives a null pointer here and a crash at addWidget(). The order must also
    // match the indexes of m_shiftBoxes, because one i picks style, layout and box.
    QHBoxLayout *sliderLayouts[4]
        = {findChild<QHBoxLayout *>(QStringLiteral("lowMassPositionSliderLayout")),
           findChild<QHBoxLayout *>(QStringLiteral("lowMassWidthSliderLayout")),
           findChild<QHBoxLayout *>(QStringLiteral("highMassPositionSliderLayout")),
           findChild<QHBoxLayout *>(QStringLiteral("highMassWidthSliderLayout"))};
    for (int i = 0; i < 4; ++i) {
        QDoubleSpinBox *box = m_shiftBoxes[i];
        box->setDecimals(2);
        box->setRange(-MaxShift, MaxShift);
        box->setSingleStep(ShiftStep);
        box->setValue(0.0);
        // 10 / 0.05 gives 200 positions. lround() is used because a quotient slightly under 200
        // would be cut to 199 by a plain cast.
        const int positions = int(std::lround(2 * MaxShift / ShiftStep));
        sliderLayouts[i]->addWidget(new Slider(sliderStyles[i], 0, positions, box, this));
    }

    // Single shot, because loadDeviceTuning() starts it again itself while data is lacking;
    // polling ends with the first complete read.
    m_loadTimer = new QTimer(this);
    m_loadTimer->setSingleShot(true);
    m_loadTimer->setInterval(250);
    connect(m_loadTimer, &QTimer::timeout, this, &ManualPeakTunePane::loadDeviceTuning);
    // Queued, so the first read happens after the constructor has finished.
    QTimer::singleShot(0, this, &ManualPeakTunePane::loadDeviceTuning);

    if (m_lowCfg && m_highCfg) {
        // The maximum goes before the value, so the stored mass is clamped to the configuration's
        // limit and not to the 320 set above.
        m_lowMassBox->setMaximum(m_lowCfg->maxMass());
        m_highMassBox->setMaximum(m_highCfg->maxMass());
        if (!m_lowCfg->masses().isEmpty())
            m_lowMassBox->setValue(m_lowCfg->masses().first());
        if (!m_highCfg->masses().isEmpty())
            m_highMassBox->setValue(m_highCfg->masses().first());
        showScanRateWidgets(m_lowCfg->rgaModel());
        connect(m_lowCfg, &BaseCfg::rgaModelChanged, this, &ManualPeakTunePane::onRgaModelChanged);
    }
    // Connected after the initial values are in, so filling the boxes neither writes masses back
    // to the configurations nor emits modified().
    connect(m_lowMassBox, &QSpinBox::valueChanged, this, &ManualPeakTunePane::setMass);
    connect(m_highMassBox, &QSpinBox::valueChanged, this, &ManualPeakTunePane::setMass);
    for (QDoubleSpinBox *box : m_shiftBoxes)
        connect(box, &QDoubleSpinBox::valueChanged, this, &ManualPeakTunePane::modified);
    connect(m_scanRate.spinBox, &QDoubleSpinBox::valueChanged, this,
            &ManualPeakTunePane::setScanRate);
    connect(m_scanRate.comboBox, &QComboBox::currentIndexChanged, this,
            &ManualPeakTunePane::setDiscreteScanRate);
    if (m_proxy) {
        // The four parameters have separate change signals. Each one runs the same check, which
        // stays pending until all four values agree.
        for (auto signal : {&DeviceManager::rfInterceptChanged, &DeviceManager::rfSlopeChanged,
                            &DeviceManager::dcInterceptChanged, &DeviceManager::dcSlopeChanged})
            connect(m_proxy, signal, this, &ManualPeakTunePane::checksettingParams);
    }

    // Lets the host layout size the pane from its contents first.
    const int maxWidth = maximumWidth();
    setMaximumWidth(1);
    QTimer::singleShot(0, this, [this, maxWidth] { setMaximumWidth(maxWidth); });
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_lowMassBox);
    HelpMapper::setHelpId(this, HelpMapper::HelpId::PeakTuning);
}

ManualPeakTunePane::~ManualPeakTunePane()
{
    HelpMapper::removeHelpId(this);
}

void ManualPeakTunePane::setupForm()
{
    setObjectName(QStringLiteral("ManualPeakTunePane"));
    resize(225, 502);
    // The groups show whole where the screen has room; where a laptop's
    // screen leaves the control panel shorter, they scroll rather than make
    // the main window taller than the screen.
    auto *frameLayout = new QVBoxLayout(this);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto *scrollArea = new WholeContentScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("groupsScrollArea"));
    frameLayout->addWidget(scrollArea);
    auto *groups = new QWidget(scrollArea);
    groups->setObjectName(QStringLiteral("groupsWidget"));
    auto *verticalLayout = new QVBoxLayout(groups);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(20);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    // Builds one peak group and returns its boxes through the reference parameters, so the members
    // are null until this has run. Object names are prefix plus part, for instance
    // lowMassPositionBox. The slider rows 2 and 4 stay empty until the constructor fills them.
    const auto massGroup = [groups, verticalLayout](const QString &title, const QString &prefix,
                                                    const QString &gridName, QSpinBox *&massBox,
                                                    QDoubleSpinBox *&positionBox,
                                                    QDoubleSpinBox *&widthBox) {
        auto *group = new QGroupBox(title, groups);
        group->setObjectName(prefix + QStringLiteral("Group"));
        auto *grid = new QGridLayout(group);
        grid->setObjectName(gridName);
        grid->setContentsMargins(grid->contentsMargins().left(), 6, grid->contentsMargins().right(),
                                 grid->contentsMargins().bottom());
        const auto label = [group, &prefix](const char *name, const QString &text) {
            auto *l = new QLabel(text, group);
            l->setObjectName(prefix + QLatin1String(name) + QStringLiteral("Label"));
            return l;
        };
        massBox = new SpinBox(group);
        massBox->setObjectName(prefix + QStringLiteral("Box"));
        positionBox = new DoubleSpinBox(group);
        positionBox->setObjectName(prefix + QStringLiteral("PositionBox"));
        widthBox = new DoubleSpinBox(group);
        widthBox->setObjectName(prefix + QStringLiteral("WidthBox"));
        auto *positionSliders = new QHBoxLayout;
        positionSliders->setObjectName(prefix + QStringLiteral("PositionSliderLayout"));
        positionSliders->setSpacing(0);
        auto *widthSliders = new QHBoxLayout;
        widthSliders->setObjectName(prefix + QStringLiteral("WidthSliderLayout"));
        widthSliders->setSpacing(0);
        grid->addWidget(label("", tr("Mass")), 0, 0);
        grid->addWidget(massBox, 0, 1);
        grid->addWidget(label("Position", tr("Position")), 1, 0);
        grid->addWidget(positionBox, 1, 1);
        grid->addLayout(positionSliders, 2, 0, 1, 2);
        grid->addWidget(label("Width", tr("Width")), 3, 0);
        grid->addWidget(widthBox, 3, 1);
        grid->addLayout(widthSliders, 4, 0, 1, 2);
        verticalLayout->addWidget(group);
        return group;
    };
    m_lowMassGroup
        = massGroup(tr("Low Mass Peak"), QStringLiteral("lowMass"), QStringLiteral("gridLayout"),
                    m_lowMassBox, m_shiftBoxes[LowPosition], m_shiftBoxes[LowWidth]);
    m_highMassGroup = massGroup(tr("High Mass Peak"), QStringLiteral("highMass"),
                                QStringLiteral("gridLayout_2"), m_highMassBox,
                                m_shiftBoxes[HighPosition], m_shiftBoxes[HighWidth]);

    verticalLayout->addWidget(m_scanRate.createGroup(groups));
    // Done last, when the widget has its layout and contents, because the scroll area sizes it
    // from them.
    scrollArea->setWidget(groups);
}

// One parameter still at the marker is enough for false. The tolerance avoids an exact comparison
// of doubles.
bool ManualPeakTunePane::hasBaseTuning() const
{
    return std::none_of(std::begin(m_base), std::end(m_base),
                        [](double value) { return std::abs(value - Unknown) < 1e-6; });
}

// Tries to read the tuning and arms the timer again if a parameter, the RGA id or the calibration
// state is not there yet. Stopping the timer first keeps a direct call, as from clearTuning(),
// from leaving a second read queued.
void ManualPeakTunePane::loadDeviceTuning()
{
    m_loadTimer->stop();
    int calibration = -1;
    QString id;
    if (m_proxy) {
        // Writes straight into m_base, so after a failed try it may be partly filled. m_current is
        // copied from it after the tests below have passed.
        m_proxy->getRfDcTuning(m_base[Ri], m_base[Rs], m_base[Di], m_base[Ds]);
        calibration = m_proxy->calibrationEnabled();
        id = m_proxy->rgaId();
    }
    if (!hasBaseTuning() || !isValidRgaId(id) || calibration < 0) {
        m_loadTimer->start();
        return;
    }
    std::copy(std::begin(m_base), std::end(m_base), std::begin(m_current));
    // A calibration state of 1 enables the peak groups and 0 disables them; a negative one has
    // already led to a retry.
    m_lowMassGroup->setEnabled(calibration == 1);
    m_highMassGroup->setEnabled(calibration == 1);
}

void ManualPeakTunePane::clearTuning()
{
    std::fill(std::begin(m_base), std::end(m_base), Unknown);
    std::fill(std::begin(m_current), std::end(m_current), Unknown);
    {
        // Blocks the pane's own signals, not those of the boxes: modified() is held back, while
        // the boxes still announce their reset to 0.
        const QSignalBlocker blocker(this);
        for (QDoubleSpinBox *box : m_shiftBoxes)
            box->setValue(0.0);
    }
    loadDeviceTuning();
}

// Makes the given parameters the new reference with zero shifts. m_base, m_current and m_lastSent
// must change together, or the next V00 result or Z20 difference would start from the old tuning.
void ManualPeakTunePane::setTuning(double ri, double rs, double di, double ds)
{
    {
        const QSignalBlocker blocker(this);
        for (QDoubleSpinBox *box : m_shiftBoxes)
            box->setValue(0.0);
    }
    m_base[Ri] = m_current[Ri] = ri;
    m_base[Rs] = m_current[Rs] = rs;
    m_base[Di] = m_current[Di] = di;
    m_base[Ds] = m_current[Ds] = ds;
    std::fill(std::begin(m_lastSent), std::end(m_lastSent), 0.0);
}

void ManualPeakTunePane::setMass(int value)
{
    PeakTuneCfg *cfg = nullptr;
    // One slot serves both boxes, so the sender decides. Called directly, or without
    // configurations, it finds no target and returns without emitting modified().
    if (sender() == m_lowMassBox)
        cfg = m_lowCfg;
    else if (sender() == m_highMassBox)
        cfg = m_highCfg;
    if (!cfg)
        return;
    cfg->setMass(value);
    Q_EMIT modified();
}

void ManualPeakTunePane::setScanRate(double rate)
{
    for (PeakTuneCfg *cfg : {m_lowCfg.data(), m_highCfg.data()}) {
        if (cfg)
            cfg->setScanRate(rate);
    }
    // Keeps the list of discrete rates in line with the free value.
    m_scanRate.selectNearest(rate);
}

void ManualPeakTunePane::setDiscreteScanRate(int index)
{
    const double rate = m_scanRate.showChoice(index);
    // A negative rate means the index gave no usable choice; the configurations keep the rate they
    // have.
    if (rate < 0.0)
        return;
    for (PeakTuneCfg *cfg : {m_lowCfg.data(), m_highCfg.data()}) {
        if (cfg)
            cfg->setScanRate(rate);
    }
}

// Adapts the mass limits and the scan rate widgets to the model. The result tells
// onRgaModelChanged() which widget holds the rate: the spin box when true, the combo box when
// false.
bool ManualPeakTunePane::showScanRateWidgets(int modelNumber)
{
    const int maxMass = m_lowCfg ? m_lowCfg->maxMass() : modelNumber;
    // Lowering the maximum also lowers a mass above it. Once the boxes are connected that reaches
    // setMass(), so the configuration follows.
    m_lowMassBox->setMaximum(maxMass);
    m_highMassBox->setMaximum(maxMass);
    return m_scanRate.showFor(modelNumber);
}

void ManualPeakTunePane::onRgaModelChanged(int modelNumber)
{
    // The widgets are switched first, then the rate is taken from the one now in use and written
    // to both configurations.
    if (showScanRateWidgets(modelNumber))
        setScanRate(m_scanRate.spinBox->value());
    else
        setDiscreteScanRate(m_scanRate.comboBox->currentIndex());
}

// Reports a refusal through errMsg and leaves the string untouched otherwise, so the caller should
// pass it in empty. An unknown series or a missing proxy is logged without setting it.
void ManualPeakTunePane::applyTuning(QString &errMsg)
{
    const double mL = m_lowMassBox->value();
    const double mH = m_highMassBox->value();
    // The instrument's shift lines run through both masses.
    if (mL == mH) {
        errMsg = tr("Low and high masses must differ.");
        return;
    }
    const int series = m_proxy ? m_proxy->rgaSeries() : SW::RgaSeries_None;
    if (series == SW::RgaSeries_V00) {
        const double pH = m_shiftBoxes[HighPosition]->value();
        // Without this test the V00 formulas would calculate with the -1000 markers.
        if (!hasBaseTuning()) {
            errMsg = tr("Peak tuning parameters have not been read from the RGA yet.");
            return;
        }
        // The sum is the divisor for RS. A high mass of 3 with a shift of -5 gives -2 and is
        // refused; 5 with -5 would divide by zero.
        if (mH + pH <= 0.0) {
            errMsg = tr("The high mass with its position shift must stay above 0 AMU.");
            return;
        }
        applyV00Tuning(m_shiftBoxes[LowPosition]->value(), pH, m_shiftBoxes[LowWidth]->value(),
                       m_shiftBoxes[HighWidth]->value(), mH);
    } else if (series == SW::RgaSeries_Z20) {
        applyZ20Tuning(mL, mH);
    } else {
        qCritical().noquote() << "Unknown RGA" << (m_proxy ? m_proxy->rgaId() : QString());
    }
}

// Computes from m_base and not from the last result, so shifts do not add up: applying the same
// shifts twice gives the same values, and the second call sends nothing.
void ManualPeakTunePane::applyV00Tuning(double pL, double pH, double wL, double wH, double mH)
{
    const double limits[4][2] = {{m_proxy->rfInterceptMin(), m_proxy->rfInterceptMax()},
                                 {m_proxy->rfSlopeMin(), m_proxy->rfSlopeMax()},
                                 {m_proxy->dcInterceptMin(), m_proxy->dcInterceptMax()},
                                 {m_proxy->dcSlopeMin(), m_proxy->dcSlopeMax()}};
    double old[4];
    std::copy(std::begin(m_current), std::end(m_current), std::begin(old));
    double value[4];
    // With a base RS of 128, a low position shift of 0.5 lowers RI by 0.5.
    value[Ri] = m_base[Ri] - m_base[Rs] * pL / 128.0;
    // A high mass of 84 shifted by 1 scales RS by 84/85, about 0.988.
    value[Rs] = m_base[Rs] * mH / (mH + pH);
    // The series V00 DC intercept is a whole number.
    value[Di] = std::round(m_base[Di] - 28.0 * wL);
    // A high width shift of 0.3 at mass 84 lowers DS by 28 * 0.3 / 84 = 0.1. For DI above, a low
    // width shift of 0.05 means 1.4, so a base of 120 becomes 118.6 and rounds to 119.
    value[Ds] = m_base[Ds] - 28.0 * wH / mH;
    bool changed = false;
    for (int i = 0; i < 4; ++i) {
        // std::clamp() requires the lower limit not to exceed the upper; the inner max() ensures
        // that and pins the value to the lower limit if the two are reversed. Rounding follows, so
        // m_current holds exactly what is sent.
        value[i] = round4(std::clamp(value[i], limits[i][0], std::max(limits[i][0], limits[i][1])));
        m_current[i] = value[i];
        changed = changed || !nearlyEqual(value[i], old[i], 4);
    }
    if (!changed)
        return;
    const char *names[4] = {"RI", "RS", "DI", "DS"};
    for (int i = 0; i < 4; ++i)
        qDebug().noquote() << QStringLiteral("Calc %1 before").arg(QLatin1String(names[i]))
                           << old[i] << "after" << value[i];
    m_proxy->setRfDcTuning(value[Ri], value[Rs], value[Di], value[Ds]);
    m_checkPending = true;
}

void ManualPeakTunePane::applyZ20Tuning(double mL, double mH)
{
    m_proxy->getRfDcTuning(m_current[Ri], m_current[Rs], m_current[Di], m_current[Ds]);
    double delta[4];
    for (int i = 0; i < 4; ++i) {
        const double shown = m_shiftBoxes[i]->value();
        // The proxy gets relative shifts here. With 0.20 sent before and 0.30 shown now, the
        // difference is 0.10; a box left alone contributes 0. m_lastSent then moves on to the
        // shown value.
        delta[i] = shown - m_lastSent[i];
        m_lastSent[i] = shown;
    }
    m_proxy->setPeakPositionShift(mL, mH, delta[LowPosition], delta[HighPosition]);
    m_proxy->setPeakWidthShift(mL, mH, delta[LowWidth], delta[HighWidth]);
    m_proxy->reqRfDcTuning();
    m_checkPending = true;
}

// Runs on each tuning change signal but does nothing unless an apply is waiting for confirmation.
void ManualPeakTunePane::checksettingParams()
{
    if (!m_checkPending || !m_proxy)
        return;
    // Starts from the marker, so a parameter that is not filled in does not pass for a match.
    double read[4] = {Unknown, Unknown, Unknown, Unknown};
    m_proxy->getRfDcTuning(read[Ri], read[Rs], read[Di], read[Ds]);
    // V00 values were rounded to four decimals before sending, so a finer comparison could fail on
    // rounding alone.
    const int decimals = m_proxy->rgaSeries() == SW::RgaSeries_V00 ? 4 : 6;
    const char *names[4] = {"RI", "RS", "DI", "DS"};
    bool agree = true;
    for (int i = 0; i < 4; ++i) {
        qDebug().noquote() << QStringLiteral("Check %1: set =").arg(QLatin1String(names[i]))
                           << m_current[i] << "read =" << read[i];
        agree = agree && nearlyEqual(m_current[i], read[i], decimals);
    }
    // On a mismatch the check stays pending and the next change signal repeats it, which allows
    // for parameters that arrive one after another.
    if (agree)
        m_checkPending = false;
}
