// hexform's usage text and the messages that end a run.
#include "hexform/hex_run.h"

#include <cstdarg>
#include <cstring>
#include <ostream>
#include <sstream>

#include "support/fatal.h"

// Each way of ending a run here builds its whole text first and throws it as a FatalError with
// exit code 1 for the error stream; nothing is printed on the spot. The HexFaults overrides go
// through hex_fatal and read their details from the HexRun behind r, so r must be set before the
// writer can report a fault. hex_optfail captures the text of hex_usage in a string stream, which
// lets one usage text serve both help and errors.
void hex_usage(std::ostream& os) {
  // Width for %*s, which pads an empty string: with the 7 letters of hexform, continuation lines
  // start their options in column 16, like the first line.
  const int w = static_cast<int>(std::strlen(kHexProgram));
  os << format("Usage: %s [-l<count>] [-z] [-s<sectlist>] [-p<offset> [-e<hex>] ] [-i8]\n", kHexProgram)
     << format("       %*s [-i16 ] [-i32 ] [-c<address>] [-a<address>] [-w] [infile]\n", w, "")
     << format("       %*s [[-o] outfile]\n", w, "") << format("       %s -V\n", kHexProgram)
     << format("       %s -?\n", kHexProgram)
     << "\nExplanation of options:\n"
        "          -l count    : Number of bytes in Intel Hex record\n"
        "          -z          : Do not output records with zeroes only\n"
        "          -s sectlist : Convert sections in <section list> only\n"
        "          -i8         : Output Intel hex8 records\n"
        "          -i16        : Output Intel hex16 records\n"
        "          -i32        : Output Intel hex32 records\n"
        "          -c address  : Define the code start address\n"
        "          -a address  : Add offset to the address of data records\n"
        "          -e hex      : Convert specified number of bytes\n"
        "          -p offset   : Convert from specified offset in section\n"
        "          -w          : Select word address count instead of byte address count\n"
        "          -o          : Use named file for output\n"
        "          -V          : Display version header\n"
        "          -?          : Display explanation of options \n\n"
        "       If the infile and outfile are not specified, stdin and stdout are used.\n"
        "       If only one file is specified, stdout is used for output.\n";
}

void hex_fatal(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = "Fatal: " + vformat(fmt, ap);
  va_end(ap);
  throw FatalError(1, FatalError::To::err, std::move(text));
}

// Adds neither "Fatal: " nor a line end, so msg must bring its own newline before the usage text.
void hex_optfail(const char* msg) {
  std::ostringstream usage;
  hex_usage(usage);
  throw FatalError(1, FatalError::To::err, msg + usage.str());
}

// hexform's wording of what the record writer cannot do.
[[noreturn]] void HexFaults::unreachable(uint64_t last) {
  // The section number is the 0-based one hex_convert stores before it calls the writer.
  hex_fatal("section %d: address 0x%llX can't be reached with %s address records.\n", r->w.section,
            static_cast<unsigned long long>(last), r->opt.hex16 ? "segment" : "linear");
}
[[noreturn]] void HexFaults::record_too_long() { hex_fatal("recordlength to large.\n"); }
[[noreturn]] void HexFaults::write_failed() { hex_fatal("error while writing \"%s\".\n", r->opt.out_name.c_str()); }
