/*
 * Carries a command script both ways between a plain text edit and its step, and opens the
 * matching PDF guides. Typing restarts a single-shot timer whose timeout runs saveScript; loss of
 * focus and destruction take the short cut through flushPendingSave. A script changed elsewhere
 * arrives through the step's scriptChanged signal in loadScript. Each direction blocks the signals
 * of the object it writes to, so that a change does not echo back. The guide button works
 * independently of the script and asks EditorHooks and ArgvParser which guides apply.
 */
#include "ControlCfgUi.h"

#include "EditorHooks.h"

#include "core/SwEnums.h"
#include "foundation/Alert.h"
#include "foundation/ArgvParser.h"
#include "foundation/HelpMapper.h"
#include "foundation/Prompts.h"
#include "scan/StepConfig.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

constexpr int SaveDelayMs = 750;

// Runs a function when the watched widget loses focus.
class FocusOutWatcher : public QObject
{
public:
    FocusOutWatcher(QObject *parent, std::function<void()> onFocusOut)
        : QObject(parent)
        , m_onFocusOut(std::move(onFocusOut))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut)
            m_onFocusOut();
        // The base filter returns false, so the event still reaches the watched widget, which has
        // to handle its own change of focus.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onFocusOut;
};

// Keeps the given font and changes only its family when Courier New is installed. Otherwise the
// system's fixed-pitch font is used with the point size of the given font, so the text does not
// change its size.
QFont scriptFont(QFont font)
{
    const QString courier = QStringLiteral("Courier New");
    if (QFontDatabase::families().contains(courier)) {
        font.setFamily(courier);
        return font;
    }
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSizeF(font.pointSizeF());
    return fixed;
}

} // namespace

// Holds plain pointers: the widgets belong to the frame through their Qt parents, so deleting a
// Form frees none of them.
struct ControlCfgUi::Form
{
    QGroupBox *scriptGroupBox = nullptr;
    QTextEdit *scriptEdit = nullptr;
    QToolButton *cmdGuideButton = nullptr;

    void setupUi(QFrame *frame);
};

void ControlCfgUi::Form::setupUi(QFrame *frame)
{
    // Form has no tr() of its own; the texts are looked up in the translation context of
    // ControlCfgUi.
    const auto tr = [](const char *text) { return ControlCfgUi::tr(text); };
    frame->setWindowTitle(tr("Frame"));
    auto *layout = new QVBoxLayout(frame);
    layout->setSpacing(12);
    const QMargins margins = layout->contentsMargins();
    layout->setContentsMargins(0, margins.top(), 0, margins.bottom());

    scriptGroupBox = new QGroupBox(tr("Commands"), frame);
    scriptGroupBox->setObjectName(QStringLiteral("scriptGroupBox"));
    scriptGroupBox->setFlat(true);
    scriptGroupBox->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    scriptGroupBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *inner = new QVBoxLayout(scriptGroupBox);
    inner->setSpacing(4);
    inner->setContentsMargins(0, 0, 0, 0);

    scriptEdit = new QTextEdit(scriptGroupBox);
    scriptEdit->setObjectName(QStringLiteral("scriptEdit"));
    scriptEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    scriptEdit->setMinimumHeight(400);
    scriptEdit->setInputMethodHints(Qt::ImhMultiLine);
    scriptEdit->setFrameShape(QFrame::StyledPanel);
    scriptEdit->setLineWidth(1);
    // Formatted text that is pasted comes in as plain characters, which is also all that
    // saveScript reads back.
    scriptEdit->setAcceptRichText(false);
    inner->addWidget(scriptEdit);

    cmdGuideButton = new QToolButton(scriptGroupBox);
    cmdGuideButton->setObjectName(QStringLiteral("cmdGuideButton"));
    cmdGuideButton->setIcon(QIcon(QStringLiteral(":/images/manual-dimgray.png")));
    cmdGuideButton->setText(tr(" Commands Guide"));
    cmdGuideButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    cmdGuideButton->setAutoRaise(true);
    cmdGuideButton->setCursor(Qt::PointingHandCursor);
    inner->addWidget(cmdGuideButton, 0, Qt::AlignRight);
    layout->addWidget(scriptGroupBox);
}

