#pragma once

class HyvMeasData;
class QWidget;

// Whether the history holds a connection's samples to copy or export; when
// not, a warning says so and nothing is written.
bool hasHyvTextToWrite(const HyvMeasData *history, QWidget *parent);
