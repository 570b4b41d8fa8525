#pragma once

#include "GraphoraGlobal.h"
#include "SpacedLabelScaleDraw.h"

// Tick labels of a number axis, written as NumberText writes numbers: Qwt's
// own labels follow the locale's exponent letter. Labels that would run
// together are thinned out. A label carries six significant digits, or more
// where its neighbouring ticks differ only further down: the axis of a nearly
// steady signal spans a tiny range, and six digits would write every tick
// alike.
class GRAPHORA_EXPORT NumberScaleDraw : public SpacedLabelScaleDraw
{
public:
    QwtText label(double value) const override;

private:
    // The significant digits that write the value apart from ticks the step
    // away: at least six, at most what a double holds.
    static int significantDigits(double value, double step);
    // The distance from the value's major tick to the nearer of its
    // neighbours; 0 when the scale has fewer than two.
    double tickStep(double value) const;
};
