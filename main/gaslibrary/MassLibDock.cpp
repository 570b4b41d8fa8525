#include "MassLibDock.h"

#include "GasLibViewSupport.h"
#include "MassData.h"
#include "MassLibDataManager.h"
#include "MassLibPlot.h"
#include "MassLibTable.h"
#include "NumberFields.h"
#include "NumberText.h"
#include "foundation/HelpMapper.h"
#include "foundation/NumberFieldCheck.h"
#include "foundation/Preferences.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <qwt_plot_canvas.h>

MassLibDock::MassLibDock(QWidget *parent)
    : QDockWidget(parent)
{
    setObjectName(QStringLiteral("massLibDock"));
    setWindowIcon(QIcon(QStringLiteral(":images/chemistry-book.png")));
    setAllowedAreas(Qt::RightDockWidgetArea);
    setAttribute(Qt::WA_DeleteOnClose);

    m_plot = new MassLibPlot(this);
    m_libraryTable
        = new MassLibTableExt(GasLibViews::libraryFilePath(), MassLibTable::SingleSelection, this);

    auto *left = new QSplitter(Qt::Vertical);
    left->addWidget(m_plot);
    left->addWidget(buildDisplayPanel());
    left->setStretchFactor(0, 1);
    left->setStretchFactor(1, 0);
    auto *right = new QSplitter(Qt::Vertical);
    right->addWidget(m_libraryTable);
    right->addWidget(buildSearchFrame());
    right->setStretchFactor(0, 1);
    right->setStretchFactor(1, 0);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 10);
    splitter->setStretchFactor(1, 6);
    setWidget(splitter);
    setWindowTitle(tr("Gas Library"));

    m_barData = new MassLibDataManager(this);
    MassLibTable *table = m_libraryTable->table();
    connect(table, &MassLibTable::massDataSelected, this, &MassLibDock::onMassDataSelected);
    connect(m_plot, &MassLibPlot::dataRequested, this, &MassLibDock::onDataRequested);
    connect(m_libraryTable, &MassLibTableExt::reset, this, &MassLibDock::resetInput);
    connect(this, &QDockWidget::topLevelChanged, this, &MassLibDock::showMinMaxButton);
    if (Preferences *prefs = GasLibViews::preferences())
        connect(prefs, &Preferences::libFileChanged, this, &MassLibDock::onLibFileChanged);
    setFocusPolicy(Qt::StrongFocus);

    for (QObject *object : {static_cast<QObject *>(this), static_cast<QObject *>(m_plot),
                            static_cast<QObject *>(m_plot->canvas()),
                            static_cast<QObject *>(m_fragmentTable),
                            static_cast<QObject *>(m_libraryTable), static_cast<QObject *>(table)})
        HelpMapper::setHelpId(object, HelpMapper::HelpId::GasLibrary);
}

MassLibDock::~MassLibDock()
{
    HelpMapper::removeHelpId(this);
    HelpMapper::removeHelpId(m_plot);
    HelpMapper::removeHelpId(m_plot->canvas());
    HelpMapper::removeHelpId(m_fragmentTable);
    HelpMapper::removeHelpId(m_libraryTable);
    HelpMapper::removeHelpId(m_libraryTable->table());
}

QWidget *MassLibDock::buildDisplayPanel()
{
    m_normalizedButton = new QRadioButton(tr("Normalized"));
    m_normalizedButton->setChecked(true);
    m_pressureButton = new QRadioButton(tr("Reference Partial Pressure"));
    m_pressureEdit = new QLineEdit;
    m_pressureEdit->setObjectName(QStringLiteral("pressureEdit"));
    // A value outside the range can still be typed; Apply takes it as it is.
    auto *validator = new FieldValidator(1e-20, 0.1, 20, m_pressureEdit);
    m_pressureEdit->setValidator(validator);
    m_pressureEdit->setText(
        NumberText::format(MassLibDataManager::DefaultReferencePressure, 'e', 2));

    auto *pressureRow = new QWidget;
    auto *pressureLayout = new QHBoxLayout(pressureRow);
    pressureLayout->setContentsMargins(0, 0, 0, 0);
    pressureLayout->addSpacerItem(new QSpacerItem(30, 10, QSizePolicy::Fixed, QSizePolicy::Fixed));
    pressureLayout->addWidget(new QLabel(tr("Partial Pressure")));
    pressureLayout->addWidget(m_pressureEdit);
    pressureLayout->addWidget(new QLabel(tr("Torr")));
    pressureLayout->addStretch();
    pressureRow->setEnabled(false);
    connect(m_normalizedButton, &QRadioButton::toggled, pressureRow,
            [pressureRow](bool normalized) { pressureRow->setEnabled(!normalized); });

    auto *group = new QGroupBox(tr("Data Display Option"));
    auto *options = new QHBoxLayout;
    options->addWidget(m_normalizedButton);
    options->addWidget(m_pressureButton);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(options);
    groupLayout->addWidget(pressureRow);
    groupLayout->addStretch();

    auto *apply = new QPushButton(tr("Apply"));
    apply->setObjectName(QStringLiteral("applyButton"));
    connect(apply, &QPushButton::clicked, this, &MassLibDock::changeDataDisplayOption);

    auto *panel = new QFrame;
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addStretch();
    layout->addWidget(group);
    layout->addWidget(apply);
    layout->addStretch();
    return panel;
}

