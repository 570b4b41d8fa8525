#pragma once

#include <QFrame>

// Base of the step editors. An editor serves one scan mode for its life;
// the step pane replaces it when the step's mode changes.
class BaseCfgUi : public QFrame
{
    Q_OBJECT

public:
    BaseCfgUi(int mode, QWidget *parent);

    int scanMode() const { return m_mode; }

private:
    const int m_mode;
};
