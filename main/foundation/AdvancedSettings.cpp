#include "foundation/AdvancedSettings.h"

QByteArray auxCmd;
