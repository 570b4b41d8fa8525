#pragma once

#include <QDockWidget>
#include <QList>
#include <QString>

struct MassData;
class MassLibDataManager;
class MassLibPlot;
class MassLibTableExt;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class QWidget;

// "Gas Library": browses the library file. The gas selected in the library
// table is drawn as bars, normalised or as the fragment pressures of a
// reference partial pressure, and listed as fragments; the table can be
// narrowed to gases with given masses. The dock never writes the file.
class MassLibDock : public QDockWidget
{
    Q_OBJECT

public:
    explicit MassLibDock(QWidget *parent = nullptr);
    ~MassLibDock() override;

    MassLibPlot *plot() const { return m_plot; }
    MassLibDataManager *barData() const { return m_barData; }
    MassLibTableExt *libraryTable() const { return m_libraryTable; }
    QTableWidget *fragmentTable() const { return m_fragmentTable; }

    // The whole decimal numbers of a comma-separated list, in order; other
    // pieces are dropped.
    static QList<int> parseMassList(const QString &text);

public Q_SLOTS:
    void changeDataDisplayOption();
    void onMassDataSelected(MassData *species);
    void onMassDataDeselected(MassData *species);
    void onDataRequested(bool logScale);
    void onLibFileChanged(QString fname);
    void showMinMaxButton(bool floating);
    void resetInput();

private:
    QWidget *buildDisplayPanel();
    QWidget *buildSearchFrame();
    void searchMasses();
    void fillFragmentTable(const MassData *species);
    void redraw();

    MassLibPlot *m_plot = nullptr;
    MassLibDataManager *m_barData = nullptr;
    MassLibTableExt *m_libraryTable = nullptr;
    QTableWidget *m_fragmentTable = nullptr;
    QRadioButton *m_normalizedButton = nullptr;
    QRadioButton *m_pressureButton = nullptr;
    QLineEdit *m_pressureEdit = nullptr;
    QLineEdit *m_massSearchBox = nullptr;
    QCheckBox *m_majorPeaksBox = nullptr;
};
