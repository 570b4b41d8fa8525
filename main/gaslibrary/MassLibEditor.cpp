#include "MassLibEditor.h"

#include "AttenuationInput.h"
#include "GasEditor.h"
#include "GasLibViewSupport.h"
#include "GasLibrary.h"
#include "LibrarySaveTarget.h"
#include "MassData.h"
#include "MassLibTable.h"
#include "NumberText.h"
#include "SpectrumImport.h"
#include "foundation/EnumTexts.h"
#include "foundation/HelpMapper.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "foundation/ScreenFit.h"
#include "foundation/WholeFile.h"

#include <QCloseEvent>
#include <QCompleter>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QLoggingCategory>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcGasLibEditor, "vapomon.gaslibrary.editor")

namespace {

const char *const NewGasProperty = "opensNewGas";

QString rgaDataFilter()
{
    return MassLibEditor::tr("RGA Data Files (*.%1)").arg(QStringLiteral("rgadata"));
}
QString jcampFilter()
{
    return MassLibEditor::tr("JCAMP-DX (*.jdx)");
}
QString libraryFilter()
{
    return MassLibEditor::tr("Gas Library (*.json)");
}
QString legacyFilter()
{
    return MassLibEditor::tr("Legacy Gas Library (*.dat)");
}

QString errorTitle()
{
    return MassLibEditor::tr("Error");
}

QString writeFailedText(const QString &path)
{
    return MassLibEditor::tr("Failed to open '%1' for writing").arg(path);
}

QTableWidgetItem *centred(QTableWidgetItem *item)
{
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

MassLibEditor::MassLibEditor(const QString &gasLibraryPath, QWidget *parent)
    : QDockWidget(parent)
{
    buildForm();
    setWindowIcon(QIcon(QStringLiteral(":images/chemistry-book.png")));

    m_library = std::make_unique<GasLibrary>(gasLibraryPath);
    const int loaded = m_library->load();
    if (loaded <= 0) {
        const QString text = GasLibViews::noGasesText(loaded, gasLibraryPath);
        qCCritical(lcGasLibEditor).noquote() << text;
        GasLibViews::critical(this, errorTitle(), text);
    }
    if (loaded >= 0)
        setWindowTitle(GasLibViews::titleWithPath(tr("Gas Library Editor"), gasLibraryPath));

    setAttribute(Qt::WA_DeleteOnClose);
    m_rowTimer = new QTimer(this);
    m_rowTimer->setSingleShot(true);
    m_rowTimer->setInterval(500);
    m_mainTable->setColumnCount(ColumnCount);
    m_mainTable->setHorizontalHeaderLabels(
        {QStringLiteral("index"), tr("Chemical Name"), tr("Molecular\nWeight"),
         tr("Chemical\nFormula"), tr("CAS Registry\nNumber"), tr("Sensitivity\nFactor"),
         tr("Comments")});
    m_mainTable->setColumnHidden(IndexColumn, true);
    m_mainTable->resizeColumnsToContents();
    m_mainTable->setColumnWidth(NameColumn, 200);
    m_mainTable->setColumnWidth(CommentsColumn, 100);
    m_mainTable->setWordWrap(false);
    m_mainTable->setToolTip(tr("Double-click a row to edit the gas"));
    setSaveEnabled(false);

    int columnsWidth = 0;
    for (int column = 0; column < ColumnCount; ++column)
        columnsWidth += m_mainTable->columnWidth(column);
    resize(width() - m_mainTable->frameWidth() + columnsWidth + 5, height());

    connect(m_mainTable->horizontalHeader(), &QHeaderView::sectionResized, m_rowTimer,
            qOverload<>(&QTimer::start));
    connect(m_rowTimer, &QTimer::timeout, this, &MassLibEditor::resizeRowsToContents_mainTable);
    connect(m_mainTable->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &MassLibEditor::onHeaderClicked);
    connect(m_duplicateGasButton, &QToolButton::clicked, this, &MassLibEditor::duplicateGas);
    connect(m_addGasButton, &QToolButton::clicked, this, &MassLibEditor::addNewGas);
    connect(m_removeGasButton, &QToolButton::clicked, this, &MassLibEditor::removeGas);
    connect(m_editGasButton, &QToolButton::clicked, this, &MassLibEditor::editGas);
    connect(m_mainTable, &QTableWidget::cellDoubleClicked, this, &MassLibEditor::editGas);
    connect(m_reloadButton, &QPushButton::clicked, this, &MassLibEditor::reload);
    connect(m_searchButton, &QToolButton::clicked, this, &MassLibEditor::searchNameAndFormula);
    connect(m_searchEdit, &QLineEdit::editingFinished, this, &MassLibEditor::searchNameAndFormula);
    connect(m_importButton, &QPushButton::clicked, this, &MassLibEditor::importDataFromFiles);
    connect(m_saveButton, &QPushButton::clicked, this, &MassLibEditor::save);
    connect(m_saveAsButton, &QPushButton::clicked, this, &MassLibEditor::saveAs);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(this, &QDockWidget::topLevelChanged, this, &MassLibEditor::showMinMaxButton);
    m_mainTable->installEventFilter(this);

    QStringList words;
    for (const MassData *species : m_library->species()) {
        if (!species->name.isEmpty() && !words.contains(species->name))
            words.prepend(species->name);
        if (!species->formula.isEmpty() && !words.contains(species->formula))
            words.append(species->formula);
    }
    auto *completer = new QCompleter(words, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_searchEdit->setCompleter(completer);

    refreshTable(true);
    if (Preferences *prefs = GasLibViews::preferences())
        connect(prefs, &Preferences::libFileChanged, this, &MassLibEditor::onLibFileChanged);
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::GasLibraryEditor);
}

MassLibEditor::~MassLibEditor() = default;

void MassLibEditor::buildForm()
{
    setObjectName(QStringLiteral("MassLibEditor"));
    setWindowTitle(tr("Gas Library Editor"));
    resize(668, 446);
    setMinimumSize(483, 443);
    setAllowedAreas(Qt::NoDockWidgetArea);

    auto *contents = new QWidget(this);
    contents->setObjectName(QStringLiteral("dockWidgetContents"));
    auto *layout = new QVBoxLayout(contents);
    layout->setObjectName(QStringLiteral("verticalLayout"));

    m_searchEdit = new QLineEdit(contents);
    m_searchEdit->setObjectName(QStringLiteral("searchEdit"));
    m_searchEdit->setPlaceholderText(tr("Search Name"));
    m_searchEdit->setClearButtonEnabled(true);
    const auto toolButton = [contents](const char *name, const QString &text, const char *icon,
                                       const QString &tip) {
        auto *button = new QToolButton(contents);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setIcon(QIcon(QLatin1String(icon)));
        if (!tip.isEmpty())
            button->setToolTip(tip);
        button->setAutoRaise(true);
        return button;
    };
    m_searchButton = toolButton("searchButton", tr("Search"), ":/images/search-dimgray.png", {});
    m_reloadButton = new QPushButton(QIcon(QStringLiteral(":/images/refresh.png")), tr("Reload"),
                                     contents);
    m_reloadButton->setObjectName(QStringLiteral("reloadButton"));
    auto *searchLayout = new QHBoxLayout;
    searchLayout->setObjectName(QStringLiteral("searchLayout"));
    searchLayout->addWidget(m_searchEdit);
    searchLayout->addWidget(m_searchButton);
    searchLayout->addSpacerItem(new QSpacerItem(20, 13, QSizePolicy::Expanding));
    searchLayout->addWidget(m_reloadButton);

    m_mainTable = new QTableWidget(contents);
    m_mainTable->setObjectName(QStringLiteral("mainTable"));
    QSizePolicy tablePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    tablePolicy.setVerticalStretch(10);
    m_mainTable->setSizePolicy(tablePolicy);
    m_mainTable->setMinimumSize(400, 300);
    m_mainTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_mainTable->setTabKeyNavigation(false);
    m_mainTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_mainTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_mainTable->horizontalHeader()->setDefaultSectionSize(60);
    m_mainTable->horizontalHeader()->setSortIndicatorShown(false);
    m_mainTable->horizontalHeader()->setStretchLastSection(true);
    m_mainTable->verticalHeader()->setVisible(false);

    m_addGasButton = toolButton("addGasButton", tr("Add"), ":/images/add-dimgray.png",
                                tr("Add a new gas"));
    m_duplicateGasButton = toolButton("duplicateGasButton", tr("Duplicate"),
                                      ":/images/duplicate-dimgray.png",
                                      tr("Duplicate the selected item"));
    m_editGasButton = toolButton("editGasButton", tr("Edit"), ":/images/edit-dimgray.png",
                                 tr("Edit gas' attributes and fragments"));
    m_removeGasButton = toolButton("removeGasButton", tr("Remove"), ":/images/minus-dimgray.png",
                                   tr("Remove the selected gas"));
    auto *buttonLayout = new QHBoxLayout;
    buttonLayout->setObjectName(QStringLiteral("horizontalLayout"));
    buttonLayout->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding));
    for (QToolButton *button :
         {m_addGasButton, m_duplicateGasButton, m_editGasButton, m_removeGasButton}) {
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        buttonLayout->addWidget(button);
    }

