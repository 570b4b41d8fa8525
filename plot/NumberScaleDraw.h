#pragma once

#include "GraphoraGlobal.h"
#include "SpacedLabelScaleDraw.h"

// Tick labels of a number axis, written as NumberText writes numbers: Qwt's
// own labels follow the locale's exponent letter. Labels that would run
// together are thinned out.
class GRAPHORA_EXPORT NumberScaleDraw : public SpacedLabelScaleDraw
{
public:
    QwtText label(double value) const override;
};
