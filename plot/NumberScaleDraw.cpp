#include "NumberScaleDraw.h"

#include "NumberText.h"

#include <qwt_text.h>

QwtText NumberScaleDraw::label(double value) const
{
    return QwtText(NumberText::format(value));
}
