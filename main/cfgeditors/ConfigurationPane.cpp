/*
 * Builds the pane for one step: a mode row, the step's editor in a scroll area, and a row of
 * buttons. The step is looked up in the manager by m_index each time, so setIndex must follow
 * whenever steps are inserted, removed or swapped. Choosing a mode changes the step in the manager
 * first and then builds the matching editor. Requests to add, duplicate, move or remove go out as
 * signals for the owner, as does the title. Apply and the check before a run both hold back while
 * a number field shows a refused text.
 */
#include "ConfigurationPane.h"

#include "ControlCfgUi.h"
#include "LeakTestGui.h"
#include "MassRangeCfgUi.h"
#include "PvstCfgUi.h"

#include "foundation/EnumTexts.h"
#include "foundation/HelpMapper.h"
#include "foundation/NumberFieldCheck.h"
#include "scan/ConfigurationManager.h"
#include "scan/StepConfig.h"

#include "NumberFields.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Holds the step's editor between the mode row and the step's buttons: a
// tall editor (a long gas table, its more options opened) scrolls here,
// so that Apply and the step buttons below it stay in view.
class EditorScrollArea : public QScrollArea
{
public:
    explicit EditorScrollArea(QWidget *parent)
        : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("editorScrollArea"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    // As wide as the editor; its height gives way.
    QSize minimumSizeHint() const override
    {
        const QSize least = QScrollArea::minimumSizeHint();
        if (!widget())
            return least;
        // The frame is counted on both sides: an editor 240 wide in a frame of 1 asks for 242,
        // while the height stays what the scroll area needs.
        return QSize(widget()->minimumSizeHint().width() + 2 * frameWidth(), least.height());
    }

    // The editor whole where there is room, however tall.
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        return widget()->sizeHint() + QSize(2 * frameWidth(), 2 * frameWidth());
    }
};

} // namespace

// The pane's widgets and layouts, set once by setupUi. The frame's object tree owns them, so
// deleting a Form frees only the pointers.
struct ConfigurationPane::Form
{
    QVBoxLayout *cfgVLayout = nullptr;
    QGridLayout *scanModeLayout = nullptr;
    QLabel *scanModeLbl = nullptr;
    QComboBox *scanModeCbox = nullptr;
    QToolButton *xButton = nullptr;
    QSpacerItem *editorSpacer = nullptr;
    QScrollArea *editorScrollArea = nullptr;
    QWidget *editorContents = nullptr;
    QVBoxLayout *editorLayout = nullptr;
    QGridLayout *scanModeLayout_2 = nullptr;
    QPushButton *applyButton = nullptr;
    QToolButton *disableButton = nullptr;
    QToolButton *addButton = nullptr;
    QToolButton *shiftUpButton = nullptr;
    QToolButton *shiftDownButton = nullptr;

    void setupUi(QFrame *frame);
};

