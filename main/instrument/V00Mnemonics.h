/*
 * Gives the series V00 command texts names, so that a mistyped name fails to compile. As inline
 * constexpr arrays they can be included in many source files and still have one definition.
 */
#pragma once

// The two-letter commands of series V00, and the two fixed lines the driver
// sends as they stand.
namespace V00Cmd {
inline constexpr char ap[] = "ap";
inline constexpr char ca[] = "ca";
inline constexpr char ce[] = "ce";
inline constexpr char cl[] = "cl";
inline constexpr char dg[] = "dg";
inline constexpr char di[] = "di";
inline constexpr char ds[] = "ds";
inline constexpr char ec[] = "ec";
inline constexpr char ed[] = "ed";
inline constexpr char ee[] = "ee";
inline constexpr char ef[] = "ef";
inline constexpr char em[] = "em";
inline constexpr char ep[] = "ep";
inline constexpr char eq[] = "eq";
// The answer is the status byte; v00ErrorByteText() takes one of its bits to choose the error
// enumeration.
inline constexpr char er[] = "er";
inline constexpr char fl[] = "fl";
inline constexpr char hp[] = "hp";
inline constexpr char hs[] = "hs";
inline constexpr char hv[] = "hv";
inline constexpr char id[] = "id";
inline constexpr char ie[] = "ie";
inline constexpr char in[] = "in";
inline constexpr char mf[] = "mf";
inline constexpr char mg[] = "mg";
inline constexpr char mi[] = "mi";
inline constexpr char ml[] = "ml";
inline constexpr char mo[] = "mo";
inline constexpr char mr[] = "mr";
inline constexpr char mv[] = "mv";
inline constexpr char nf[] = "nf";
inline constexpr char ri[] = "ri";
inline constexpr char rs[] = "rs";
inline constexpr char sa[] = "sa";
inline constexpr char sc[] = "sc";
inline constexpr char sp[] = "sp";
inline constexpr char st[] = "st";
inline constexpr char tp[] = "tp";
inline constexpr char vf[] = "vf";
inline constexpr char xa[] = "xa";
inline constexpr char xv[] = "xv";
// These five append a colon and a number to "xv", so a prefix test for "xv" would match them too.
inline constexpr char xv1[] = "xv:1";
inline constexpr char xv2[] = "xv:2";
inline constexpr char xv3[] = "xv:3";
inline constexpr char xv4[] = "xv:4";
inline constexpr char xv5[] = "xv:5";
// The argument 0 is already part of these two texts; nothing is to be appended.
inline constexpr char in0[] = "in0";
inline constexpr char mr0[] = "mr0";
} // namespace V00Cmd
