#pragma once

// Makes SIGTERM and SIGINT end the event loop as the exit entry does, so a logout or `kill`
// stops the calendar worker and leaves with status 0, and ignores SIGXFSZ, so a write past the
// file-size limit fails with an error instead of killing the program. Does nothing where there
// are no such signals.
void quit_on_termination_signals();
