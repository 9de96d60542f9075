// What standard error is: a terminal that shows colours, written as escape
// sequences (the log writes the key=value form otherwise), and whether it is
// systemd's journal, which reads a syslog priority prefix on each line; and
// standard error pointed at a file of its own.
#pragma once

#include <filesystem>
#include <functional>

namespace vesk::log::detail {

// On Windows, a console that takes its virtual-terminal mode (switched on here).
bool ErrorStreamShowsColours();
// JOURNAL_STREAM names standard error's device and inode; never on Windows.
bool ErrorStreamIsJournal();

// Points standard error at `file`, appended to. `between` runs before `file`
// is opened, with the stream locked (and on Windows, which renames no file
// that is open, with the file it wrote to closed), so that a write of another
// thread waits instead of going astray. False when `file` cannot be opened:
// standard error then writes to the null device.
bool ReopenErrorStream(const std::filesystem::path& file, const std::function<void()>& between);

}  // namespace vesk::log::detail