    m_importButton = new QPushButton(QIcon(QStringLiteral(":/images/import-jdx.png")),
                                     tr("Import..."), contents);
    m_importButton->setObjectName(QStringLiteral("importButton"));
    m_importButton->setToolTip(tr("Import mass spectra from files"));
    m_saveAsButton = new QPushButton(tr(" Save Copy As... "), contents);
    m_saveAsButton->setObjectName(QStringLiteral("saveAsButton"));
    m_saveAsButton->setAutoDefault(false);
    m_saveButton = new QPushButton(QIcon(QStringLiteral(":/images/save.png")), tr("Save"), contents);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setAutoDefault(false);
    m_closeButton = new QPushButton(tr("Close"), contents);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    auto *importLayout = new QHBoxLayout;
    importLayout->setObjectName(QStringLiteral("importLayout"));
    importLayout->setSpacing(16);
    importLayout->setContentsMargins(0, 8, 0, 0);
    importLayout->addWidget(m_importButton);
    importLayout->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Expanding));
    importLayout->addWidget(m_saveAsButton);
    importLayout->addWidget(m_saveButton);
    importLayout->addWidget(m_closeButton);

    layout->addLayout(searchLayout);
    layout->addWidget(m_mainTable);
    layout->addLayout(buttonLayout);
    layout->addLayout(importLayout);
    setWidget(contents);

    QWidget *order[] = {m_searchEdit,      m_searchButton, m_reloadButton, m_mainTable,
                        m_addGasButton,    m_removeGasButton, m_importButton, m_saveAsButton,
                        m_saveButton,      m_closeButton};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

