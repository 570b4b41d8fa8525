#pragma once

#include "BaseCfgUi.h"

#include <QPointer>

class ControlCfg;
class QAction;
class QTimer;

// Editor of a Hardware Control step: its script as plain text, stored
// 750 ms after the last change, and the command guides of the connected
// instruments. A pending store is made at once when the editor goes, loses
// focus or a run is about to start, so no typed text is lost.
class ControlCfgUi : public BaseCfgUi
{
    Q_OBJECT

public:
    // step may be null: then nothing is stored.
    ControlCfgUi(ControlCfg *step, QWidget *parent);
    ~ControlCfgUi() override;

    // Stores the text now when a store is pending.
    void flushPendingSave();

    static QString guidePath(const QString &fileName);

public Q_SLOTS:
    void onScriptTextChanged();
    void saveScript();
    void loadScript(const QString &script);
    void onCmdGuideButtonClicked();
    void openRgaV00CmdGuide();
    void openRgaZ20CmdGuide();
    void openHyvCmdGuide();

private:
    struct Form;

    void openGuide(const QString &fileName);

    Form *m_ui = nullptr;
    QPointer<ControlCfg> m_step;
    QTimer *m_saveTimer = nullptr;
    QAction *m_rgaV00GuideAct = nullptr;
    QAction *m_rgaZ20GuideAct = nullptr;
    QAction *m_hyvGuideAct = nullptr;
};
