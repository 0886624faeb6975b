#pragma once

#include <QByteArray>
#include <QString>

// Decodes UTF-8, turning each maximal invalid subsequence (the Unicode "maximal subpart"
// practice) into one U+FFFD. Overlong forms, surrogates and values above U+10FFFF are invalid.
// A leading byte order mark is kept as U+FEFF.
QString decode_utf8_replacing(const QByteArray& bytes);