QWidget *MassLibDock::buildSearchFrame()
{
    m_fragmentTable = new QTableWidget(0, 2);
    m_fragmentTable->setObjectName(QStringLiteral("fragmentTable"));
    m_fragmentTable->setHorizontalHeaderLabels({tr("Mass"), tr("%")});
    m_fragmentTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fragmentTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_fragmentTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_fragmentTable->setTabKeyNavigation(false);
    m_fragmentTable->verticalHeader()->setVisible(false);
    m_fragmentTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_fragmentTable->verticalHeader()->setDefaultSectionSize(16);
    m_fragmentTable->setColumnWidth(0, 100);
    m_fragmentTable->setColumnWidth(1, 100);
    m_fragmentTable->horizontalHeader()->setStretchLastSection(true);
    auto *fragments = new QVBoxLayout;
    fragments->setSpacing(4);
    fragments->setContentsMargins(4, 4, 4, 4);
    fragments->addWidget(new QLabel(tr("Selected Gas Fragments")));
    fragments->addWidget(m_fragmentTable);

    m_massSearchBox = new QLineEdit;
    m_massSearchBox->setObjectName(QStringLiteral("searchBox"));
    m_massSearchBox->setPlaceholderText(tr("2, 14, 28, 29"));
    m_massSearchBox->setClearButtonEnabled(true);
    m_massSearchBox->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\d, ]+")), m_massSearchBox));
    auto *tune = new QToolButton;
    tune->setObjectName(QStringLiteral("tuneButton"));
    tune->setCheckable(true);
    tune->setIcon(QIcon(QStringLiteral(":images/tune.png")));
    auto *search = new QToolButton;
    search->setObjectName(QStringLiteral("massSearchButton"));
    search->setIcon(QIcon(QStringLiteral(":images/search-dimgray.png")));
    m_majorPeaksBox = new QCheckBox(tr("Search Major Peaks Only"));
    auto *optionsPanel = new QWidget;
    auto *optionsLayout = new QHBoxLayout(optionsPanel);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    optionsLayout->addWidget(m_majorPeaksBox);
    optionsPanel->hide();
    connect(tune, &QToolButton::toggled, optionsPanel, &QWidget::setVisible);
    connect(search, &QToolButton::clicked, this, &MassLibDock::searchMasses);
    connect(m_massSearchBox, &QLineEdit::returnPressed, this, &MassLibDock::searchMasses);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(m_massSearchBox);
    searchRow->addWidget(tune);
    searchRow->addWidget(search);
    auto *massSearch = new QVBoxLayout;
    massSearch->setSpacing(4);
    massSearch->setContentsMargins(4, 4, 4, 4);
    massSearch->addWidget(new QLabel(tr("Mass Search")));
    massSearch->addLayout(searchRow);
    massSearch->addWidget(optionsPanel);

    auto *reset = new QPushButton(tr("Reset"));
    reset->setObjectName(QStringLiteral("resetButton"));
    connect(reset, &QPushButton::clicked, this, &MassLibDock::resetInput);
    auto *resetRow = new QHBoxLayout;
    resetRow->setContentsMargins(4, 4, 4, 4);
    resetRow->addWidget(reset);
    resetRow->addStretch();

    auto *frame = new QFrame;
    auto *layout = new QVBoxLayout(frame);
    layout->setSpacing(12);
    layout->setContentsMargins(0, 9, 0, 0);
    layout->addLayout(fragments);
    layout->addLayout(massSearch);
    layout->addLayout(resetRow);
    return frame;
}

