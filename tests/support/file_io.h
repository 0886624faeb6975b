#pragma once

#include <QByteArray>
#include <QString>

// The whole content of a file; empty when it cannot be read.
QByteArray read_file(const QString& path);

// Replaces the content of a file, creating it; false when not every byte was written.
bool write_file(const QString& path, const QByteArray& bytes);
