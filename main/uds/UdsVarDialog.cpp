/*
 * Splits the display names of the linkable signals at a hyphen and offers them in two dependent
 * combo boxes, the second shown only while the first holds an entry beginning with "Step". The
 * constructor builds the lookup maps, fills the first box and then connects its change signal,
 * which from then on drives the second box and the constant field. selectLinkedId() puts an id
 * into the boxes, and selectedId() turns the texts they show back into an id. accept() closes the
 * dialog only when the name and the choice pass its checks.
 */
#include "UdsVarDialog.h"

#include "NumberText.h"
#include "UdsCfg.h"
#include "foundation/Alert.h"
#include "foundation/HelpMapper.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cfloat>

void udsMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox *box = Alert::createMessageBox(parent, title, text);
    box->setIcon(icon);
    box->setTextFormat(Qt::PlainText);
    Alert::showModeless(box);
}

UdsVarDialog::UdsVarDialog(const QMap<int, QString> *signalMap, QWidget *parent)
    : QDialog(parent)
    , m_signals(signalMap)
{
    setObjectName(QStringLiteral("UserDefVar"));
    setWindowTitle(tr("Variable Editor"));
    // The manual describes variables on the signal editor's page.
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::Uds);

    m_descriptionLabel = new QLabel(
        tr("Provide a unique variable name and assign an existing signal or a constant value to "
           "it."),
        this);
    m_descriptionLabel->setObjectName(QStringLiteral("descriptionLabel"));
    m_descriptionLabel->setEnabled(false);
    m_descriptionLabel->setWordWrap(true);
    m_varNameLabel = new QLabel(tr("Variable Name"), this);
    m_varNameLabel->setObjectName(QStringLiteral("varNameLabel"));
    m_varNameEdit = new QLineEdit(this);
    m_varNameEdit->setObjectName(QStringLiteral("varNameEdit"));
    m_varNameEdit->setPlaceholderText(tr("myVariable"));
    m_varNameEdit->setMinimumWidth(75);
    m_associationLabel = new QLabel(tr("holds"), this);
    m_associationLabel->setObjectName(QStringLiteral("associationLabel"));
    m_sourcesComboBox = new QComboBox(this);
    m_sourcesComboBox->setObjectName(QStringLiteral("sourcesComboBox"));
    m_sigsComboBox = new QComboBox(this);
    m_sigsComboBox->setObjectName(QStringLiteral("sigsComboBox"));
    m_sigsComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_constantLabel = new QLabel(tr("Constant Value"), this);
    m_constantLabel->setObjectName(QStringLiteral("constantLabel"));
    m_constantEdit = new QLineEdit(this);
    m_constantEdit->setObjectName(QStringLiteral("constantEdit"));
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));

    auto *grid = new QGridLayout;
    grid->addWidget(m_varNameLabel, 0, 0);
    grid->addWidget(m_varNameEdit, 0, 1);
    grid->addWidget(m_associationLabel, 0, 2);
    grid->addWidget(m_sourcesComboBox, 0, 3);
    grid->addWidget(m_sigsComboBox, 0, 4);
    grid->addWidget(m_constantLabel, 1, 0);
    grid->addWidget(m_constantEdit, 1, 1);
    grid->setColumnStretch(3, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_descriptionLabel);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(m_buttonBox);

    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &UdsVarDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_constantLabel->setEnabled(false);
    m_constantEdit->setEnabled(false);
    m_sigsComboBox->hide();
    buildLevels();
    fillTier1();
    adjustSize();
    // Connected last, so filling the box does not run the handler. The disabled constant field and
    // hidden second box set above already match the "<Select a signal>" entry.
    connect(m_sourcesComboBox, &QComboBox::currentTextChanged, this,
            &UdsVarDialog::onTier1SelectionChanged);
}

void UdsVarDialog::buildLevels()
{
    if (!m_signals)
        return;
    // The first group is greedy, so the split falls on the last hyphen: "Step 1-Scan-3" gives
    // "Step 1-Scan" and "3". A name without a hyphen stays whole and exists on the first level
    // only.
    static const QRegularExpression split(QStringLiteral("^(.*)-(.*)$"));
    for (auto it = m_signals->cbegin(); it != m_signals->cend(); ++it) {
        const QRegularExpressionMatch match = split.match(it.value());
        if (!match.hasMatch()) {
            m_tier1.insert(it.key(), it.value());
            continue;
        }
        const QString first = match.captured(1);
        const QString second = match.captured(2);
        m_tier1.insert(it.key(), first);
        if (!second.isEmpty())
            m_tier2.insert(it.key(), second);
        // QMap iterates by ascending id, so the second box later lists a step's signals in id
        // order.
        m_levels[first].append(second);
    }
}

void UdsVarDialog::fillTier1()
{
    // Signals of one step share their first part, so each distinct text is offered once, at the
    // place of its lowest id.
    QStringList texts;
    for (const QString &text : std::as_const(m_tier1)) {
        if (!texts.contains(text))
            texts.append(text);
    }
    m_sourcesComboBox->addItem(selectText());
    m_sourcesComboBox->insertSeparator(1);
    int lastStep = -1;
    for (const QString &text : std::as_const(texts)) {
        m_sourcesComboBox->addItem(text);
        // Separators count as items. With two steps, the prompt is 0, the separator 1 and the
        // steps 2 and 3, so lastStep is 3 and the next separator goes in at 4.
        if (text.startsWith(QLatin1String("Step")))
            lastStep = m_sourcesComboBox->count() - 1;
    }
    if (lastStep >= 0)
        m_sourcesComboBox->insertSeparator(lastStep + 1);
    m_sourcesComboBox->insertSeparator(m_sourcesComboBox->count());
    m_sourcesComboBox->addItem(constantText());
    m_sourcesComboBox->setCurrentIndex(0);
}

