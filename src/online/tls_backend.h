#pragma once

// Loads and sets up Qt's TLS backend on the calling thread. Call it on the GUI thread before any
// thread that may send an https request starts: a backend first set up on a thread that later
// ends left the MinGW build hanging in the C++ runtime's exit code once main had returned.
void load_tls_backend();
