/*
 * Builds a scrollable pair of check box groups from two item lists and turns the user's ticks back
 * into lists of ids. The constructor copies each item's id, name and state into a box once, so
 * later changes to the items do not reach the dialog and ticks are not written back to them. The
 * getters read the boxes directly, whichever button closed the dialog, so a caller has to check
 * the dialog's result before using them.
 */
#include "ExportDataSelectionDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

ExportDataSelectionDialog::ExportDataSelectionDialog(QList<ExportItem *> *pressureItems,
                                                     QList<ExportItem *> *auxItems, QWidget *parent)
    : QDialog(parent)
    , m_pressureItems(pressureItems)
    , m_auxItems(auxItems)
{
    setWindowTitle(tr("Select Data"));
    setMinimumSize(600, 400);

    auto *scrollArea = new QScrollArea(this);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setWidgetResizable(true);
    auto *content = new QWidget(scrollArea);
    auto *groups = new QHBoxLayout(content);
    groups->setContentsMargins(0, 0, 0, 0);
    m_pressureGroup = new QGroupBox(tr("Partial Pressure Signals"), content);
    m_auxGroup = new QGroupBox(tr("Auxiliary Signals"), content);
    groups->addWidget(m_pressureGroup);
    groups->addWidget(m_auxGroup);
    scrollArea->setWidget(content);

    auto *buttons = new QDialogButtonBox(Qt::Horizontal, this);
    buttons->addButton(QDialogButtonBox::Cancel);
    m_acceptButton = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(20);
    layout->addWidget(scrollArea);
    layout->addWidget(buttons);

    const auto fill = [](QGroupBox *group, const QList<ExportItem *> *items) {
        auto *boxes = new QVBoxLayout(group);
        int count = 0;
        // A null list counts as an empty one: the group gets no boxes and the count is 0.
        for (const ExportItem *item : items ? *items : QList<ExportItem *>()) {
            auto *box = new QCheckBox(item->name, group);
            // The id travels with the box as a dynamic property; selectedIds() reads it back under
            // the same name.
            box->setProperty("id", item->id);
            box->setDisabled(item->disabled);
            box->setChecked(item->checked);
            boxes->addWidget(box);
            ++count;
        }
        boxes->addItem(new QSpacerItem(20, 5, QSizePolicy::Preferred, QSizePolicy::Expanding));
        return count;
    };
    fill(m_pressureGroup, m_pressureItems);
    // Without auxiliary items the second group would be an empty frame, so it is hidden and the
    // dialog may shrink to 400 pixels in width.
    if (fill(m_auxGroup, m_auxItems) == 0) {
        m_auxGroup->hide();
        setMinimumSize(400, 400);
    }
}

ExportDataSelectionDialog::~ExportDataSelectionDialog() = default;

void ExportDataSelectionDialog::setAcceptButtonText(const QString &text)
{
    m_acceptButton->setText(text);
}

QList<int> ExportDataSelectionDialog::selectedIds(const QGroupBox *group)
{
    QList<int> ids;
    // fill() gives each box the group as its parent, so a search of the direct children finds them
    // all.
    const QList<QCheckBox *> boxes
        = group->findChildren<QCheckBox *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QCheckBox *box : boxes) {
        if (box->isEnabled() && box->isChecked())
            ids.append(box->property("id").toInt());
    }
    return ids;
}

QList<int> ExportDataSelectionDialog::selectedPressureIds() const
{
    return selectedIds(m_pressureGroup);
}

QList<int> ExportDataSelectionDialog::selectedAuxIds() const
{
    return selectedIds(m_auxGroup);
}
