#pragma once

#include <QString>

// Texts of the instruments' error bytes and status registers: the names of
// the bits that are set, joined by "|".

// Series V00: the error byte that belongs to a bit of the status byte.
QString v00ErrorByteText(int statusBit, int errorByte);
// Series Z20: a register named by its bit in the global status register, or
// by its index in that register's key list.
QString z20RegisterText(int globalBit, int value);
QString z20RegisterTextAt(int keyIndex, int value);
// The bits a series Z20 register can report.
int z20RegisterMask(int keyIndex);