QList<int> MassLibDock::parseMassList(const QString &text)
{
    QList<int> masses;
    const QStringList pieces = text.simplified().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        bool ok = false;
        const int mass = piece.trimmed().toInt(&ok, 10);
        if (ok)
            masses << mass;
    }
    return masses;
}

void MassLibDock::searchMasses()
{
    m_libraryTable->table()->filterByMasses(parseMassList(m_massSearchBox->text()),
                                            m_majorPeaksBox->isChecked());
}

void MassLibDock::redraw()
{
    m_plot->updateMultiBarChart(m_barData->samples(), m_barData->colors(), m_barData->labels());
}

void MassLibDock::changeDataDisplayOption()
{
    const int option = m_normalizedButton->isChecked() ? MassLibDataManager::Normalized
                                                       : MassLibDataManager::ReferencePartialPressure;
    if (option == MassLibDataManager::Normalized) {
        m_barData->setDisplayOption(option);
        if (m_plot->isLogScale())
            m_plot->setLogScale(false);
    } else {
        // A typed group separator leaves the pressure as it was: no bars of
        // another pressure without a word.
        if (!numberFieldsAccepted(m_pressureEdit))
            return;
        bool ok = false;
        const double pressure = NumberText::toDouble(m_pressureEdit->text(), &ok);
        if (ok) {
            m_barData->setReferencePressure(pressure);
            m_plot->setReferencePressure(pressure);
        }
        m_barData->setDisplayOption(option);
    }
    m_plot->setDisplayOption(option);
    m_plot->setLogScaleMenuVisible(option == MassLibDataManager::ReferencePartialPressure);
    redraw();
    if (m_barData->labels().size() == 1)
        m_plot->setTitleText(m_barData->labels().first());
}

void MassLibDock::onMassDataSelected(MassData *species)
{
    m_barData->clear();
    m_barData->addSpecies(species, QColor());
    fillFragmentTable(species);
    redraw();
    if (m_barData->labels().size() == 1)
        m_plot->setTitleText(m_barData->labels().first());
}

void MassLibDock::onMassDataDeselected(MassData *species)
{
    m_barData->removeSpecies(species);
    m_fragmentTable->setRowCount(0);
    redraw();
    m_plot->setTitleText(QString());
}

void MassLibDock::onDataRequested(bool logScale)
{
    m_barData->setLogScale(logScale);
    m_plot->setChartSamples(m_barData->samples());
}

void MassLibDock::onLibFileChanged(QString fname)
{
    m_libraryTable->table()->setLibraryFile(fname);
}

void MassLibDock::showMinMaxButton(bool floating)
{
    if (floating)
        GasLibViews::showAsNormalWindow(this);
}

void MassLibDock::fillFragmentTable(const MassData *species)
{
    m_fragmentTable->clearContents();
    m_fragmentTable->setRowCount(0);
    if (!species)
        return;
    const QLocale locale;
    m_fragmentTable->setRowCount(int(species->normalized.size()));
    int row = 0;
    for (auto it = species->normalized.cbegin(); it != species->normalized.cend(); ++it, ++row) {
        auto *mass = new QTableWidgetItem(locale.toString(it.key()));
        mass->setTextAlignment(Qt::AlignCenter);
        auto *percent = new QTableWidgetItem(locale.toString(it.value(), 'f', 5));
        percent->setTextAlignment(Qt::AlignCenter);
        m_fragmentTable->setItem(row, 0, mass);
        m_fragmentTable->setItem(row, 1, percent);
    }
    m_fragmentTable->resizeRowsToContents();
}

void MassLibDock::resetInput()
{
    const QList<QLineEdit *> boxes = findChildren<QLineEdit *>(QStringLiteral("searchBox"));
    for (QLineEdit *box : boxes)
        box->clear();
    MassLibTable *table = m_libraryTable->table();
    table->filterByName(QString());
    table->clearSelectionKeepCurrent();
    m_barData->clear();
    m_fragmentTable->setRowCount(0);
    m_plot->resetTitle();
    redraw();
}
