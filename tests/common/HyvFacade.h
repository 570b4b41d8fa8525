#pragma once

#include "common/ScriptedRga.h"
#include "hyv/HyvDevice.h"
#include "hyv/HyvParams.h"

// The device facade with an HYV analyzer that needs no wire: connecting
// installs the model family's driver with the given ID and reports it as
// the link would; measurements are set in its parameter set and a bulk read
// is completed by the driver's signal.
class HyvFacade : public OpenProxy
{
public:
    HyvDevice *hyv() const { return qobject_cast<HyvDevice *>(m_hyv); }

    void connectHyv(int family, const QByteArray &id)
    {
        installHyv(family);
        hyv()->params()->setValue("ZQID", id);
        m_linkState = LoggedIn;
        Q_EMIT hyvConnected(QString::fromLatin1(id));
    }
    void disconnectHyv()
    {
        delete m_hyv;
        m_hyv = nullptr;
        m_linkState = LinkIdle;
        Q_EMIT hyvDisconnected();
    }
    void setMeas(const QByteArray &mnemonic, const QByteArray &value)
    {
        hyv()->params()->setValue(mnemonic, value);
    }
    // The full status read after connecting has ended.
    void finishFullStatus() { Q_EMIT hyvFullStatusReady(); }
    // The driver's bulk read has stored its last reply.
    void finishBulkRead() { Q_EMIT hyvBulkMeasAvail(); }
};
