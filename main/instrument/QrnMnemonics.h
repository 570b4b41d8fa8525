#pragma once

// The commands of the QRN Ethernet adapter; "id" is the query it passes to
// the RGA behind it and stays lower-case.
namespace QrnCmd {
inline constexpr char zqid[] = "ZQID";
inline constexpr char zpdn[] = "ZPDN";
inline constexpr char zpnm[] = "ZPNM";
inline constexpr char zppw[] = "ZPPW";
inline constexpr char id[] = "id";
} // namespace QrnCmd
