/*
 * Gives the analyzer's command keys one shared spelling, so that code storing a reply and code
 * reading it name the same key. HyvParams looks its values up by these constants. A mistyped
 * constant name fails to compile, while a mistyped string literal would compile and simply match
 * no entry. Being inline, each constant is one object across the program, however many sources
 * include the header.
 */
#pragma once

// The keys of the HYV analyzer's command tables. A key with a colon names
// one channel of an indexed command ("ZQAD:2" is ZQAD? 2).
namespace HyvCmd {
// These are char arrays, so == between two of them compares addresses and not text; compare them
// through a Qt string class or strcmp.
inline constexpr char zmst[] = "ZMST";
inline constexpr char zmsp[] = "ZMSP";
inline constexpr char zmsl[] = "ZMSL";
inline constexpr char zmlt[] = "ZMLT";
inline constexpr char zmbk[] = "ZMBK";
inline constexpr char zmod[] = "ZMOD";
inline constexpr char zcbp[] = "ZCBP";
inline constexpr char zcrp[] = "ZCRP";
inline constexpr char zctp[] = "ZCTP";
inline constexpr char zcbv[] = "ZCBV";
inline constexpr char zcsv[] = "ZCSV";
inline constexpr char zcrg[] = "ZCRG";
inline constexpr char zcig[] = "ZCIG";
inline constexpr char zcvv[] = "ZCVV";
inline constexpr char zcpc[] = "ZCPC";
inline constexpr char zcie[] = "ZCIE";
inline constexpr char zcmc[] = "ZCMC";
inline constexpr char zcht[] = "ZCHT";
inline constexpr char zcmi[] = "ZCMI";
inline constexpr char zcvl[] = "ZCVL";
inline constexpr char zbst[] = "ZBST";
inline constexpr char zbct[] = "ZBCT";
inline constexpr char zbtt[] = "ZBTT";
inline constexpr char zqid[] = "ZQID";
inline constexpr char zqfv[] = "ZQFV";
inline constexpr char zqsn[] = "ZQSN";
inline constexpr char zqmc[] = "ZQMC";
inline constexpr char zqad[] = "ZQAD";
// The channel belongs to the key text, so "ZQAD:0" and the bare "ZQAD" are two different keys, and
// a value stored under one is not found under the other.
inline constexpr char zqad0[] = "ZQAD:0";
inline constexpr char zqad2[] = "ZQAD:2";
inline constexpr char zqad3[] = "ZQAD:3";
inline constexpr char zqil[] = "ZQIL";
inline constexpr char zqhz[] = "ZQHZ";
inline constexpr char zqcu[] = "ZQCU";
inline constexpr char zqtt[] = "ZQTT";
inline constexpr char zqta[] = "ZQTA";
inline constexpr char zqtb[] = "ZQTB";
inline constexpr char zqtc[] = "ZQTC";
inline constexpr char zqtd[] = "ZQTD";
inline constexpr char zqbr[] = "ZQBR";
inline constexpr char zerr[] = "ZERR";
inline constexpr char zeds[] = "ZEDS";
inline constexpr char zpbo[] = "ZPBO";
inline constexpr char zpro[] = "ZPRO";
inline constexpr char zpri[] = "ZPRI";
inline constexpr char zpba[] = "ZPBA";
inline constexpr char zpip[] = "ZPIP";
inline constexpr char zpsm[] = "ZPSM";
inline constexpr char zpgw[] = "ZPGW";
// HyvParams excludes this key and ZPPW from files; another key that carries login data needs the
// same treatment there.
inline constexpr char zpnm[] = "ZPNM";
inline constexpr char zppw[] = "ZPPW";
inline constexpr char zpdu[] = "ZPDU";
inline constexpr char zpsp[] = "ZPSP";
inline constexpr char zpto[] = "ZPTO";
inline constexpr char zpfl[] = "ZPFL";
inline constexpr char zppu[] = "ZPPU";
inline constexpr char zpcr[] = "ZPCR";
inline constexpr char zpav[] = "ZPAV";
inline constexpr char zpas[] = "ZPAS";
inline constexpr char zplm[] = "ZPLM";
inline constexpr char zpbt[] = "ZPBT";
inline constexpr char zptb[] = "ZPTB";
// HyvParams reads channel 0 as the elbow and channel 1 as the chamber bake temperature.
inline constexpr char zptb0[] = "ZPTB:0";
inline constexpr char zptb1[] = "ZPTB:1";
inline constexpr char zpth[] = "ZPTH";
// Channels 0 to 3 are read as elbow, chamber, sample line and capillary, in that order.
inline constexpr char zpth0[] = "ZPTH:0";
inline constexpr char zpth1[] = "ZPTH:1";
inline constexpr char zpth2[] = "ZPTH:2";
inline constexpr char zpth3[] = "ZPTH:3";
inline constexpr char zpdf[] = "ZPDF";
// The identification query of the RGA built into the analyzer.
inline constexpr char id[] = "ID";
} // namespace HyvCmd