void UdsVarDialog::onTier1SelectionChanged(const QString &text)
{
    const bool constant = text == constantText();
    m_constantLabel->setEnabled(constant);
    m_constantEdit->setEnabled(constant);
    const bool step = text.startsWith(QLatin1String("Step"));
    m_sigsComboBox->setVisible(step);
    // Other choices leave the old items in the hidden second box, which selectedId() reads only
    // for a step.
    if (!step)
        return;
    m_sigsComboBox->clear();
    m_sigsComboBox->addItems(m_levels.value(text));
    m_sigsComboBox->setCurrentIndex(m_sigsComboBox->count() > 0 ? 0 : -1);
    adjustSize();
}

void UdsVarDialog::setVarName(const QString &name)
{
    m_varNameEdit->setText(name);
}

void UdsVarDialog::setConstValue(double value)
{
    m_constantEdit->setText(NumberText::fieldText(value, 'g', 6));
}

// An id found among the signals wins; otherwise constantMarker selects the constant and any other
// id falls back to the prompt, as for a signal that is no longer in the map.
void UdsVarDialog::selectLinkedId(int id)
{
    QString first;
    QString second;
    if (m_tier1.contains(id)) {
        first = m_tier1.value(id);
        second = m_tier2.value(id);
    } else {
        first = id == constantMarker ? constantText() : selectText();
    }
    // This has to come before the second box is searched: the change signal runs
    // onTier1SelectionChanged(), which fills that box with the signals of the new step.
    m_sourcesComboBox->setCurrentIndex(m_sourcesComboBox->findText(first));
    // Set again by hand because currentTextChanged is not emitted when the box already shows this
    // text.
    const bool constant = first == constantText();
    m_constantLabel->setEnabled(constant);
    m_constantEdit->setEnabled(constant);
    m_sigsComboBox->setVisible(first.startsWith(QLatin1String("Step")));
    const int index = second.isEmpty() ? 0 : m_sigsComboBox->findText(second);
    if (m_sigsComboBox->count() > 0)
        m_sigsComboBox->setCurrentIndex(index);
}

// Returns the name in the form the parser check sees: outer blanks are dropped and each inner run
// becomes one underscore, so " my  var " gives "my_var".
QString UdsVarDialog::varName() const
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return m_varNameEdit->text().trimmed().replace(blanks, QStringLiteral("_"));
}

// Finds the id by comparing the shown texts with the maps, a step needing both levels to match.
// Returns constantMarker for the constant and -1 when nothing matches, as with the prompt. If
// several ids match, the lowest is returned.
int UdsVarDialog::selectedId() const
{
    const QString first = m_sourcesComboBox->currentText();
    if (first.startsWith(QLatin1String("Step"))) {
        const QString second = m_sigsComboBox->currentText();
        for (auto it = m_tier1.cbegin(); it != m_tier1.cend(); ++it) {
            if (it.value() == first && m_tier2.contains(it.key())
                && m_tier2.value(it.key()) == second)
                return it.key();
        }
        return -1;
    }
    if (first == constantText())
        return constantMarker;
    for (auto it = m_tier1.cbegin(); it != m_tier1.cend(); ++it) {
        if (it.value() == first)
            return it.key();
    }
    return -1;
}

QString UdsVarDialog::linkedName() const
{
    const int id = selectedId();
    if (id == constantMarker)
        return constantText();
    // With nothing chosen the id is -1, and a map without that key yields an empty name.
    return m_signals ? m_signals->value(id) : QString();
}

double UdsVarDialog::constValue() const
{
    return NumberText::toDouble(m_constantEdit->text());
}

// The checks run in order and only the first failure is reported. The first two look at the text
// as typed, while the parser check gets the result of varName(). On failure QDialog::accept() is
// not reached, so the dialog stays open with its input.
void UdsVarDialog::accept()
{
    const QString typed = m_varNameEdit->text();
    QString failure;
    if (typed.isEmpty()) {
        failure = tr("Variable name must not be empty.");
    } else if (!QRegularExpression(QStringLiteral("^[A-Za-z]")).match(typed).hasMatch()) {
        failure = tr("Variable name must start with a letter.");
    } else if (m_sourcesComboBox->currentText() == selectText()) {
        failure = tr("Assign a signal or a constant value to the variable.");
    } else if (m_sourcesComboBox->currentText() == constantText()) {
        QDoubleValidator validator(-DBL_MAX, DBL_MAX, 100);
        validator.setLocale(NumberText::fieldLocale());
        QString text = m_constantEdit->text();
        int pos = 0;
        // Unfinished input such as an empty field or "1e" is Intermediate for the validator, so it
        // is refused along with plainly invalid text.
        if (validator.validate(text, pos) != QValidator::Acceptable)
            failure = tr("Invalid constant value.");
    }
    // A name the expression parser refuses would fail every evaluation.
    if (failure.isEmpty())
        failure = udsCheckVarName(varName());
    if (!failure.isEmpty()) {
        udsMessage(this, QMessageBox::Critical, tr("Error"), failure);
        return;
    }
    QDialog::accept();
}
