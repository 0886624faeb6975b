#include <QtGlobal>

#ifndef Q_OS_WIN

#include "app/parent_console.h"

// A program started from a terminal has that terminal as its standard output already.
void attach_parent_console()
{
}

#endif
