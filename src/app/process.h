// What the service process sets up on its operating system before anything
// else, and its command line in UTF-8.
#pragma once

#include <string>
#include <vector>

namespace vesk::app {

// Raises the descriptor limit and tunes the allocator on POSIX; on Windows,
// switches the console to UTF-8 output.
void PrepareProcess();

// The arguments after the program's name, in UTF-8 (on Windows read as
// UTF-16 from the process, whatever the console's code page).
std::vector<std::string> Arguments(int argc, char** argv);

}  // namespace vesk::app