void ConfigurationPane::Form::setupUi(QFrame *frame)
{
    // Looks the texts up in ConfigurationPane's translation context, as Form has none of its own.
    const auto tr = [](const char *text) { return ConfigurationPane::tr(text); };
    const auto tips = [](QWidget *widget, const QString &tip) {
        widget->setToolTip(tip);
        widget->setStatusTip(tip);
    };
    const auto toolButton = [frame, tips](const char *name, const char *icon, const QString &tip) {
        auto *button = new QToolButton(frame);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoRaise(true);
        button->setIcon(QIcon(QString::fromLatin1(icon)));
        tips(button, tip);
        return button;
    };
    frame->setObjectName(QStringLiteral("ConfigurationPane"));
    frame->resize(251, 208);
    frame->setWindowTitle(tr("Frame"));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFrameShadow(QFrame::Plain);
    frame->setLineWidth(1);
    cfgVLayout = new QVBoxLayout(frame);
    cfgVLayout->setObjectName(QStringLiteral("cfgVLayout"));
    const QMargins margins = cfgVLayout->contentsMargins();
    cfgVLayout->setContentsMargins(0, margins.top(), 0, margins.bottom());

    scanModeLayout = new QGridLayout;
    scanModeLayout->setObjectName(QStringLiteral("scanModeLayout"));
    scanModeLbl = new QLabel(tr("Mode"), frame);
    scanModeLbl->setObjectName(QStringLiteral("scanModeLbl"));
    scanModeLbl->setMargin(0);
    scanModeCbox = new QComboBox(frame);
    scanModeCbox->setObjectName(QStringLiteral("scanModeCbox"));
    scanModeCbox->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    scanModeCbox->setFrame(true);
    xButton = toolButton("xButton", ":/images/x-red.png", tr("Remove this configuration tab"));
    xButton->setFocusPolicy(Qt::NoFocus);
    xButton->setContextMenuPolicy(Qt::NoContextMenu);
    scanModeLayout->addWidget(scanModeLbl, 0, 0);
    scanModeLayout->addWidget(scanModeCbox, 0, 1);
    scanModeLayout->addItem(new QSpacerItem(5, 10, QSizePolicy::Expanding, QSizePolicy::Minimum), 0,
                            2);
    scanModeLayout->addWidget(xButton, 0, 3);
    cfgVLayout->addLayout(scanModeLayout);

    editorScrollArea = new EditorScrollArea(frame);
    editorContents = new QWidget;
    editorContents->setObjectName(QStringLiteral("editorContents"));
    editorLayout = new QVBoxLayout(editorContents);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    // Sits alone in the layout until createEditor inserts an editor above it at position 0; it is
    // kept in a field because its stretching depends on the editor.
    editorSpacer = new QSpacerItem(20, 5, QSizePolicy::Preferred, QSizePolicy::Expanding);
    editorLayout->addItem(editorSpacer);
    editorScrollArea->setWidget(editorContents);
    cfgVLayout->addWidget(editorScrollArea, 1);

    scanModeLayout_2 = new QGridLayout;
    scanModeLayout_2->setObjectName(QStringLiteral("scanModeLayout_2"));
    scanModeLayout_2->setSpacing(0);
    applyButton = new QPushButton(tr("Apply"), frame);
    applyButton->setObjectName(QStringLiteral("applyButton"));
    applyButton->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    applyButton->setAutoDefault(true);
    applyButton->setDefault(false);
    disableButton = toolButton("disableButton", ":/images/unavailable-dimgray.png",
                               tr("Disable/skip this step"));
    disableButton->setCheckable(true);
    addButton = toolButton("addButton", ":/images/add-dimgray.png", tr("Add a step"));
    shiftUpButton
        = toolButton("shiftUpButton", ":/images/shift-up-dimgray.png", tr("Move the step up"));
    shiftDownButton = toolButton("shiftDownButton", ":/images/shift-down-dimgray.png",
                                 tr("Move the step down"));
    for (QToolButton *shift : {shiftUpButton, shiftDownButton}) {
        shift->setFocusPolicy(Qt::TabFocus);
        shift->setContextMenuPolicy(Qt::NoContextMenu);
    }
    scanModeLayout_2->addWidget(applyButton, 0, 0);
    scanModeLayout_2->addItem(new QSpacerItem(5, 10, QSizePolicy::Expanding, QSizePolicy::Minimum),
                              0, 1);
    scanModeLayout_2->addWidget(disableButton, 0, 2);
    scanModeLayout_2->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 0,
                              3);
    scanModeLayout_2->addWidget(addButton, 0, 4);
    scanModeLayout_2->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 0,
                              5);
    scanModeLayout_2->addWidget(shiftUpButton, 0, 6);
    scanModeLayout_2->addWidget(shiftDownButton, 0, 7);
    cfgVLayout->addLayout(scanModeLayout_2);

    // Chains each widget to the one before it. The remove button takes no focus, so Tab passes it
    // by; createEditor later puts the editor between the mode box and Apply.
    QWidget *order[] = {scanModeCbox,  applyButton,     disableButton, addButton,
                        shiftUpButton, shiftDownButton, xButton};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

