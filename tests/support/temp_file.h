// Temporary files for tests: every call gets a fresh directory (mkdtemp under
// $TMPDIR or /tmp, created when missing), so tests running in parallel never
// share a path. Nothing removes them: point TMPDIR into the build tree to keep
// them out of /tmp.
#pragma once

#include <string>
#include <string_view>

std::string make_temp_dir();                                                        // the new directory's path
std::string write_temp_file(const std::string& file_name, std::string_view bytes);  // path of the file
std::string read_file(const std::string& path);  // whole file; throws std::runtime_error when unreadable
