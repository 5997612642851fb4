// aoutdump: the a.out load file block by block (header, sections with their
// holes, symbol records with their classes named, debug units), its check,
// and the memory image its sections describe.
#include <optional>
#include <ostream>
#include <string>

#include "support/fileio.h"
#include "support/format.h"
#include "tools/adump.h"
#include "tools/aout_scan/ascan.h"
#include "tools/dversion.h"
#include "tools/views/dio.h"
#include "tools/views/map.h"
#include "tools/views/map_aout.h"
#include "tools/views/map_svg.h"

using ull = unsigned long long;

// The caller picks the stream: asked-for help goes to out with exit code 0, while a usage error
// prints the same text to err after its reason and exits with 1.
static void usage(std::ostream& os) {
  os << "Usage: aoutdump [--check] <load file>\n"
        "       aoutdump --map[=text|svg] [-o <file>] <load file>\n"
        "       aoutdump --help | --version\n"
        "\n"
        "Without options the header, the block positions, the sections with their holes,\n"
        "every symbol record with its class named, and the debug units are shown, each\n"
        "line with its file offset.\n"
        "       --check      : verify the load file's invariants; the first fault is named by its offset\n"
        "       --map[=text] : the memory map: sections in address order with their holes,\n"
        "                      the gaps between them and any overlap, a bar per section\n"
        "       --map=svg    : the memory map as an SVG picture\n"
        "       -o <file>    : write the map to this file, not to the standard output\n"
        "       -            : as the load file's name: read the load file from the standard input\n"
        "       --           : end of the options; the load file's name may then begin with -\n"
        "       --help       : show this text\n"
        "       --version    : show the version\n"
        "Exit code 0 on success, 1 for a usage error or a damaged or faulty load file.\n";
}

// The cast makes the offset match %llX whatever its own type; a fault at 32 reads "offset 0x20: "
// and then its text.
static std::string fault_text(const AoutFault& f) { return format("offset 0x%llX: %s", (ull)f.at, f.text.c_str()); }

// The result is the exit code, so each failing branch of aoutdump_run can report and leave in one
// return.
static int failed(std::ostream& out, std::ostream& err, const std::string& text) {
  return dio_failed(out, err, "aoutdump", text);
}

// Works in stages that each return on failure: read the words, check how they combine, open the
// input, test the magic, scan, then report as a map, a check or a plain dump.
static int aoutdump_run(int argc, char** argv, std::ostream& out, std::ostream& err) {
  bool check = false, names = false;  // names: after "--" every word is a file name
  MapForm map = MapForm::none;
  std::string path, out_path;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Help and version act as soon as they are met, so a bad word before them still fails and
    // anything after them is not looked at.
    if (!names && (a == "--help" || a == "-h" || a == "-?")) {
      usage(out);
      return 0;
    }
    if (!names && a == "--version") {
      out << dump_version_line("aoutdump");
      return 0;
    }
    // The order of the tests matters. File names come before options, so after "--" a word such as
    // "--check" is a path, and so is a second "--". The size test also keeps a[0] from being read
    // on an empty word. The word after -o is taken as it stands, even if it begins with a dash,
    // and a later -o replaces an earlier one.
    std::string why;
    if (a == "--" && !names)
      names = true;
    else if ((names || a.size() < 2 || a[0] != '-') && path.empty())  // "-" is standard input
      path = a;
    else if (names || a.size() < 2 || a[0] != '-')
      why = "more than one load file named";
    else if (a == "--check")
      check = true;
    else if (a.rfind("--map", 0) == 0)
      why = map_option(a, map);
    else if (a == "-o" && i + 1 < argc && argv[i + 1][0] != '\0')  // an empty name is no file
      out_path = argv[++i];
    else if (a == "-o")
      why = "-o needs a file name";
    else
      why = "unknown option " + a;
    if (!why.empty()) {
      err << "aoutdump: " << why << "\n";
      usage(err);
      return 1;
    }
  }
  // Tested only after the loop because the options may come in any order; the first condition that
  // holds gives the message, so a missing load file is named before any clash of options.
  std::string why = path.empty()                                ? "no load file named"
                    : !out_path.empty() && map == MapForm::none ? "-o names the file of the map: it goes with --map"
                    : check && map != MapForm::none             ? "--check and --map go one at a time"
                                                                : "";
  if (!why.empty()) {
    err << "aoutdump: " << why << "\n";
    usage(err);
    return 1;
  }
  const std::string name = dio_name(path);
  SeekableInput src;
  if (!src.open(path, why, ascan_stream_bound)) return failed(out, err, "cannot read " + name + ": " + why);
  if ((out_path.empty() || map == MapForm::none) && src.is_stdout()) return failed(out, err, dio_stdout_is_input());
  // Nothing is shown of a file that is no load file at all. A failed read is
  // the cause of whatever the reading then found missing.
  std::optional<AoutFault> magic = ascan_magic(src);
  if (src.read_error() != 0) return failed(out, err, dio_read_error(src.read_error(), name));
  if (magic) return failed(out, err, name + ": " + fault_text(*magic) + dio_stopped(src));
  AoutScan s;
  // Only the plain dump passes a stream, so its listing is written during the scan and comes
  // before any fault reported below; --check and --map scan silently.
  ascan_run(s, src, check || map != MapForm::none ? nullptr : &out);
  if (int e = ascan_read_errno(s, src)) return failed(out, err, dio_read_error(e, name));
  if (map != MapForm::none) {
    MemoryMap m;
    // The map is built before the output file is opened, so a load file that yields no map leaves
    // the -o file untouched.
    if (!map_from_aout(s, name, m, why)) return failed(out, err, name + ": " + why + dio_stopped(src));
    DumpOut dest(out);
    // Without -o, dest stays on out.
    if (!out_path.empty() && !dest.open(out_path, src, why)) return failed(out, err, why);
    map == MapForm::svg ? map_svg(m, dest.stream()) : map_text(m, dest.stream());
    // A failure to write is reported ahead of a fault in the load file, since the map itself is
    // then incomplete.
    why = dest.close();
    if (!why.empty()) return failed(out, err, why);
    // The map shows what the file holds; a fault in it is still a fault.
    return s.fault ? failed(out, err, name + ": " + fault_text(*s.fault) + dio_stopped(src)) : 0;
  }
  if (check && s.fault) return failed(out, err, name + ": " + fault_text(*s.fault) + dio_stopped(src));
  // Reads s.fault without testing it, so a scan that sets damage must set fault too.
  if (s.damage) return failed(out, err, name + ": damaged load file: " + fault_text(*s.fault) + dio_stopped(src));
  if (s.fault) return failed(out, err, name + ": " + fault_text(*s.fault) + dio_stopped(src));
  // Every fault has returned by now, so the OK line is printed only for a scan that found none; a
  // plain dump adds nothing to its listing.
  if (check)
    out << format("%s: structure OK: %zu sections, %llu symbols, %zu range records, %zu debug units\n", name.c_str(),
                  s.f.sections.size(), (ull)s.symbols_read, s.f.ranges.size(), s.units.size());
  return 0;
}

int aoutdump_main(int argc, char** argv, std::ostream& out, std::ostream& err) {
  return dio_exit(aoutdump_run(argc, argv, out, err), out, err, "aoutdump");
}
