/*
 * A dialog that asks for one setting of a component, with its content chosen by a request word.
 * All groups of controls are built at first; the constructor then shows those the word asks for
 * and applies its preset and disabled choices. After the dialog closes, the caller reads
 * selection() and the number getters, which test the same word and return SelectNone or -1 for
 * what was not requested.
 */
#include "HyvOptInput.h"

#include "foundation/NumberFieldCheck.h"

#include "SpinBoxes.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

// Holds plain pointers to the controls. The dialog owns them through its layouts, so this struct
// deletes nothing.
struct HyvOptInput::Form
{
    QFrame *onOffContainer = nullptr;
    QLabel *componentName = nullptr;
    QRadioButton *on = nullptr;
    QRadioButton *off = nullptr;
    QRadioButton *idle = nullptr;
    QRadioButton *degas = nullptr;
    QFrame *closeOpenContainer = nullptr;
    QLabel *valveName = nullptr;
    QRadioButton *open = nullptr;
    QRadioButton *close = nullptr;
    QFrame *filamentContainer = nullptr;
    QSpinBox *filament = nullptr;
    QFrame *inletChannelContainer = nullptr;
    QSpinBox *inletChannel = nullptr;
    QFrame *extCMContainer = nullptr;
    QSpinBox *extCMPressure = nullptr;
    QDialogButtonBox *buttonBox = nullptr;

    // The order of the container() calls is the order of the groups from top to bottom. Everything
    // is created whatever the request, so the setters and applyPreset() never meet a null control.
    void setup(QDialog *dialog)
    {
        dialog->setWindowTitle(HyvOptInput::tr("Component Control"));
        dialog->resize(311, 240);
        auto *verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

        onOffContainer = container(verticalLayout, "onOffContainer", "horizontalLayout_2");
        componentName = label(onOffContainer, "componentName", QString());
        on = radio(onOffContainer, "on", HyvOptInput::tr("On"));
        off = radio(onOffContainer, "off", HyvOptInput::tr("Off"));
        idle = radio(onOffContainer, "idle", HyvOptInput::tr("Idle"));
        degas = radio(onOffContainer, "degas", HyvOptInput::tr("Degas"));

        closeOpenContainer = container(verticalLayout, "closeOpenContainer", "horizontalLayout");
        valveName = label(closeOpenContainer, "valveName", QString());
        open = radio(closeOpenContainer, "open", HyvOptInput::tr("Open"));
        close = radio(closeOpenContainer, "close", HyvOptInput::tr("Close"));

        filamentContainer = container(verticalLayout, "filamentContainer", "horizontalLayout_4");
        label(filamentContainer, "filamentLabel", HyvOptInput::tr("Filament #"));
        filament = spinBox(filamentContainer, "filament", 1, 2);

        inletChannelContainer
            = container(verticalLayout, "inletChannelContainer", "horizontalLayout_3");
        label(inletChannelContainer, "inletChannelLabel", HyvOptInput::tr("Inlet Channel"));
        inletChannel = spinBox(inletChannelContainer, "inletChannel", 1, 16);

        extCMContainer = container(verticalLayout, "extCMContainer", "horizontalLayout_5");
        label(extCMContainer, "extCMLabel", HyvOptInput::tr("External CM Gauge Pressure Limit"));
        extCMPressure = spinBox(extCMContainer, "extCMPressure", 0, 99999);
        extCMPressure->setSuffix(HyvOptInput::tr(" Torr"));

        buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        verticalLayout->addWidget(buttonBox);
    }

    // The frame gets its layout here, before any control is added; label(), radio() and spinBox()
    // reach it through frame->layout() and need it to exist.
    static QFrame *container(QVBoxLayout *parent, const char *name, const char *layoutName)
    {
        auto *frame = new QFrame;
        frame->setObjectName(QLatin1String(name));
        frame->setFrameShape(QFrame::StyledPanel);
        auto *layout = new QHBoxLayout(frame);
        layout->setObjectName(QLatin1String(layoutName));
        parent->addWidget(frame);
        return frame;
    }
    static QLabel *label(QFrame *frame, const char *name, const QString &text)
    {
        auto *widget = new QLabel(text);
        widget->setObjectName(QLatin1String(name));
        frame->layout()->addWidget(widget);
        return widget;
    }
    // Radio buttons with the same parent exclude each other, so On, Off, Idle and Degas form one
    // set, and Open and Close another, without a button group.
    static QRadioButton *radio(QFrame *frame, const char *name, const QString &text)
    {
        auto *widget = new QRadioButton(text);
        widget->setObjectName(QLatin1String(name));
        frame->layout()->addWidget(widget);
        return widget;
    }
    static QSpinBox *spinBox(QFrame *frame, const char *name, int minimum, int maximum)
    {
        auto *widget = new SpinBox;
        widget->setObjectName(QLatin1String(name));
        widget->setRange(minimum, maximum);
        frame->layout()->addWidget(widget);
        return widget;
    }
};

