/*
 * Sets up a step editor's frame, with a fixed scan mode and focus by Tab and click.
 */
#include "BaseCfgUi.h"

BaseCfgUi::BaseCfgUi(int mode, QWidget *parent)
    : QFrame(parent)
    , m_mode(mode)
{
    setFocusPolicy(Qt::StrongFocus);
}
