/*
 * Turns what is typed and clicked in the bar into cycle requests: the arrows only emit backward()
 * or forward() with the skip count, while jumpTo() calls the virtual selectCycle() and then emits
 * jumpedTo(). The fields count cycles from 1, the index passed on counts from 0. The cycle count
 * has no member of its own; it lives in the text of countLabel. Navigation starts disabled and
 * stays so until setNavigationDisabled(false). PlotScaleTools fills the left side of the bar, and
 * its build() must run before its other methods that touch the tools.
 */
#include "BaseNavPanel.h"

#include "NumberFields.h"
#include "NumberText.h"
#include "foundation/NumberFieldCheck.h"
#include "foundation/Preferences.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QToolButton>

namespace {
// Negative margins let the text reach 3 pixels into the space above and below it; the left and
// right margins stay as they are.
void trimVerticalTextMargins(QLineEdit *edit)
{
    QMargins margins = edit->textMargins();
    margins.setTop(-3);
    margins.setBottom(-3);
    edit->setTextMargins(margins);
}

QToolButton *iconButton(QWidget *parent, const QString &icon, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setIcon(QIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setToolTip(tip);
    return button;
}

// The cycle fields show and take numbers as number fields do.
QString fieldInt(int n)
{
    // Not QLocale(), which the count label uses: this text is read back by NumberText::toInt, and
    // the fields refuse group separators.
    return NumberText::fieldLocale().toString(n);
}
} // namespace

BaseNavPanel::BaseNavPanel(QWidget *parent)
    : QFrame(parent)
{
    toolsWidget = new QWidget(this);
    navigationWidget = new QWidget(this);
    skipEdit = new QLineEdit(QStringLiteral("1"), navigationWidget);
    gotoEdit = new QLineEdit(navigationWidget);
    gotoLabel = new QLabel(tr("Go to #"), navigationWidget);
    countLabel = new QLabel(QStringLiteral("0"), navigationWidget);
    backButton = iconButton(navigationWidget, QStringLiteral(":images/triangle-left-dimgray.png"),
                            tr("Jump backward N cycles"));
    forwardButton
        = iconButton(navigationWidget, QStringLiteral(":images/triangle-right-dimgray.png"),
                     tr("Jump forward N cycles"));

    auto *gotoRow = new QHBoxLayout;
    gotoRow->setSpacing(4);
    gotoRow->setContentsMargins(0, 0, 0, 0);
    gotoRow->addItem(new QSpacerItem(5, 5, QSizePolicy::Expanding, QSizePolicy::Minimum));
    gotoRow->addWidget(gotoLabel);
    gotoRow->addWidget(gotoEdit);
    gotoRow->addWidget(new QLabel(QStringLiteral("/"), navigationWidget));
    gotoRow->addWidget(countLabel);
    // Room for the count of a long run from the start: a growing count does
    // not widen the bar, and with it the dock and the window.
    countLabel->setMinimumWidth(countLabel->fontMetrics().horizontalAdvance(QLocale().toString(9999999)));
    gotoEdit->setFrame(false);
    gotoEdit->setMaximumWidth(50);
    gotoEdit->setAlignment(Qt::AlignCenter);
    gotoEdit->setToolTip(tr("Specify cycle # and press Enter"));
    trimVerticalTextMargins(gotoEdit);

    auto *jumpRow = new QHBoxLayout;
    jumpRow->setSpacing(0);
    jumpRow->setContentsMargins(0, 0, 0, 0);
    jumpRow->addWidget(backButton);
    jumpRow->addWidget(skipEdit);
    jumpRow->addWidget(forwardButton);
    skipEdit->setFrame(false);
    skipEdit->setMaximumWidth(30);
    skipEdit->setAlignment(Qt::AlignCenter);
    skipEdit->setToolTip(tr("Number of cycles to skip"));
    trimVerticalTextMargins(skipEdit);
    // Named for the box that refuses a cycle count typed with a group separator.
    gotoEdit->setAccessibleName(tr("Cycle number"));
    skipEdit->setAccessibleName(tr("Cycles to skip"));
    NumberFields::markAsNumberField(gotoEdit);
    NumberFields::markAsNumberField(skipEdit);

    auto *navigationLayout = new QHBoxLayout(navigationWidget);
    navigationLayout->setContentsMargins(0, 0, 0, 0);
    navigationLayout->addLayout(gotoRow);
    navigationLayout->addSpacing(40);
    navigationLayout->addLayout(jumpRow);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(50);
    layout->addWidget(toolsWidget);
    layout->addItem(new QSpacerItem(5, 5, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(navigationWidget);
    setFrameShape(QFrame::NoFrame);
    // A click on the bar gives it the keyboard focus that keyPressEvent() needs.
    setFocusPolicy(Qt::ClickFocus);

    // Runs once all widgets exist. No subclass override is reached from a constructor, so a
    // subclass has to reset its own state itself.
    BaseNavPanel::reset();

    // On Enter, QLineEdit emits returnPressed before editingFinished, so the width is fitted to
    // the number as jumpTo() has corrected it.
    connect(gotoEdit, &QLineEdit::returnPressed, this, &BaseNavPanel::jumpTo);
    connect(gotoEdit, &QLineEdit::editingFinished, this, &BaseNavPanel::adjustLineEditWidth);
    connect(backButton, &QToolButton::clicked, this, &BaseNavPanel::onLeftClicked);
    connect(forwardButton, &QToolButton::clicked, this, &BaseNavPanel::onRightClicked);
}

void BaseNavPanel::reset()
{
    // Holds back the signals of the panel itself, not those of its child widgets.
    const QSignalBlocker blocker(this);
    // The qualified call bypasses an overridden clearNavigation(); a subclass that clears more has
    // to override reset() too.
    BaseNavPanel::clearNavigation();
}

void BaseNavPanel::clearNavigation()
{
    // The skip count is left alone, so the user's step width survives a change of data.
    gotoEdit->clear();
    countLabel->setText(QStringLiteral("0"));
    navigationWidget->setEnabled(false);
}

void BaseNavPanel::setNavigationDisabled(bool disabled)
{
    // Covers the go-to and skip controls only; the tools on the left stay usable.
    navigationWidget->setDisabled(disabled);
}

void BaseNavPanel::setCycleCount(int n)
{
    // Written with the default locale, for instance 12345 as "12,345" in US English; cycleCount()
    // has to read it with the same one.
    countLabel->setText(QLocale().toString(n));
}

int BaseNavPanel::cycleCount() const
{
    bool ok = false;
    const int n = QLocale().toInt(countLabel->text(), &ok);
    return ok ? n : 0;
}

void BaseNavPanel::setSkipCount(int n)
{
    skipEdit->setText(fieldInt(n));
}

int BaseNavPanel::skipCount() const
{
    bool ok = false;
    // Only reads: unlike the arrow slots, it neither puts up a box nor corrects the field.
    const int n = NumberText::toInt(skipEdit->text(), &ok);
    return ok ? n : -1;
}

bool BaseNavPanel::skipTextAccepted()
{
    return numberFieldsAccepted(skipEdit);
}

void BaseNavPanel::setToolsLayout(QLayout *layout)
{
    // toolsWidget takes ownership of the layout. A widget accepts one layout, so this is meant for
    // a single call per panel.
    toolsWidget->setLayout(layout);
}

void BaseNavPanel::jumpTo()
{
    // Checked before the field, so that without data there is neither a box nor a correction of
    // the text.
    const int count = cycleCount();
    if (count <= 0)
        return;
    // Not cycle 1 for a "1.000" typed: the box names the field, which keeps the text.
    if (!numberFieldsAccepted(gotoEdit))
        return;
    bool ok = false;
    int n = NumberText::toInt(gotoEdit->text(), &ok);
    // The number is brought into 1 to count and the field shows the result: with 250 cycles, "300"
    // becomes 250 and selects index 249, while "0" or text that is no number becomes 1.
    if (!ok || n <= 0) {
        gotoEdit->setText(fieldInt(1));
        n = 1;
    } else if (n > count) {
        gotoEdit->setText(fieldInt(count));
        n = count;
    }
    // The cycle is selected first, so receivers of jumpedTo() find a subclass's selection already
    // made.
    selectCycle(n - 1);
    emit jumpedTo(n - 1);
}

void BaseNavPanel::onLeftClicked()
{
    // Refused text ends the click here; otherwise the fallback below could overwrite what the user
    // typed.
    if (!skipTextAccepted())
        return;
    bool ok = false;
    int n = NumberText::toInt(skipEdit->text(), &ok);
    // An empty or unreadable field counts as 1, and the field is set to show it.
    if (!ok) {
        setSkipCount(1);
        n = 1;
    }
    emit backward(n);
}

void BaseNavPanel::onRightClicked()
{
    // Same check and fallback as in onLeftClicked(); change the two together.
    if (!skipTextAccepted())
        return;
    bool ok = false;
    int n = NumberText::toInt(skipEdit->text(), &ok);
    if (!ok) {
        setSkipCount(1);
        n = 1;
    }
    emit forward(n);
}

void BaseNavPanel::adjustLineEditWidth()
{
    // Works only as a slot of a line edit's signal: in a direct call sender() is null and nothing
    // happens.
    auto *edit = qobject_cast<QLineEdit *>(sender());
    if (!edit)
        return;
    const QString ms(edit->text().size(), QLatin1Char('M'));
    // Measures as many "M" as there are characters, a generous width for digits. At 12 pixels
    // each, five characters allow 60, while three would need 36 and get the minimum of 50, so the
    // field also shrinks back.
    edit->setMaximumWidth(qMax(50, edit->fontMetrics().horizontalAdvance(ms)));
}

void BaseNavPanel::keyPressEvent(QKeyEvent *event)
{
    // The arrow keys go through the same slots as the buttons, so the skip field is checked and
    // corrected in the same way.
    if (event->key() == Qt::Key_Left)
        onLeftClicked();
    else if (event->key() == Qt::Key_Right)
        onRightClicked();
    else
        QFrame::keyPressEvent(event);
}

// The tools are children of the panel's tools widget and die with it; this struct holds plain
// pointers that are null until build() and are not checked afterwards.
void PlotScaleTools::build(BaseNavPanel *panel)
{
    QWidget *parent = panel->tools();
    fullScaleButton = iconButton(parent, QStringLiteral(":images/full-scale.png"),
                                 BaseNavPanel::tr("Zoom to full scale"));
    // The buttons show icons only, so this text is not drawn. The struct has no tr() of its own
    // and borrows the panel's translation context.
    fullScaleButton->setText(BaseNavPanel::tr("Full Scale"));
    customScaleButton = iconButton(parent, QStringLiteral(":images/custom-scale.png"),
                                   BaseNavPanel::tr("Select or edit a custom scale"));
    customScaleButton->setText(BaseNavPanel::tr("Custom Scale"));
    logScaleBox = new QCheckBox(BaseNavPanel::tr("Log Scale"), parent);
    logScaleBox->setToolTip(BaseNavPanel::tr("Enable logarithmic scale"));
    markerLabelBox = new QCheckBox(BaseNavPanel::tr("Show Marker Label"), parent);
    markerLabelBox->setToolTip(BaseNavPanel::tr(
        "Marker label refers to the text displayed next to the data marker/cursor"));
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(fullScaleButton);
    row->addWidget(customScaleButton);
    row->addWidget(logScaleBox);
    row->addWidget(markerLabelBox);
    panel->setToolsLayout(row);
}

void PlotScaleTools::applyPreferences(const Preferences *preferences)
{
    // A scale value of 1 stands for logarithmic; every other value leaves the box unchecked.
    const bool log = preferences ? preferences->plot.yLeft.scale == 1 : true;
    const bool label = preferences ? preferences->plot.markerLabel.show : true;
    {
        // Blocked so that loading preferences does not look like a click on the box; the braces
        // end the block before the second box is set.
        const QSignalBlocker blocker(logScaleBox);
        logScaleBox->setChecked(log);
    }
    const QSignalBlocker blocker(markerLabelBox);
    markerLabelBox->setChecked(label);
}

void PlotScaleTools::setLogScaleChecked(bool on)
{
    const QSignalBlocker blocker(logScaleBox);
    logScaleBox->setChecked(on);
}

void PlotScaleTools::setMarkerLabelChecked(bool on)
{
    const QSignalBlocker blocker(markerLabelBox);
    markerLabelBox->setChecked(on);
}

void PlotScaleTools::resetChecks(BaseNavPanel *panel)
{
    // Unlike the setters above, this blocks the panel and not the boxes: slots connected directly
    // to a box still run, while signals the panel would emit in response are held back.
    const QSignalBlocker blocker(panel);
    logScaleBox->setChecked(false);
    markerLabelBox->setChecked(true);
}

QAction *PlotScaleTools::makeEditScaleAction(BaseNavPanel *panel)
{
    auto *action = new QAction(BaseNavPanel::tr("Edit Scale..."), panel);
    action->setObjectName(QStringLiteral("editCustomScaleAct"));
    action->setStatusTip(BaseNavPanel::tr("Edit custom scale"));
    return action;
}

void PlotScaleTools::popUpCustomScaleMenu(BaseNavPanel *panel, QAction *editAction,
                                          const std::function<void(QMenu &)> &fill) const
{
    // popup() returns at once, so the menu must live on the heap; it deletes itself on closing.
    // The edit action belongs to the panel and survives for the next menu.
    auto *menu = new QMenu(panel);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(editAction);
    // Entries are added before the menu is shown, and land below the edit action.
    fill(*menu);
    menu->popup(customScaleButton->mapToGlobal(QPoint(0, 0))
                + QPoint(customScaleButton->width() / 2, customScaleButton->height() / 2));
}
