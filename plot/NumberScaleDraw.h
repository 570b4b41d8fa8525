#pragma once

#include "GraphoraGlobal.h"

#include <qwt_scale_draw.h>

// Tick labels of a number axis, written as NumberText writes numbers: Qwt's
// own labels follow the locale's exponent letter.
class GRAPHORA_EXPORT NumberScaleDraw : public QwtScaleDraw
{
public:
    QwtText label(double value) const override;
};