ConfigurationPane::ConfigurationPane(int index, ConfigurationManager *cfgManager, QWidget *parent)
    : QFrame(parent)
    , m_ui(new Form)
    , m_cfgManager(cfgManager)
    , m_index(index)
{
    Form &ui = *m_ui;
    ui.setupUi(this);
    setFocusPolicy(Qt::StrongFocus);
    // Relies on the scan modes being consecutive values from analog to hardware control.
    for (int mode = ScanMode_Analog; mode <= ScanMode_HardwareControl; ++mode)
        ui.scanModeCbox->addItem(scanModeText(mode));
    BaseCfg *cfg = m_cfgManager ? m_cfgManager->cfgs().value(m_index) : nullptr;
    if (cfg) {
        // Done before currentTextChanged is connected: otherwise picking the step's present mode
        // could run onModeChanged, which changes the step in the manager and rebuilds the editor.
        ui.scanModeCbox->setCurrentText(cfg->modeName());
        createEditor(cfg->mode());
        // Comes after createEditor, so that a disabled step's editor is greyed out as well.
        setDisableButtonChecked(cfg->isDisabled());
    }
    setIndex(m_index);

    connect(ui.scanModeCbox, &QComboBox::currentTextChanged, this,
            &ConfigurationPane::onModeChanged);
    connect(ui.disableButton, &QToolButton::toggled, this,
            &ConfigurationPane::onDisableButtonToggled);
    connect(ui.applyButton, &QPushButton::clicked, this, &ConfigurationPane::onApplyButtonClicked);
    connect(ui.addButton, &QToolButton::clicked, this, &ConfigurationPane::onAddButtonClicked);
    // Brings the button in line when the flag is changed from elsewhere; the pane's own toggle
    // blocks this signal.
    if (cfg)
        connect(cfg, &BaseCfg::disabledChanged, this, &ConfigurationPane::setDisableButtonChecked);
    // Script text typed just before a run starts is stored before the start checks read it.
    // A number field holding a text it took for no number leaves the step
    // with its last number: the run does not start on it.
    if (m_cfgManager)
        connect(m_cfgManager, &ConfigurationManager::preScanCheckRequested, this,
                [this](QString &errMsg) {
                    if (auto *control = qobject_cast<ControlCfgUi *>(m_editor))
                        control->flushPendingSave();
                    QWidget *refused = NumberFields::firstRefusedField(m_editor);
                    // Each pane answers this signal, so a pane writes only to an empty message:
                    // the first one set stands, and no later pane moves the view to its own field.
                    if (refused && errMsg.isEmpty()) {
                        NumberFields::reveal(refused);
                        errMsg = NumberFields::refusalText(refused);
                    }
                });
    connect(ui.xButton, &QToolButton::clicked, this, &ConfigurationPane::removeRequested);
    connect(ui.shiftUpButton, &QToolButton::clicked, this, &ConfigurationPane::shiftUpRequested);
    connect(ui.shiftDownButton, &QToolButton::clicked, this,
            &ConfigurationPane::shiftDownRequested);

    // Made once and owned by the pane, since the menu that shows them is a new one at each click.
    m_addNewAction = new QAction(QIcon(QStringLiteral(":/images/insert-below-dimgray.png")),
                                 tr("Add New Step"), this);
    m_addNewAction->setToolTip(tr("Add a new step after the current one"));
    m_addNewAction->setStatusTip(m_addNewAction->toolTip());
    m_duplicateAction = new QAction(QIcon(QStringLiteral(":/images/duplicate-dimgray.png")),
                                    tr("Duplicate Step"), this);
    m_duplicateAction->setToolTip(tr("Duplicate the current step and append to it"));
    m_duplicateAction->setStatusTip(m_duplicateAction->toolTip());
    connect(m_addNewAction, &QAction::triggered, this, &ConfigurationPane::addNewRequested);
    connect(m_duplicateAction, &QAction::triggered, this, &ConfigurationPane::duplicateRequested);
    HelpMapper::setHelpId(this, HelpMapper::HelpId::ScanSeqSettings);
}

