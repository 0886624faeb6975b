#pragma once

#include <QString>

// The code under test writes its diagnostic lines to standard output; millions of them would
// only slow the run. libFuzzer reports on standard error.
void silence_diagnostics();

// A broken promise of the code under test: aborts, so that libFuzzer keeps the input.
[[noreturn]] void fail_check(const char* what);

// A settings folder of this run's own, on a RAM file system where there is one (each save syncs
// to the disk), removed when the run ends.
QString make_settings_folder();
