#pragma once
// Conversion between QString and the Japanese Windows code page (CP932),
// the encoding of settings files, app files and device file names.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace cp932 {

// Invalid byte sequences come back as U+FFFD; nothing is thrown away silently
// beyond that one replacement character.
QString decode(const char* data, qsizetype size);
inline QString decode(const QByteArray& bytes) { return decode(bytes.constData(), bytes.size()); }

// Characters that have no CP932 form are written as '?', as Windows does.
QByteArray encode(const QString& text);

// Whether every character of the text has a CP932 form: written and read
// back, it is the same text (no '?' stands in for anything).
bool holds(const QString& text);

// True for the first byte of a double-byte character.
inline bool isLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// At most maxBytes bytes of the text, never ending in half a double-byte character.
QByteArray truncate(const QByteArray& bytes, qsizetype maxBytes);
// How many bytes truncate keeps.
qsizetype truncatedSize(QByteArrayView bytes, qsizetype maxBytes);

#ifndef _WIN32
namespace detail {
// The system converter alone, without the lookup tables decode() keeps: what
// the tables must agree with.
QString decodeWithConverter(const char* data, qsizetype size);
}  // namespace detail
#endif

}  // namespace cp932
