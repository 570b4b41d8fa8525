#include "SpinBoxes.h"

bool holdsGroupSeparator(const QAbstractSpinBox *box, QStringView input, const QString &prefix,
                         const QString &suffix)
{
    if (input.startsWith(prefix))
        input = input.mid(prefix.size());
    if (input.endsWith(suffix))
        input.chop(suffix.size());
    const QString separator = box->locale().groupSeparator();
    return !separator.isEmpty() && input.contains(separator);
}
