/*
 * Shows one gas's fragment masses in a frameless, non-modal window, with the intensity each
 * contributes by the last fit. The constructor lays out a header, a table and a button row and
 * fills the table; setSpecies() swaps the gas by building a new header and refilling, while
 * refresh() refills only if the Auto Update box is ticked. The gas is held by plain pointer and
 * read anew at each fill, so it must stay alive until it is replaced or the window is gone. The
 * mouse handlers share a flag with resizeEvent() that tells a drag of the window from a resize.
 */
#include "GasFragmentsDialog.h"

#include "NumberText.h"
#include "gaslibrary/MassData.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The title's room: about as wide as the table under it.
constexpr int titleRoomInCharacters = 40;
} // namespace

// A null species is allowed: the header then reads Unknown and N/A, and the table stays empty.
GasFragmentsDialog::GasFragmentsDialog(const MassData *species, QWidget *parent)
    : QDialog(parent)
    , m_species(species)
{
    setWindowTitle((species ? species->name : QString()) + tr(" Fragments"));
    setModal(false);
    // Closing the window deletes it, so it must be created with new, and a plain pointer to it
    // dangles after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setSizeGripEnabled(true);

    m_header = makeHeader();

    m_table = new QTableWidget(0, 3, this);
    m_table->setHorizontalHeaderLabels({tr("Mass"), tr("Intensity"), tr("%")});
    for (int col = 0; col < 3; ++col)
        m_table->horizontalHeaderItem(col)->setTextAlignment(Qt::AlignCenter);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(30);
    m_table->horizontalHeader()->setStretchLastSection(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so its click arrives as rejected().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    m_autoUpdate = new QCheckBox(tr("Auto Update"), this);
    m_autoUpdate->setToolTip(tr("Intensities are updated when there's a new data"));

    auto *frame = new QFrame(this);
    // setSpecies() finds the frame by this name; the two strings must stay equal.
    frame->setObjectName(QStringLiteral("mainFrame"));
    frame->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(frame);
    layout->setSpacing(16);
    // The header takes index 0 of this layout, where setSpecies() puts its successor.
    layout->addWidget(m_header);
    layout->addWidget(m_table);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_autoUpdate);
    bottom->addStretch();
    bottom->addWidget(buttons);
    layout->addLayout(bottom);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    setStyleSheet(QStringLiteral("QDialog { border-width: 2px; }"));

    fillRows();
}

// The gas name goes into rich text, so it is escaped; the second line
// stays plain. A name from the library may be of any length: the title is
// cut short where the dialog's table would end, whole in its tool tip, so
// that the dialog stays on the screen.
QWidget *GasFragmentsDialog::makeHeader() const
{
    // Made without a parent; adding it to the frame's layout gives it one, and with it an owner.
    auto *header = new QWidget;
    auto *title = new QLabel(header);
    title->setTextFormat(Qt::RichText);
    QFont bold = title->font();
    bold.setWeight(QFont::Bold);
    title->setFont(bold);
    const QString name = m_species ? m_species->name : tr("Unknown");
    const QString whole = tr("Fragments of ") + name;
    // Measured in the bold font the label draws with, as plain metrics would give a different
    // width.
    const QFontMetrics metrics(bold);
    const QString shown = metrics.elidedText(whole, Qt::ElideRight,
                                             titleRoomInCharacters * metrics.averageCharWidth());
    title->setText(
        QStringLiteral("<span style=\"font-weight:700\">%1</span>").arg(shown.toHtmlEscaped()));
    // The tool tip appears only when the title was cut. The paragraph tag makes it rich text,
    // which Qt wraps, so a long name does not become one endless line.
    if (shown != whole)
        title->setToolTip(QStringLiteral("<p>%1</p>").arg(whole.toHtmlEscaped()));

    // A mass of zero or below counts as unknown.
    const QString mw = m_species && m_species->mw > 0.0
        ? tr("MW: %L1 AMU")
              .arg(NumberText::format(m_species->mw, 'g', QLocale::FloatingPointShortest))
        : tr("MW: N/A");
    const QString formula = m_species && !m_species->formula.isEmpty()
        ? tr("Formula: %2").arg(m_species->formula)
        : tr("Formula: N/A");
    // Both texts go into one arg() call, so a percent sign followed by a digit in the formula is
    // not taken for a place marker.
    auto *details = new QLabel(QStringLiteral("%1; %2").arg(mw, formula), header);
    details->setTextFormat(Qt::PlainText);

    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title);
    layout->addWidget(details);
    return header;
}

