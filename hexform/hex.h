// hexform: converts the located contents of an a.out load file into Intel
// hex records. One HexRun holds everything of one conversion: the settings
// the options fill, the reader of the load file and the record writer.
//
//   hexform_main -> kvr_startup -> hex_options -> hd_header -> hd_sections
//                -> hex_convert (reads the image, writes data records) -> hd_checkend -> hex_end
#pragma once

#include <iosfwd>

#include "hexform/hex_run.h"

// Runs one conversion: argv as a program gets it. The hex records go to the
// output file, or to stdio.out_fd when none is named; the usage of "-?" to
// out; the version header and every message to err. Returns the exit code.
int hexform_main(int argc, char** argv, std::ostream& out, std::ostream& err, HexStdio stdio = {});
