/*
 * Lets the user edit the alarm thresholds of one mass. The constructor builds the form, then fills
 * it from the caller's list; the OK slot parses the visible fields, checks their order and writes
 * the list back just before accepting. One index ties everything together: the edits, the
 * placeholder examples, the error texts and the threshold list all run high-high, high, low,
 * low-low, reference, and -1 stands for a threshold that is not set. editThresholds wraps this for
 * a view configuration, working on a copy until the dialog is accepted.
 */
#include "AlarmDialog.h"

#include "AlarmHost.h"

#include "NumberText.h"
#include "foundation/EnumTexts.h"
#include "foundation/HelpMapper.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QLineEdit *makeEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}
} // namespace

AlarmDialog::AlarmDialog(int mass, const QString &gasName, AlarmThresholds *thresholds,
                         int scanMode, QWidget *parent, int unit)
    : QDialog(parent)
    , m_thresholds(thresholds)
    , m_scanMode(scanMode)
{
    // Must come first: it creates the labels that label() looks up and fills m_allEdits, both of
    // which the lines below use without a check.
    buildForm();
    label("massValue")->setNum(mass);
    label("gasName")->clear();
    if (!gasName.isEmpty())
        label("gasName")->setText(QStringLiteral(" - %1").arg(gasName));

    const QLocale locale;
    // Sample values in the order of the edits; the first four descend as real thresholds must, and
    // the last belongs to the reference. As placeholders they are not part of text(), so an
    // untouched field still counts as empty.
    const double examples[] = {1e-5, 1e-6, 1e-8, 1e-10, 1e-7};
    for (int i = 0; i < m_allEdits.size(); ++i)
        m_allEdits.at(i)->setPlaceholderText(NumberText::format(locale, examples[i], 'e', 1));

    // The reference edit is appended only for a leak test, at position 4, so an index into m_edits
    // is also the index into the threshold list.
    m_edits = m_allEdits.mid(0, 4);
    const bool leakTest = scanMode == 4;
    label("refLabel")->setVisible(leakTest);
    m_allEdits.at(4)->setVisible(leakTest);
    if (leakTest)
        m_edits.append(m_allEdits.at(4));

    // A negative unit asks for the preferred one; without a host or its preferences, unit 0 is
    // used.
    if (unit < 0) {
        AlarmHost *host = AlarmHost::instance();
        unit = host && host->preferences() ? host->preferences()->rgaData.pressureUnit : 0;
    }
    label("unitLabel")->setText(QStringLiteral("(%1)").arg(pressureUnitNames.value(unit)));

    if (thresholds) {
        // Bounded by both lists, since a stored list may be shorter than the edits, or hold five
        // values while only four edits are in use. Values of -1 or less leave the field empty.
        for (int i = 0; i < thresholds->size() && i < m_edits.size(); ++i) {
            if (thresholds->at(i) > -1)
                m_edits.at(i)->setText(NumberText::format(locale, thresholds->at(i), 'e', 2));
        }
    }
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::AlarmSetup);
}

AlarmDialog::~AlarmDialog() = default;

