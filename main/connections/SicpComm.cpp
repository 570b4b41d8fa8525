#include "SicpComm.h"

const QList<int> &sicpZ20DeviceTypes()
{
    static const QList<int> types {SICP::Msq120, SICP::Msq220, SICP::Msq320,
                                   SICP::Csq120, SICP::Csq220, SICP::Csq320};
    return types;
}

SicpComm::SicpComm(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<SICP::SicpParameters>();
}

SicpComm::~SicpComm() = default;

void SicpComm::search(quint16)
{
}

void SicpComm::configure(const SICP::SicpParameters &, bool)
{
}

void SicpComm::processDatagram()
{
}
