// aoutdump's entry, callable in-process.
#pragma once

#include <iosfwd>

// Exit code 0 on success, 1 for usage errors and for a damaged or faulty
// load file.
int aoutdump_main(int argc, char** argv, std::ostream& out, std::ostream& err);
