#pragma once

// Makes SIGTERM and SIGINT end the event loop as the exit entry does, so a logout or `kill`
// stops the calendar worker and leaves with status 0. Does nothing where there are no such
// signals.
void quit_on_termination_signals();
