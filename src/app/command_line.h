#pragma once

#include <optional>

// Answers --help and --version on standard output. Runs before anything else, so neither touches
// the settings folder, the instance lock or the display. Returns the exit status when the program
// should end there, nothing when it should start.
std::optional<int> answer_informational_options(int argc, char** argv);