bool MassLibEditor::hasUnsavedChanges() const
{
    return m_saveButton->isEnabled();
}

void MassLibEditor::setSaveEnabled(bool on)
{
    m_saveButton->setEnabled(on);
}

void MassLibEditor::writeRow(int row, int index)
{
    const MassData *species = m_library->speciesAt(index);
    if (!species)
        return;
    const QLocale locale;
    m_mainTable->setItem(row, IndexColumn, new QTableWidgetItem(QString::number(index)));
    m_mainTable->setItem(row, NameColumn, new QTableWidgetItem(species->name));
    m_mainTable->setItem(
        row, MwColumn,
        centred(new TableWidgetMWItem(
            species->mw > 0.0 ? NumberText::format(locale, species->mw, 'g', 6) : QString())));
    m_mainTable->setItem(row, FormulaColumn, centred(new QTableWidgetItem(species->formula)));
    m_mainTable->setItem(row, CasColumn, centred(new QTableWidgetItem(species->cas)));
    m_mainTable->setItem(row, SensFactorColumn,
                         centred(new QTableWidgetItem(locale.toString(species->senFactor, 'f', 3))));
    auto *comment = centred(new QTableWidgetItem(species->comment));
    comment->setToolTip(species->comment);
    m_mainTable->setItem(row, CommentsColumn, comment);
}

void MassLibEditor::refreshTable(bool fitColumns)
{
    m_mainTable->clearContents();
    m_mainTable->setRowCount(m_library->count());
    for (int i = 0; i < m_library->count(); ++i)
        writeRow(i, i);
    m_mainTable->sortItems(MwColumn, Qt::AscendingOrder);
    m_mainTable->resizeRowsToContents();
    if (m_mainTable->rowCount() > 0)
        m_mainTable->selectRow(0);
    if (!fitColumns)
        return;
    const QPointer<QTableWidget> table(m_mainTable);
    QTimer::singleShot(0, this, [table] {
        if (!table)
            return;
        const GasLibViews::WaitCursor wait;
        table->horizontalHeader()->setStretchLastSection(false);
        table->resizeColumnToContents(FormulaColumn);
        table->resizeColumnToContents(CasColumn);
        table->horizontalHeader()->setStretchLastSection(true);
    });
}

void MassLibEditor::resizeRowsToContents_mainTable()
{
    m_mainTable->resizeRowsToContents();
}

