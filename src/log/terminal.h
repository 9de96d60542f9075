// What standard error is: a terminal that shows colours, written as escape
// sequences (the log writes the key=value form otherwise), and whether it is
// systemd's journal, which reads a syslog priority prefix on each line.
#pragma once

namespace vesk::log::detail {

// On Windows, a console that takes its virtual-terminal mode (switched on here).
bool ErrorStreamShowsColours();
// JOURNAL_STREAM names standard error's device and inode; never on Windows.
bool ErrorStreamIsJournal();

}  // namespace vesk::log::detail
