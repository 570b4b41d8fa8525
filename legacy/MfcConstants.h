#pragma once

// Codes that the records hold and the main program compares with.
namespace MFC {
// Graph types.
inline constexpr int GTYPE_ANALOG = 0;
inline constexpr int GTYPE_HISTOGRAM = 1;
inline constexpr int GTYPE_TABLE = 2;
inline constexpr int GTYPE_PVST = 3;
inline constexpr int GTYPE_LEAK = 4;
inline constexpr int GTYPE_ANNUNCIATOR = 5;
inline constexpr int GTYPE_SPLIT = 6;
inline constexpr int GTYPE_LIBRARY = 7;
inline constexpr int GTYPE_NONE = 8;

// Schedule modes of the configurations.
inline constexpr int SCH_SINGLE = 0;
inline constexpr int SCH_CONTINUOUS = 1;
inline constexpr int SCH_TIMED = 2;
inline constexpr int SCH_NSCANS = 3;

// Interval units of the configurations.
inline constexpr int SCH_TIME_SECONDS = 0;
inline constexpr int SCH_TIME_MINUTES = 1;
inline constexpr int SCH_TIME_HOURS = 2;
} // namespace MFC

namespace MFC {
// Display kinds that the display objects carry.
inline constexpr unsigned CDISPLAY_NONE = 0;
inline constexpr unsigned CDISPLAY_ANALOG = 1;
inline constexpr unsigned CDISPLAY_LEAK = 2;
inline constexpr unsigned CDISPLAY_TABLE = 3;
inline constexpr unsigned CDISPLAY_PVST = 4;
inline constexpr unsigned CDISPLAY_HISTOGRAM = 5;
inline constexpr unsigned CDISPLAY_PANEL = 6;
inline constexpr unsigned CDISPLAY_SPLIT = 7;
inline constexpr unsigned CDISPLAY_LIBRARY = 8;
inline constexpr unsigned CDISPLAY_SCANLOG_ANALOG = 9;
inline constexpr unsigned CDISPLAY_SCANLOG_PVST_ANALOG = 10;
inline constexpr unsigned CDISPLAY_SCANLOG_PVST_HISTOGRAM = 11;
inline constexpr unsigned CDISPLAY_SPLIT_TREND = 12;
} // namespace MFC

namespace MFC {
// Display modes: the two graph types of a document together.
inline constexpr int DISP_NONE = -1;
inline constexpr int DISP_ANALOG = 0;
inline constexpr int DISP_HISTOGRAM = 1;
inline constexpr int DISP_PVST = 2;
inline constexpr int DISP_TABLE = 3;
inline constexpr int DISP_LEAK = 4;
inline constexpr int DISP_ANNUNCIATOR = 5;
inline constexpr int DISP_LIBRARY = 6;
inline constexpr int DISP_ANALOG_ANALOG = 7;
inline constexpr int DISP_ANALOG_PVST = 8;
inline constexpr int DISP_ANALOG_TABLE = 9;
inline constexpr int DISP_ANALOG_LIBRARY = 10;
inline constexpr int DISP_HISTOGRAM_HISTOGRAM = 11;
inline constexpr int DISP_HISTOGRAM_PVST = 12;
inline constexpr int DISP_HISTOGRAM_TABLE = 13;
inline constexpr int DISP_HISTOGRAM_LIBRARY = 14;
inline constexpr int DISP_PVST_TABLE = 15;
inline constexpr int DISP_PVST_LIBRARY = 16;
inline constexpr int DISP_TABLE_LIBRARY = 17;

// Graph indices of a split document.
inline constexpr int GI_FIRST = 0;
inline constexpr int GI_SECOND = 1;
} // namespace MFC
