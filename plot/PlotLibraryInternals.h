#pragma once

// Library-internal names shared by several plot classes; not exported.
namespace Graphora::Internal {

// Keys of the saved custom scales in the settings store.
extern const char *const CustomScaleGroup;
extern const char *const CustomScaleNameKey;
extern const char *const CustomScaleTypeKey;
extern const char *const CustomScaleXLowerKey;
extern const char *const CustomScaleXUpperKey;
extern const char *const CustomScaleYLowerKey;
extern const char *const CustomScaleYUpperKey;
extern const char *const CustomScaleYRightLowerKey;
extern const char *const CustomScaleYRightUpperKey;

} // namespace Graphora::Internal

namespace Graphora::Internal {

// The last right-button press on any plot's canvas, in plot coordinates; the
// drag zoom scales around it.
struct PressPoint
{
    double x = 0.0;
    double yLeft = 0.0;
    double yRight = 0.0;
};
PressPoint &pressPoint();

} // namespace Graphora::Internal

namespace Graphora::Internal {

// Keeps an axis non-negative: a negative start moves the whole interval so
// that it begins at 0, keeping its width.
void shiftToNonNegative(double &x1, double &x2);

} // namespace Graphora::Internal