void AlarmDialog::buildForm()
{
    setObjectName(QStringLiteral("AlarmDialog"));
    resize(263, 289);
    setMinimumSize(0, 0);
    setWindowIcon(QIcon(QStringLiteral(":/images/alarm-dimgray.png")));
    setWindowTitle(tr("Alarm Setup"));

    auto *vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));

    auto *header = new QHBoxLayout;
    header->setObjectName(QStringLiteral("horizontalLayout_4"));
    header->setSpacing(4);
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    for (auto [name, text] :
         {std::pair {"massLabel", tr("Mass")}, std::pair {"massValue", QString()},
          std::pair {"gasName", QString()}}) {
        QLabel *l = makeLabel(this, name, text);
        l->setFont(bold);
        header->addWidget(l);
    }
    header->addItem(new QSpacerItem(1, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    vertical->addLayout(header);

    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto *unitRow = new QHBoxLayout;
    unitRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    unitRow->setSpacing(4);
    unitRow->addWidget(makeLabel(this, "thresholdLabel", tr("Threshold Value")));
    unitRow->addWidget(makeLabel(this, "unitLabel", QString()));
    unitRow->addItem(new QSpacerItem(1, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(unitRow, 0, 1);

    struct Row
    {
        int row;
        const char *label;
        QString text;
        const char *edit;
    };
    // The array order fixes the order of m_allEdits and so the meaning of each index; the first
    // number is only the grid row. Row 3 is skipped here because the "Normal" labels go there,
    // between High and Low.
    const Row rows[] = {{1, "highHighLabel", tr("High-high"), "highHighEdit"},
                        {2, "highLabel", tr("High"), "highEdit"},
                        {4, "lowLabel", tr("Low"), "lowEdit"},
                        {5, "lowLowLabel", tr("Low-low"), "lowLowEdit"},
                        {7, "refLabel", tr("Reference for\nAudible Alarm"), "refEdit"}};
    for (const Row &row : rows) {
        grid->addWidget(makeLabel(this, row.label, row.text), row.row, 0);
        QLineEdit *edit = makeEdit(this, row.edit);
        grid->addWidget(edit, row.row, 1);
        m_allEdits.append(edit);
    }
    m_allEdits.last()->setStatusTip(QString());
    m_allEdits.last()->setWhatsThis(QString());
    grid->addWidget(makeLabel(this, "normalLabel", tr("Normal")), 3, 0);
    grid->addWidget(makeLabel(this, "normalValue", QString()), 3, 1);
    vertical->addLayout(grid);

    auto *hintRow = new QHBoxLayout;
    hintRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    hintRow->setContentsMargins(0, 6, 0, 0);
    QLabel *hint
        = makeLabel(this, "label", tr("Audible alarm can be enabled from Utilities menu."));
    hint->setEnabled(false);
    hintRow->addWidget(hint);
    vertical->addLayout(hintRow);

    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->setContentsMargins(0, 9, 0, 0);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    vertical->addLayout(buttons);

    // setTabOrder links one pair at a time, so each widget becomes the predecessor of the next:
    // the five edits, then OK, then Cancel.
    QWidget *previous = m_allEdits.first();
    for (QWidget *next :
         {static_cast<QWidget *>(m_allEdits.at(1)), static_cast<QWidget *>(m_allEdits.at(2)),
          static_cast<QWidget *>(m_allEdits.at(3)), static_cast<QWidget *>(m_allEdits.at(4)),
          static_cast<QWidget *>(ok), static_cast<QWidget *>(cancel)}) {
        setTabOrder(previous, next);
        previous = next;
    }
    // Connects on_okButton_clicked and on_cancelButton_clicked through the object names okButton
    // and cancelButton. It must run after the buttons exist and are named; renaming a button or a
    // slot alone would still compile but leave the button without effect.
    QMetaObject::connectSlotsByName(this);
}

bool AlarmDialog::editThresholds(WidgetViewCfg *viewCfg, int mass, const QString &gasName,
                                 int scanMode, QWidget *parent, int unit)
{
    if (!viewCfg || !viewCfg->isMassTableViewCfg())
        return false;
    // The cast is unchecked and relies on the isMassTableViewCfg() test above.
    auto *massCfg = static_cast<MassTableViewCfg *>(viewCfg);
    const bool listed = massCfg->massCfgs().contains(mass);
    // A mass without a row starts with five unset values, which the dialog shows as empty fields.
    AlarmThresholds thresholds = listed ? massCfg->massCfgs().value(mass).alarmThresholds
                                        : AlarmThresholds {-1.0, -1.0, -1.0, -1.0, -1.0};
    // The dialog edits the local list, so a cancel leaves the configuration untouched.
    AlarmDialog dialog(mass, gasName, &thresholds, scanMode, parent, unit);
    if (Prompts::execDialog(&dialog) != QDialog::Accepted)
        return false;
    if (listed)
        massCfg->setAlarmThresholds(mass, thresholds);
    else
        massCfg->setMassCfg(mass, MassTableRowCfg(thresholds));
    return true;
}

// Looks in all five edits, so the reference is reachable even when hidden; an index out of range
// gives null.
QLineEdit *AlarmDialog::edit(int index) const
{
    return m_allEdits.value(index);
}

// Finds a label by object name and gives null for an unknown one, so the names used in the
// constructor must match those set in buildForm.
QLabel *AlarmDialog::label(const char *objectName) const
{
    return findChild<QLabel *>(QLatin1String(objectName));
}

void AlarmDialog::on_okButton_clicked()
{
    // Starts with every value unset, so a field left empty is stored as -1 and clears an earlier
    // threshold.
    AlarmThresholds values {-1.0, -1.0, -1.0, -1.0, -1.0};
    const QString errors[] = {tr("Invalid High-high threshold value"),
                              tr("Invalid High threshold value"), tr("Invalid Low threshold value"),
                              tr("Invalid Low-low threshold value"), tr("Invalid reference value")};
    QString error;
    for (int i = 0; i < m_edits.size(); ++i) {
        const QString text = m_edits.at(i)->text();
        if (text.isEmpty())
            continue;
        bool ok = false;
        const double value = NumberText::toDouble(text, &ok);
        // -1 and below are refused because they would read as "not set"; -0.5 passes. When several
        // fields are invalid, the message names the last of them.
        if (!ok || value <= -1)
            error = errors[i];
        else
            values[i] = value;
    }
    if (!error.isEmpty()) {
        Prompts::messageBox(this, QMessageBox::Critical, tr("Error"), error);
        return;
    }
    // The reference is never compared; zero and below are not compared.
    for (int i = 0; i < 4; ++i) {
        // Compares all pairs, not just neighbours, so an empty field between two others hides
        // nothing: high-high 1e-8, high empty and low 1e-6 is refused at i = 0, j = 2. Equal
        // values pass.
        for (int j = i + 1; j < 4; ++j) {
            if (values.at(i) > 0 && values.at(j) > 0 && values.at(j) > values.at(i)) {
                Prompts::messageBox(this, QMessageBox::Warning, tr("Warning"),
                                    tr("Threshold values are not in descending order"));
                return;
            }
        }
    }
    // Outside a leak test the reference is not shown; a stored one stays.
    if (m_scanMode != 4 && m_thresholds && m_thresholds->size() > 4)
        values[4] = m_thresholds->at(4);
    // Reached only after all checks, so a refused OK leaves the caller's list as it was. The new
    // list has five entries, whatever the length of the old one.
    if (m_thresholds)
        *m_thresholds = values;
    accept();
}

void AlarmDialog::on_cancelButton_clicked()
{
    reject();
}
