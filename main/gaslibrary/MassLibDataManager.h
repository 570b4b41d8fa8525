#pragma once

#include <QColor>
#include <QList>
#include <QObject>

#include <qwt_samples.h>
#include <qwt_text.h>

struct MassData;

// A few library gases as the data of a multi-bar chart: one bar group per
// integer mass of a range around the gases' fragments, one bar per gas in
// each group, and one colour and one title per gas. The gases are not owned.
class MassLibDataManager : public QObject
{
    Q_OBJECT

public:
    enum DisplayOption { Normalized = 0, ReferencePartialPressure = 1 };
    static constexpr double DefaultReferencePressure = 9e-6; // Torr

    explicit MassLibDataManager(QObject *parent = nullptr);
    ~MassLibDataManager() override;

    // An invalid colour lets the manager choose: the complement of the last
    // colour, the default chart colour for the first.
    void addSpecies(MassData *species, const QColor &color = QColor());
    void removeSpecies(MassData *species);
    void clear();

    int displayOption() const { return m_displayOption; }
    void setDisplayOption(int option);
    bool isLogScale() const { return m_logScale; }
    void setLogScale(bool on);
    double referencePressure() const { return m_referencePressure; }
    void setReferencePressure(double torr);

    // Rebuilds the samples from the gases' current fragments.
    void updateSamples();

    const QList<MassData *> &species() const { return m_species; }
    QList<QwtSetSample> *samples() const { return m_samples; }
    const QList<QColor> &colors() const { return m_colors; }
    const QList<QwtText> &labels() const { return m_labels; }

private:
    double floorValue() const;

    QList<MassData *> m_species;
    QList<QwtSetSample> *m_samples;
    QList<QColor> m_colors;
    QList<QwtText> m_labels;
    int m_displayOption = Normalized;
    double m_referencePressure = DefaultReferencePressure;
    bool m_logScale = false;
};