int MassLibEditor::indexAtRow(int row) const
{
    const QTableWidgetItem *item = m_mainTable->item(row, IndexColumn);
    bool ok = false;
    const int index = item ? item->text().toInt(&ok) : -1;
    return ok ? index : -1;
}

void MassLibEditor::selectGasByName(const QString &name)
{
    for (int row = 0; row < m_mainTable->rowCount(); ++row) {
        QTableWidgetItem *item = m_mainTable->item(row, NameColumn);
        if (item && item->text() == name) {
            m_mainTable->setFocus();
            m_mainTable->selectRow(row);
            m_mainTable->scrollToItem(item);
            return;
        }
    }
}

void MassLibEditor::onHeaderClicked(int column)
{
    m_mainTable->sortItems(column, Qt::AscendingOrder);
    m_mainTable->resizeRowsToContents();
    const int row = m_mainTable->currentRow();
    if (row >= 0) {
        if (QTableWidgetItem *item = m_mainTable->item(row, column))
            m_mainTable->scrollToItem(item);
    } else {
        m_mainTable->setCurrentCell(0, column);
        m_mainTable->clearSelection();
    }
}

void MassLibEditor::duplicateGas()
{
    const int row = m_mainTable->currentRow();
    if (row < 0) {
        GasLibViews::critical(this, errorTitle(), tr("Please select a row first."));
        return;
    }
    const int index = indexAtRow(row);
    if (index < 0 || index >= m_library->count()) {
        GasLibViews::critical(this, errorTitle(), tr("Invalid item to duplicate."));
        return;
    }
    const int copy = m_library->duplicateSpecies(index);
    refreshTable(false);
    for (int r = 0; r < m_mainTable->rowCount(); ++r) {
        if (indexAtRow(r) == copy) {
            m_mainTable->selectRow(r);
            m_mainTable->scrollToItem(m_mainTable->item(r, NameColumn));
            break;
        }
    }
    setSaveEnabled(true);
}

void MassLibEditor::openGasEditor(const MassData &species, bool newGas)
{
    auto *editor = new GasEditor(species, this);
    editor->setSaveMode(false);
    editor->setProperty(NewGasProperty, newGas);
    connect(editor, &QDialog::accepted, this, &MassLibEditor::onGasEdited);
    m_editors.removeAll(nullptr);
    m_editors << editor;
    editor->show();
}

void MassLibEditor::addNewGas()
{
    MassData gas;
    gas.name = QStringLiteral("Untitled");
    gas.addFragment(1, 1.0);
    openGasEditor(gas, true);
}

void MassLibEditor::editGas()
{
    const int row = m_mainTable->currentRow();
    if (row < 0) {
        GasLibViews::critical(this, errorTitle(), tr("Please select a gas to edit."));
        return;
    }
    if (const MassData *species = m_library->speciesAt(indexAtRow(row)))
        openGasEditor(*species, false);
}

void MassLibEditor::onGasEdited()
{
    auto *editor = qobject_cast<GasEditor *>(sender());
    if (!editor || !m_editors.contains(editor) || !editor->species())
        return;
    const MassData *edited = editor->species();
    // A new gas replaces no gas of the library without asking, whatever
    // name it opened with.
    const bool newGas = editor->property(NewGasProperty).toBool();
    const auto openingIndex
        = [&] { return newGas ? -1 : m_library->indexOf(editor->initialName()); };
    int a = openingIndex();
    const int b = m_library->indexOf(edited->name);
    if (b >= 0 && b != a) {
        if (!GasLibViews::confirm(
                this, tr("Overwrite"),
                tr("A gas with the same name already exists. Do you want to overwrite it?")))
            return;
        m_library->removeSpecies(b);
        a = openingIndex();
    }
    if (a >= 0)
        m_library->removeSpecies(a);
    m_library->appendSpecies(*edited);
    refreshTable(false);
    selectGasByName(edited->name);
    setSaveEnabled(true);
}

void MassLibEditor::removeGas()
{
    const int row = m_mainTable->currentRow();
    const int index = row >= 0 ? indexAtRow(row) : -1;
    if (index < 0 || index >= m_library->count())
        return;
    if (!GasLibViews::ask(this, QMessageBox::Question, tr("Delete"),
                          tr("Are you sure you want to remove the selected item?"),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes))
        return;
    if (!m_library->removeSpecies(index))
        return;
    refreshTable(false);
    m_mainTable->setFocus();
    m_mainTable->selectRow(row);
    if (QTableWidgetItem *item = m_mainTable->item(row, NameColumn))
        m_mainTable->scrollToItem(item);
    setSaveEnabled(true);
}

