#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Decodes UTF-8, turning each maximal invalid subsequence (the Unicode "maximal subpart"
// practice) into one U+FFFD. Overlong forms, surrogates and values above U+10FFFF are invalid.
// A leading byte order mark is kept as U+FEFF.
QString decode_utf8_replacing(const QByteArray& bytes);

// The same decoding in steps, for a reader that handles line ends itself: decodes from `pos` into
// `out`, which has room for `room` UTF-16 units, and stops before the first CR or LF byte, at the
// end of the bytes, or when fewer than two units of room are left. Advances `pos` past the bytes
// decoded and returns the number of units written.
qsizetype decode_utf8_to_line_end(QByteArrayView bytes, qsizetype& pos, char16_t* out, qsizetype room);