HyvOptInput::HyvOptInput(QWidget *parent)
    : HyvOptInput(QString(), 0, parent)
{
}

// The groups are tried in a fixed order and the first one requested wins: with both ShowOnOff and
// ShowOpenClose set, only the On/Off row appears. The filament row is shown only along with
// On/Off.
HyvOptInput::HyvOptInput(const QString &title, int requestWord, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Form>())
    , m_request(requestWord)
{
    setObjectName(QStringLiteral("HyvOptInput"));
    m_ui->setup(this);
    // Replaces the title given in setup(), also when the new one is empty.
    setWindowTitle(title);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    for (QFrame *frame : {m_ui->onOffContainer, m_ui->closeOpenContainer, m_ui->filamentContainer,
                          m_ui->inletChannelContainer, m_ui->extCMContainer})
        frame->hide();
    if (has(ShowOnOff)) {
        m_ui->onOffContainer->show();
        m_ui->idle->setVisible(has(ShowIdle));
        m_ui->degas->setVisible(has(ShowDegas));
        m_ui->componentName->setText(title);
        m_ui->filamentContainer->setVisible(has(ShowFilament));
    } else if (has(ShowOpenClose)) {
        m_ui->closeOpenContainer->show();
        m_ui->valveName->setText(title);
    } else if (has(ShowInletChannel)) {
        m_ui->inletChannelContainer->show();
    } else if (has(ShowExtCM)) {
        m_ui->extCMContainer->show();
    }
    applyPreset();
    // Must follow the showing and hiding, so that the dialog takes the size of the visible groups
    // instead of the one set in setup().
    adjustSize();
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Defined here because unique_ptr needs the complete Form type to delete it.
HyvOptInput::~HyvOptInput() = default;

// Later entries win within a set of exclusive buttons: SelectOn and SelectOff together leave Off
// checked. Disabling does not uncheck, so a choice can be both preset and locked, and selection()
// still returns it.
void HyvOptInput::applyPreset()
{
    const std::pair<int, QRadioButton *> selects[] = {
        {SelectOn, m_ui->on},       {SelectOff, m_ui->off},   {SelectIdle, m_ui->idle},
        {SelectDegas, m_ui->degas}, {SelectOpen, m_ui->open}, {SelectClose, m_ui->close}};
    for (const auto &[bit, button] : selects)
        if (has(bit))
            button->setChecked(true);
    const std::pair<int, QRadioButton *> disables[] = {{DisableOn, m_ui->on},
                                                       {DisableOff, m_ui->off},
                                                       {DisableIdle, m_ui->idle},
                                                       {DisableOpen, m_ui->open},
                                                       {DisableClose, m_ui->close}};
    for (const auto &[bit, button] : disables)
        if (has(bit))
            button->setEnabled(false);
}

// Answers with the same Select constants that the request uses for presets. Idle and Degas count
// only if they were also shown: SelectIdle without ShowIdle checks a hidden button, and the result
// is SelectNone.
int HyvOptInput::selection() const
{
    if (has(ShowOnOff)) {
        if (m_ui->on->isChecked())
            return SelectOn;
        if (m_ui->off->isChecked())
            return SelectOff;
        if (has(ShowIdle) && m_ui->idle->isChecked())
            return SelectIdle;
        if (has(ShowDegas) && m_ui->degas->isChecked())
            return SelectDegas;
        return SelectNone;
    }
    if (has(ShowOpenClose)) {
        if (m_ui->open->isChecked())
            return SelectOpen;
        if (m_ui->close->isChecked())
            return SelectClose;
    }
    return SelectNone;
}

// -1 lies outside the range 1 to 2 of the box, so it can only mean that no filament was requested.
int HyvOptInput::filament() const
{
    return has(ShowFilament) ? m_ui->filament->value() : -1;
}

int HyvOptInput::inletChannel() const
{
    return has(ShowInletChannel) ? m_ui->inletChannel->value() : -1;
}

// 0 is a limit the user can enter, so test for -1, not for 0, to see whether a limit was
// requested.
int HyvOptInput::extCMPressureLimit() const
{
    return has(ShowExtCM) ? m_ui->extCMPressure->value() : -1;
}

// The spin box clamps the number to its range, so 3 becomes 2. The other two setters behave the
// same way with their own ranges.
void HyvOptInput::setFilament(int filament)
{
    m_ui->filament->setValue(filament);
}

void HyvOptInput::setInletChannel(int channel)
{
    m_ui->inletChannel->setValue(channel);
}

void HyvOptInput::setExtCMPressureLimit(int torr)
{
    m_ui->extCMPressure->setValue(torr);
}

// Changes only the label in the On/Off row; the window title and the valve label keep the
// constructor's text.
void HyvOptInput::setComponentName(const QString &name)
{
    m_ui->componentName->setText(name);
}

// The OK button arrives here, since accept() is virtual. If the number fields are not accepted,
// the dialog stays open and the user can correct them.
void HyvOptInput::accept()
{
    if (numberFieldsAccepted(this))
        QDialog::accept();
}
