/*
 * Converts between SicpDatagram values and their big-endian bytes. fromBytes unpacks received data
 * without judging the words, which is left to the isSearch checks, and toBytes packs a value for
 * sending.
 */
#include "SicpDatagram.h"

#include <QtEndian>

namespace SICP {

namespace {

constexpr int kBodySize = kDatagramSize - kHeaderSize;
// The length is given because the text alone would end at the NUL, and the words after it would
// move forward by one byte.
const QByteArray kMarker("KVB\0", 4);

quint16 wordAt(const QByteArray &bytes, int offset)
{
    return qFromBigEndian<quint16>(bytes.constData() + offset);
}

void appendWord(QByteArray &bytes, quint16 word)
{
    char buffer[2];
    qToBigEndian(word, buffer);
    bytes.append(buffer, 2);
}

} // namespace

std::optional<SicpDatagram> SicpDatagram::fromBytes(const QByteArray &bytes)
{
    if (bytes.size() < kHeaderSize)
        return std::nullopt;
    SicpDatagram datagram;
    // The marker is not examined: receivers go by the two words.
    datagram.protocol = wordAt(bytes, 4);
    datagram.deviceType = wordAt(bytes, 6);
    datagram.command = wordAt(bytes, 8);
    datagram.body = bytes.mid(kHeaderSize, kBodySize);
    // A 64-byte datagram brings 54 body bytes, so 36 zeros are added to reach 90.
    datagram.body.append(kBodySize - datagram.body.size(), '\0');
    return datagram;
}

QByteArray SicpDatagram::toBytes() const
{
    QByteArray bytes = kMarker;
    appendWord(bytes, protocol);
    appendWord(bytes, deviceType);
    appendWord(bytes, command);
    // A search request ends after the header, and its body is ignored even if set.
    if (command == SearchRequest)
        return bytes;
    bytes.append(body.left(kBodySize));
    bytes.append(kDatagramSize - bytes.size(), '\0');
    return bytes;
}

SicpDatagram SicpDatagram::searchRequest()
{
    SicpDatagram datagram;
    datagram.deviceType = kSearcherDeviceType;
    datagram.command = SearchRequest;
    return datagram;
}

SicpDatagram SicpDatagram::searchReply(quint16 deviceType)
{
    SicpDatagram datagram;
    datagram.deviceType = deviceType;
    datagram.command = SearchReply;
    return datagram;
}

} // namespace SICP