// The editor saves to the file its title names. Another file chosen in the
// preferences is loaded in its place once its gases are read, and only with
// the user's word when it would drop unsaved changes.
void MassLibEditor::onLibFileChanged(QString fname)
{
    const QString path = GasLibViews::libraryFilePath(fname);
    const QString shown = m_library->filePath();
    if (path == shown || WholeFile::sameFile(path, shown))
        return;
    if (hasUnsavedChanges()
        && !GasLibViews::confirm(this, tr("Gas Library File"),
                                 tr("The preferences now name the gas library file '%1'. Do you "
                                    "want to discard changes and load it?\nCancel keeps editing "
                                    "'%2'.")
                                     .arg(path, shown)))
        return;
    auto library = std::make_unique<GasLibrary>(path);
    const int loaded = library->load();
    if (loaded <= 0) {
        const QString text = GasLibViews::noGasesText(loaded, path);
        qCCritical(lcGasLibEditor).noquote() << text;
        GasLibViews::critical(this, errorTitle(), text);
        return;
    }
    m_library = std::move(library);
    setWindowTitle(GasLibViews::titleWithPath(tr("Gas Library Editor"), path));
    refreshTable(true);
    setSaveEnabled(false);
}

void MassLibEditor::reload()
{
    if (hasUnsavedChanges()
        && !GasLibViews::confirm(
            this, tr("Reload"),
            tr("Do you want to discard changes and reload table from the library file?")))
        return;
    // A file that gives no gases leaves the old ones in memory; reporting
    // success would show them as the file's.
    const int loaded = m_library->load(m_library->filePath());
    if (loaded <= 0) {
        GasLibViews::critical(this, errorTitle(),
                              GasLibViews::noGasesText(loaded, m_library->filePath()));
        return;
    }
    refreshTable(true);
    setSaveEnabled(false);
}

void MassLibEditor::searchNameAndFormula()
{
    const QString text = m_searchEdit->text();
    for (int row = 0; row < m_mainTable->rowCount(); ++row) {
        const QTableWidgetItem *name = m_mainTable->item(row, NameColumn);
        const QTableWidgetItem *formula = m_mainTable->item(row, FormulaColumn);
        if ((name && name->text().contains(text, Qt::CaseInsensitive))
            || (formula && formula->text().contains(text, Qt::CaseSensitive))) {
            m_mainTable->selectRow(row);
            m_mainTable->scrollToItem(m_mainTable->item(row, NameColumn));
            return;
        }
    }
}

void MassLibEditor::save()
{
    const LibrarySaveTarget target(m_library->filePath());
    const QString path = target.path();
    // A new file beside a legacy library needs only its folder's permission,
    // which the write itself tests.
    const bool newFileBeside = target.movesOffLegacyFile() && !QFileInfo::exists(path);
    if (!newFileBeside && !QFileInfo(path).isWritable()) {
        GasLibViews::critical(
            this, errorTitle(),
            tr("Data file '%1' is not writable.\nYou may not have the permission to write to it. "
               "Please use the 'Save Copy As' to save to a different file.")
                .arg(path));
        return;
    }
    if (!target.mayWrite(this) || !writeLibrary(path))
        return;
    setSaveEnabled(false);
    if (target.movesOffLegacyFile()) {
        // Bound first: the preferences that follow then name this editor's file.
        m_library->setFilePath(path);
        setWindowTitle(GasLibViews::titleWithPath(tr("Gas Library Editor"), path));
        target.announce(this);
    }
}

void MassLibEditor::saveAs()
{
    // The dialog gives the name the ending of the library file, so a copy
    // never takes a legacy library's name.
    const QString path = Prompts::getSaveFileName(this, tr("Save Copy As"), m_library->filePath(),
                                                  libraryFilter(), nullptr);
    if (path.isEmpty() || !writeLibrary(path))
        return;
    // The library's own file, by whatever name it was chosen, is now saved.
    if (WholeFile::sameFile(path, m_library->filePath()))
        setSaveEnabled(false);
    GasLibViews::information(this, tr("Information"), GasLibViews::preferencesNameLibraryNote());
}

bool MassLibEditor::writeLibrary(const QString &path)
{
    m_library->normalizeAll();
    if (m_library->save(path) < 0) {
        GasLibViews::critical(this, errorTitle(), writeFailedText(path));
        return false;
    }
    return true;
}