ControlCfgUi::ControlCfgUi(ControlCfg *step, QWidget *parent)
    : BaseCfgUi(ScanMode_HardwareControl, parent)
    , m_ui(new Form)
    , m_step(step)
{
    Form &ui = *m_ui;
    ui.setupUi(this);
    m_saveTimer = new QTimer(this);
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(SaveDelayMs);
    setFocusProxy(ui.scriptEdit);
    ui.scriptEdit->setFont(scriptFont(ui.scriptEdit->font()));
    ui.scriptEdit->setPlaceholderText(
        tr("# One command per line.\n# A comment line begins with a '#' sign.\n\nee 75\n"
           "IONIZER:ION:VOLT 15\n\n# HYV commands are supported if HYV is connected.\n\nZCMI 8\n\n"
           "# Set idle time, in seconds, to wait for settings to stabilize.\n\nIDLE 10\n\n"
           "# Some commands are restricted. See Online Help for the full list."));

    m_rgaV00GuideAct = new QAction(tr("Open RGA Commands Guide"), this);
    m_rgaZ20GuideAct = new QAction(tr("Open RGA Commands Guide"), this);
    m_hyvGuideAct = new QAction(tr("Open HYV Commands Guide"), this);
    connect(m_rgaV00GuideAct, &QAction::triggered, this, &ControlCfgUi::openRgaV00CmdGuide);
    connect(m_rgaZ20GuideAct, &QAction::triggered, this, &ControlCfgUi::openRgaZ20CmdGuide);
    connect(m_hyvGuideAct, &QAction::triggered, this, &ControlCfgUi::openHyvCmdGuide);

    // Filled before textChanged is connected: otherwise merely opening a step would start the
    // timer and store the script that was just read from it.
    if (m_step)
        ui.scriptEdit->setPlainText(m_step->script());

    connect(ui.scriptEdit, &QTextEdit::textChanged, this, &ControlCfgUi::onScriptTextChanged);
    connect(m_saveTimer, &QTimer::timeout, this, &ControlCfgUi::saveScript);
    if (m_step)
        connect(m_step, &ControlCfg::scriptChanged, this, &ControlCfgUi::loadScript);
    connect(ui.cmdGuideButton, &QToolButton::clicked, this,
            &ControlCfgUi::onCmdGuideButtonClicked);
    // The watcher is a child of the editor, because its function captures the editor and must not
    // outlive it.
    ui.scriptEdit->installEventFilter(
        new FocusOutWatcher(this, [this] { flushPendingSave(); }));
    HelpMapper::setHelpId(this, HelpMapper::HelpId::ScanSeqSettings);
}

// The flush has to come first, as it reads the text through m_ui. The child widgets are still
// alive here; they go later, in the QWidget destructor.
ControlCfgUi::~ControlCfgUi()
{
    flushPendingSave();
    HelpMapper::removeHelpId(this);
    delete m_ui;
    m_ui = nullptr;
}

// An idle timer means that no change is waiting, so the call may be repeated at will. Stopping the
// timer before saving prevents a second store of the same text: with a change at 0 ms and the
// focus lost at 200 ms, the text is stored at 200 ms and nothing follows at 750 ms.
void ControlCfgUi::flushPendingSave()
{
    if (!m_saveTimer->isActive())
        return;
    m_saveTimer->stop();
    saveScript();
}

QString ControlCfgUi::guidePath(const QString &fileName)
{
    return EditorHooks::guideFolder() + QLatin1Char('/') + fileName;
}

// Starting a running timer begins the delay anew, so a burst of typing ends in one store: changes
// at 0, 300 and 600 ms give a single save at 1350 ms.
void ControlCfgUi::onScriptTextChanged()
{
    m_saveTimer->start();
}

// m_step is a QPointer and turns null when the step is destroyed, so a timeout after that stores
// nothing.
void ControlCfgUi::saveScript()
{
    if (!m_step || !m_ui)
        return;
    // Unblocked, scriptChanged could run loadScript during typing and throw the cursor back to the
    // start. While blocked, the step's signals reach no other listener either.
    const QSignalBlocker blocker(m_step);
    const QString script = m_ui->scriptEdit->toPlainText();
    m_step->setScript(script);
    // The step keeps no more than a file may hold: the editor shows what it
    // kept.
    if (m_step->script() != script)
        loadScript(m_step->script());
}

// With textChanged blocked, a script coming from the step does not start the timer and is not
// stored again as if typed. Replacing the whole text also resets the cursor and the undo history.
void ControlCfgUi::loadScript(const QString &script)
{
    const QSignalBlocker blocker(m_ui->scriptEdit);
    m_ui->scriptEdit->setPlainText(script);
}

// Gathers the guides that apply and acts by their number: none does nothing, one opens at once,
// two are offered in a menu. A reported series other than V00 leads to the Z20 action.
void ControlCfgUi::onCmdGuideButtonClicked()
{
    QList<QAction *> actions;
    if (EditorHooks::hasRgaSeries())
        actions << (EditorHooks::rgaSeries() == SW::RgaSeries_V00 ? m_rgaV00GuideAct
                                                                  : m_rgaZ20GuideAct);
    if (ArgvParser::isHyv())
        actions << m_hyvGuideAct;
    if (actions.size() == 1) {
        actions.first()->trigger();
        return;
    }
    if (actions.isEmpty())
        return;
    // popup() returns at once, so the menu must outlive this call and deletes itself on closing.
    // The actions are children of the editor and remain for the next click.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("cmdGuideMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions(actions);
    QToolButton *button = m_ui->cmdGuideButton;
    menu->popup(button->mapToGlobal(button->rect().center()));
}

void ControlCfgUi::openRgaV00CmdGuide()
{
    openGuide(QStringLiteral("MSQ100-remoteCommands.pdf"));
}

void ControlCfgUi::openRgaZ20CmdGuide()
{
    openGuide(QStringLiteral("MSQ120-remoteCommands.pdf"));
}

void ControlCfgUi::openHyvCmdGuide()
{
    openGuide(QStringLiteral("HYV-remoteCommands.pdf"));
}

// Looks for the file first, so that a missing guide and a missing viewer give different messages.
void ControlCfgUi::openGuide(const QString &fileName)
{
    const QString path = guidePath(fileName);
    if (QFileInfo::exists(path)) {
        Prompts::openLocalFile(
            this, path, tr("Commands Guide"),
            tr("No application is set up to open the commands guide %1.").arg(path));
        return;
    }
    Alert::critical(this, tr("File Error"), tr("Failed to find file '%1'.").arg(path));
}
