#include "instrument/QrnParams.h"

#include "instrument/QrnMnemonics.h"

using namespace QrnCmd;

QrnParams::QrnParams(QObject *parent)
    : DeviceParams(parent)
{
    // The adapter's login never goes into a file.
    addExcludedKey(zpnm);
    addExcludedKey(zppw);
}

// The adapter's texts travel as Latin-1 both ways.
QString QrnParams::deviceName() const
{
    return QString::fromLatin1(value(zpdn));
}

QString QrnParams::username() const
{
    return QString::fromLatin1(value(zpnm));
}

QString QrnParams::password() const
{
    return QString::fromLatin1(value(zppw));
}