bool GasFragmentsDialog::setSpecies(const MassData *species)
{
    m_species = species;
    auto *frame = findChild<QFrame *>(QStringLiteral("mainFrame"));
    if (!frame)
        return false;
    auto *layout = qobject_cast<QVBoxLayout *>(frame->layout());
    if (!layout)
        return false;
    // Deleting the old header also takes it out of the layout, which leaves the table at index 0;
    // the new header is then inserted before it.
    delete m_header;
    m_header = makeHeader();
    layout->insertWidget(0, m_header);
    fillRows();
    return true;
}

void GasFragmentsDialog::refresh()
{
    if (m_autoUpdate->isChecked())
        fillRows();
}

// Rebuilds each row from the gas's current values. The map iterates by key, so the rows come in
// ascending mass.
void GasFragmentsDialog::fillRows()
{
    if (!m_table)
        return;
    if (!m_species) {
        m_table->setRowCount(0);
        return;
    }
    const QLocale locale;
    const QMap<int, double> &normalized = m_species->normalized;
    m_table->setRowCount(int(normalized.size()));
    int row = 0;
    for (auto it = normalized.cbegin(); it != normalized.cend(); ++it, ++row) {
        // The stored value is a percentage. With 50 percent, a partial pressure of 2e-6 and a
        // factor of 1.5, the intensity is 0.5 * 2e-6 * 1.5 = 1.5e-6.
        const double intensity
            = it.value() / 100.0 * m_species->partialPressure * m_species->senFactor;
        const QString texts[3]
            = {locale.toString(it.key()), NumberText::format(locale, intensity, 'e', 2),
               locale.toString(it.value(), 'f', 5)};
        for (int col = 0; col < 3; ++col) {
            auto *item = new QTableWidgetItem(texts[col]);
            item->setTextAlignment(Qt::AlignCenter);
            // The table owns the item and deletes the one it replaces, so repeated fills do not
            // pile up items.
            m_table->setItem(row, col, item);
        }
    }
    QHeaderView *header = m_table->horizontalHeader();
    // Stretching is off while the columns are measured, so that the last one is sized by its
    // content too; afterwards it takes up the spare width again.
    header->setStretchLastSection(false);
    m_table->resizeColumnsToContents();
    header->setStretchLastSection(true);
    m_table->resizeRowsToContents();
    // Deferred to the event loop so that the layout has taken in the new sizes. Passing this as
    // context drops the call if the window is deleted first.
    QTimer::singleShot(0, this, [this] { adjustSize(); });
}

void GasFragmentsDialog::mousePressEvent(QMouseEvent *event)
{
    m_pressPos = event->globalPosition().toPoint();
    // A diagonal resize cursor marks the press as the start of a resize, which mouseMoveEvent()
    // then leaves to QDialog.
    m_resizing = cursor().shape() == Qt::SizeFDiagCursor;
    QDialog::mousePressEvent(event);
}

void GasFragmentsDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (m_resizing) {
        QDialog::mouseMoveEvent(event);
        return;
    }
    const QPoint pos = event->globalPosition().toPoint();
    // Moves by the step since the last event: a pointer going from (300, 200) to (310, 195) takes
    // a window at (100, 100) to (110, 95). Global positions are needed because local ones shift
    // along with the window.
    move(this->pos() + pos - m_pressPos);
    m_pressPos = pos;
}

void GasFragmentsDialog::resizeEvent(QResizeEvent *event)
{
    // A resize in mid-drag stops the window from following the pointer. Resizes made by code set
    // the flag too; the next press decides it afresh.
    m_resizing = true;
    QDialog::resizeEvent(event);
}
