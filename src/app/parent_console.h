#pragma once

// Makes standard output reach the console the program was started from, where the system gives a
// windowed program none; leaves output that was redirected alone. Nothing elsewhere.
void attach_parent_console();