ConfigurationPane::~ConfigurationPane()
{
    HelpMapper::removeHelpId(this);
    delete m_ui;
}

// Reads the list's length, so the list must already have its new order and size. Of three steps,
// index 0 cannot move up and index 2 cannot move down; a lone step can do neither.
void ConfigurationPane::setIndex(int index)
{
    m_index = index;
    const int count = m_cfgManager ? int(m_cfgManager->cfgs().size()) : 0;
    m_ui->shiftUpButton->setEnabled(index != 0);
    m_ui->shiftDownButton->setEnabled(index != count - 1);
}

// Leaves out the step number, which the accordion puts in front.
QString ConfigurationPane::titleText(const QString &modeText, bool disabled) const
{
    return disabled ? modeText + tr(" (Disabled)") : modeText;
}

void ConfigurationPane::onModeChanged(const QString &text)
{
    const int mode = scanModeFromText(text);
    // The editor goes before its step does, so that it can store what is pending.
    delete m_editor;
    // createEditor begins by deleting m_editor, so it must not still point at the editor just
    // deleted.
    m_editor = nullptr;
    // The manager changes the step first: createEditor looks it up again and makes an editor only
    // if its type fits the mode.
    m_cfgManager->changeCfgMode(m_index, mode);
    createEditor(mode);
    const BaseCfg *cfg = m_cfgManager->cfgs().value(m_index);
    Q_EMIT titleChanged(m_index, titleText(text, cfg && cfg->isDisabled()));
}

void ConfigurationPane::onDisableButtonToggled(bool on)
{
    // Does not lead back here, as setDisableButtonChecked blocks the button's signals while it
    // sets the check.
    setDisableButtonChecked(on);
    // The rest of the program learns of it from Apply.
    if (BaseCfg *cfg = m_cfgManager->cfgs().value(m_index)) {
        const QSignalBlocker blocker(cfg);
        cfg->setDisabled(on);
    }
}

void ConfigurationPane::onApplyButtonClicked()
{
    // What a refused field shows is not in the step; nothing is announced.
    if (m_editor && !numberFieldsAccepted(m_editor))
        return;
    // No values are written here; the call only tells the manager that this step was updated.
    m_cfgManager->notifyCfgUpdated(m_index);
}

void ConfigurationPane::onAddButtonClicked()
{
    // popup() returns at once, so the menu is made on the heap and deletes itself on closing. The
    // two actions belong to the pane and outlive it.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(m_addNewAction);
    menu->addAction(m_duplicateAction);
    menu->popup(m_ui->addButton->mapToGlobal(m_ui->addButton->rect().center()));
}

// Shows the disabled state in one place for the constructor, the button's toggle and the step's
// disabledChanged. The button itself is not switched off with the editor and the mode row, so the
// step can be enabled again.
void ConfigurationPane::setDisableButtonChecked(bool disabled)
{
    Form &ui = *m_ui;
    ui.disableButton->setIcon(QIcon(disabled ? QStringLiteral(":/images/unavailable-orange.png")
                                             : QStringLiteral(":/images/unavailable-dimgray.png")));
    {
        // Without the block, a change coming from the step would fire toggled and write the flag
        // back to it.
        const QSignalBlocker blocker(ui.disableButton);
        ui.disableButton->setChecked(disabled);
    }
    if (m_editor)
        m_editor->setEnabled(!disabled);
    ui.scanModeLbl->setEnabled(!disabled);
    ui.scanModeCbox->setEnabled(!disabled);
    Q_EMIT titleChanged(m_index, titleText(ui.scanModeCbox->currentText(), disabled));
}

