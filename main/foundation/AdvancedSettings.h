#pragma once

#include <QByteArray>

// Process-wide values of the advanced settings file, set once at start-up.

// Mnemonic of the auxiliary query recorded in place of the temperature
// probe's reading; empty when none is configured.
extern QByteArray auxCmd;
