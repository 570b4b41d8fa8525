#pragma once

// Enumerations shared across the program.
namespace SW {

enum TimeFormat { TimeFormat_Elapsed = 1, TimeFormat_Local = 2, TimeFormat_Unknown = -1 };
enum FileNameStyle { ScanMode = 0, SerialNumber = 1, UserDefined = 2, FileNameStyle_Unknown = -1 };
enum ZoomType { BoxZoom = 0, DragZoom = 1, ZoomType_Unknown = -1 };
enum ScaleType { Linear = 0, Log = 1, ScaleType_Unknown = -1 };
enum MoveMarkerOption { ViaMouseMove = 0, ViaModifierMouseMove = 1, MoveMarkerOption_Unknown = -1 };
enum AnalogSig { Analog_V = 0, Analog_I = 1 };
enum TuneMode { TuneMode_Manual = 0, TuneMode_Automatic = 1 };
enum CommDevice { CommDevice_QRN = 0, CommDevice_RGA = 1, CommDevice_HYV = 2 };
// An RGA's series, which is also its driver's type code; None without an RGA.
enum RgaSeries { RgaSeries_None = -1, RgaSeries_V00 = 100, RgaSeries_Z20 = 120 };
// Parameter groups of the RGA status tree and of the HYV analyzer's.
enum RgaCmdCategory {
    RgaCategory_General = 0,
    RgaCategory_Scan = 1,
    RgaCategory_Ionizer = 2,
    RgaCategory_Cem = 3,
    RgaCategory_Tuning = 4,
    RgaCategory_IO = 5,
    RgaCategory_StatusErrors = 6
};
enum HyvCmdCategory {
    HyvCategory_General = 0,
    HyvCategory_Components = 1,
    HyvCategory_Options = 2,
    HyvCategory_ErrorsWarnings = 3
};

namespace CIS {
enum IonizerMode { Ionizer_CIS70 = 0, Ionizer_CIS35 = 1, Ionizer_RGA = 2, Ionizer_User = 3 };
// The modes with fixed ionizer values; the user-defined mode is none.
inline constexpr int cisPresetModes[] = {Ionizer_CIS70, Ionizer_CIS35, Ionizer_RGA};
} // namespace CIS

} // namespace SW

// Pressure units of scan data; names in pressureUnitNames.
enum PressureUnit {
    PressureUnit_Torr = 0,
    PressureUnit_mTorr = 1,
    PressureUnit_bar = 2,
    PressureUnit_mbar = 3,
    PressureUnit_Amps = 4,
    PressureUnit_Pa = 5
};
