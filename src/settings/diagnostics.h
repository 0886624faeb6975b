#pragma once

#include <QString>

// Writes one diagnostic line to standard output and flushes it at once.
void print_diagnostic(const QString& line);