void MassLibEditor::showMinMaxButton(bool floating)
{
    if (floating)
        GasLibViews::showAsNormalWindow(this);
}

void MassLibEditor::showEvent(QShowEvent *event)
{
    QDockWidget::showEvent(event);
    // Wide enough for every column, but on a smaller screen the table
    // scrolls and the buttons stay in reach.
    if (isWindow() && !event->spontaneous())
        placeWindowOnScreen(this);
}

void MassLibEditor::closeEvent(QCloseEvent *event)
{
    if (hasUnsavedChanges()
        && !GasLibViews::ask(this, QMessageBox::Warning, tr("Close"),
                             tr("Changes haven't been saved. Are you sure you want to close?"),
                             QMessageBox::Close | QMessageBox::Cancel, QMessageBox::Close)) {
        event->ignore();
        return;
    }
    QDockWidget::closeEvent(event);
}

bool MassLibEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mainTable && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        removeGas();
        return true;
    }
    return QDockWidget::eventFilter(watched, event);
}

void MassLibEditor::importDataFromFiles()
{
    QString selectedFilter;
    const QStringList filters {rgaDataFilter(), jcampFilter(), libraryFilter(), legacyFilter()};
    const QStringList paths = Prompts::getOpenFileNames(
        this, tr("Import Mass Spectrum Data"), GasLibViews::lastDataFileLocation(),
        filters.join(QStringLiteral(";;")), &selectedFilter);
    if (paths.isEmpty())
        return;
    GasLibViews::setLastDataFileLocation(paths.first());
    if (selectedFilter == jcampFilter())
        importJcampDx(paths);
    else if (selectedFilter == rgaDataFilter())
        importDataFile(paths.first());
    else if (selectedFilter == libraryFilter())
        importLibraryFile(paths.first(), false);
    else if (selectedFilter == legacyFilter())
        importLibraryFile(paths.first(), true);
}

void MassLibEditor::importJcampDx(const QStringList &paths)
{
    AttenuationInput attenuation(this);
    if (Prompts::execDialog(&attenuation) != QDialog::Accepted)
        return;
    QString lastName;
    const int n
        = m_library->importJcampDx(paths, attenuation.attenuationConstant(), lastName);
    if (n <= 0) {
        GasLibViews::warning(this, tr("Import Error"),
                             tr("No data was imported. Check logs for more information."));
        return;
    }
    refreshTable(false);
    setSaveEnabled(true);
    selectGasByName(lastName);
    QString text = tr("Successfully imported %1 file(s).").arg(n);
    if (n < paths.size())
        text += tr(" Check logs for unsuccessful imports.");
    GasLibViews::information(this, tr("Import"), text);
}

void MassLibEditor::importDataFile(const QString &path)
{
    SpectrumImport dialog(path, this);
    if (Prompts::execDialog(&dialog) != QDialog::Accepted)
        return;
    const MassData *imported = dialog.species();
    // A gas without fragments cannot be stored in the library file.
    if (!imported || imported->name.isEmpty() || imported->fragmentCount <= 0)
        return;
    const int existing = m_library->indexOf(imported->name);
    if (existing >= 0) {
        if (!GasLibViews::confirm(this, tr("Overwrite"),
                                  tr("%1 already exists. Do you want to overwrite it?")
                                      .arg(imported->name)))
            return;
        m_library->removeSpecies(existing);
    }
    MassData copy = *imported;
    copy.renormalize(0.0);
    m_library->appendSpecies(copy);
    refreshTable(false);
    setSaveEnabled(true);
    selectGasByName(copy.name);
}

void MassLibEditor::importLibraryFile(const QString &path, bool legacy)
{
    int count = 0;
    const int code = legacy ? m_library->importLegacyLibrary(path, count)
                            : m_library->importLibrary(path, count);
    QString message;
    if (code != 0)
        message = QStringLiteral("%1 (%2)").arg(errorText(code, QStringLiteral("instrument")), path);
    else if (count == 0)
        message = tr("No data was imported. Check logs for more information");
    if (!message.isEmpty()) {
        qCCritical(lcGasLibEditor).noquote() << message;
        GasLibViews::critical(this, tr("Import Error"), message);
        return;
    }
    refreshTable(false);
    setSaveEnabled(true);
    GasLibViews::information(this, tr("Import"), tr("Successfully imported %1 items").arg(count));
}
