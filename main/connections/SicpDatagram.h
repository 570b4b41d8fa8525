#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace SICP {

// The UDP port on which devices listen for discovery and configuration.
inline constexpr quint16 kDevicePort = 818;
inline constexpr quint16 kProtocolWord = 1;
inline constexpr int kHeaderSize = 10;
inline constexpr int kDatagramSize = 100;
// The device type a searcher puts into its request.
inline constexpr quint16 kSearcherDeviceType = 4;

enum Command : quint16 {
    SearchRequest = 1,
    SearchReply = 2,
    ConfigureStatic = 3,
    ConfigureDhcp = 4
};

// One datagram of the discovery and configuration protocol: the header (the
// marker "KVB" and a NUL byte, protocol word, device type, command word; all
// numbers big-endian) and, in every datagram but the search request, 90 bytes
// of device data.
struct SicpDatagram
{
    quint16 protocol = kProtocolWord;
    quint16 deviceType = 0;
    quint16 command = 0;
    QByteArray body; // bytes 10 to 99

    // A received datagram: none when it is too short to hold the header.
    // Bytes beyond the 100th are ignored and missing body bytes read 0.
    static std::optional<SicpDatagram> fromBytes(const QByteArray &bytes);

    // The 10 header bytes for a search request, else the full 100 bytes with
    // the body cut or padded with zeros.
    QByteArray toBytes() const;

    static SicpDatagram searchRequest();
    static SicpDatagram searchReply(quint16 deviceType);

    bool isSearchRequest() const { return protocol == kProtocolWord && command == SearchRequest; }
    bool isSearchReply() const { return protocol == kProtocolWord && command == SearchReply; }
};

} // namespace SICP