// Picks the editor by mode, then checks that the step is of the type that editor works on. A
// missing step or another type gives a null cast and so no editor. Analog and histogram share both
// step type and editor; pressure versus time and leak test share the step type but not the editor.
void ConfigurationPane::createEditor(int mode)
{
    delete m_editor;
    m_editor = nullptr;
    BaseCfg *cfg = m_cfgManager ? m_cfgManager->cfgs().value(m_index) : nullptr;
    if (mode == ScanMode_Analog || mode == ScanMode_Histogram) {
        if (auto *massRange = qobject_cast<MassRangeCfg *>(cfg))
            m_editor = new MassRangeCfgUi(mode, massRange, this);
    } else if (mode == ScanMode_PressureVsTime) {
        if (auto *multiMass = qobject_cast<MultiMassCfg *>(cfg))
            m_editor = new PvstCfgUi(multiMass, this);
    } else if (mode == ScanMode_LeakTest) {
        if (auto *multiMass = qobject_cast<MultiMassCfg *>(cfg))
            m_editor = new LeakTestGui(multiMass, this);
    } else if (mode == ScanMode_HardwareControl) {
        if (auto *control = qobject_cast<ControlCfg *>(cfg))
            m_editor = new ControlCfgUi(control, this);
    }
    if (!m_editor)
        return;
    // Goes above the spacer; the layout moves the editor into the scrolling contents, although it
    // was created with the pane as parent.
    m_ui->editorLayout->insertWidget(0, m_editor);
    // Under the other editors the spacer stretches and holds the editor at the top; under the
    // control editor it stays 5 pixels high, leaving spare height to the editor.
    const bool control = mode == ScanMode_HardwareControl;
    m_ui->editorSpacer->changeSize(20, 5, QSizePolicy::Preferred,
                                   control ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    // A spacer's changed size takes effect only once its layout is invalidated.
    m_ui->editorLayout->invalidate();
    QWidget::setTabOrder(m_ui->scanModeCbox, m_editor);
    QWidget::setTabOrder(m_editor, m_ui->applyButton);

    // Looked up by object name; an editor without both of these gets no scrolling to its options.
    auto *optionsButton = m_editor->findChild<QToolButton *>(QStringLiteral("advOptionsButton"));
    auto *options = m_editor->findChild<QWidget *>(QStringLiteral("advOptionsContainer"));
    if (optionsButton && options)
        connect(optionsButton, &QToolButton::clicked, this, [this, optionsButton, options] {
            // Once the editor has taken its new height.
            QTimer::singleShot(0, options, [this, optionsButton, options] {
                // The button can also close the options, and then there is nothing to reveal. With
                // options as the timer's context, the call is dropped if the editor is deleted
                // before it runs.
                if (options->isVisible())
                    revealOptions(optionsButton, options);
            });
        });
}

// Scrolls the options just opened into view as far as they fit, never past
// the button that opened them.
void ConfigurationPane::revealOptions(QWidget *button, QWidget *options)
{
    QScrollArea *area = m_ui->editorScrollArea;
    QWidget *contents = area->widget();
    // Both ends are taken in the contents' coordinates, which do not shift with the scroll
    // position and so compare directly with the bar's value.
    const int top = button->mapTo(contents, QPoint(0, 0)).y();
    const int bottom = options->mapTo(contents, QPoint(0, options->height())).y();
    QScrollBar *bar = area->verticalScrollBar();
    // With the button at 200 and the options ending at 600, a viewport 450 high gives 150, showing
    // the options to their end; one 300 high gives min(200, 300) = 200, with the button at the top
    // edge and the end cut off.
    const int value = std::min(top, bottom - area->viewport()->height());
    if (value > bar->value())
        bar->setValue(value);
}
