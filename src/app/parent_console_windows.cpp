#include <QtGlobal>

#ifdef Q_OS_WIN

#include "app/parent_console.h"

#include <cstdio>
#include <windows.h>

// veltrino.exe is a windowed program: Windows opens no console for it and, unless the caller
// redirected them, gives it no standard handles, so --help started from cmd or PowerShell would
// print nothing. A handle that is there (a pipe, a file) is the caller's choice and is kept.
void attach_parent_console()
{
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN)
        return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return; // started from Explorer or a shortcut: there is no console to write to
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}

#endif
