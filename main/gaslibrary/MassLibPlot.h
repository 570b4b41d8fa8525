#pragma once

#include "foundation/FollowedPreference.h"
#include "foundation/PrefRecords.h"

#include "MultiBarPlot.h"

#include <QPointer>
#include <QStringList>

class Preferences;

// The bar plot of library gases' fragment patterns: bar groups along the
// mass axis, one bar per gas, with its own titles, text export and a request
// for new bars whenever the y axis switches between linear and logarithmic.
class MassLibPlot : public MultiBarPlot
{
    Q_OBJECT

public:
    enum DisplayOption { Normalized = 0, ReferencePartialPressure = 1 };
    static constexpr int Rtti = 350;

    explicit MassLibPlot(QWidget *parent = nullptr);
    ~MassLibPlot() override;

    int rtti() const override;
    QString plotName() const override;
    void copyTextDataToClipboard() override;
    void exportTextDataToFile() override;
    QwtText defaultPlotTitle() const override;
    QwtText defaultAxisTitle(int axis) const override;
    QString axisValueText(int axis, double value) const override;

    int displayOption() const { return m_displayOption; }
    // 0 or 1; other values keep the current option.
    void setDisplayOption(int option);
    QString titleText() const { return m_titleText; }
    // An empty text shows the default title.
    void setTitleText(const QString &text);
    void setTitleText(const QwtText &text);
    void resetTitle();
    double referencePressure() const { return m_referencePressure; }
    void setReferencePressure(double torr) { m_referencePressure = torr; }
    void setLogScaleMenuVisible(bool on);
    void setChartSamples(QList<QwtSetSample> *samples);

    QStringList textData() const;

public Q_SLOTS:
    void applyPlotPrefs(const Pref::Plot &prefs);

Q_SIGNALS:
    // Asks the owner for bars fit for the new axis before the axis switches.
    void dataRequested(bool logScale);

protected:
    void prepareDataForLogScale(bool on) override;
    void setCustomScaleDialogHelper(QWidget *dialog) override;
    void loadToPlotSettingDialog(PlotSettingsDialog &dialog) override;
    void setPlotSettingDialogHelper(QWidget *dialog) override;

private:
    QwtText titleWithText(const QwtText &look, const QString &text) const;

    QString m_normalizedTitle;
    QString m_pressureTitle;
    int m_displayOption = Normalized;
    QString m_titleText;
    double m_referencePressure = 9e-6;
    QPointer<Preferences> m_preferences;
    FollowedPreference<Pref::Plot> m_followedPrefs;
};
