// ieeedump: one line per record of an IEEE-695 module with its file offset,
// names resolved and blocks indented; the structural check; the summary; the
// loaded image as Intel hex or binary.
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "support/fileio.h"
#include "support/format.h"
#include "tools/dump_text/dtext.h"
#include "tools/dversion.h"
#include "tools/idump.h"
#include "tools/ieee_reader/iwalk.h"
#include "tools/views/dio.h"
#include "tools/views/iimg.h"
#include "tools/views/ilist.h"
#include "tools/views/iquery.h"
#include "tools/views/ivalues.h"
#include "tools/views/map.h"
#include "tools/views/map_ieee.h"
#include "tools/views/map_svg.h"

using ull = unsigned long long;

// Takes the stream because --help sends the text to the normal output and a usage error sends it
// to err. The value and query modes get this function passed in, and their own option texts are
// joined on at the end.
static void usage(std::ostream& os) {
  os << "Usage: ieeedump [--check] [--summary] [--image[=hex|bin] [--fill=<hex byte>] [-o <file>]] <module>\n"
        "       ieeedump --map[=text|svg] [-o <file>] <module>\n"
        "       ieeedump --help | --version\n"
        "\n"
        "Without options every record is shown on one line: its file offset, its mnemonic\n"
        "and its fields, names resolved, records inside blocks indented by their nesting.\n"
        "       --check       : verify the structure; the first fault is named by its offset\n"
        "       --summary     : sections, public symbols and debug units\n"
        "       --image[=hex] : write the loaded memory image as Intel hex\n"
        "       --image=bin   : write it as binary, from the lowest loaded address on\n"
        "       --fill=<byte> : the byte (hex) that fills the gaps of a binary image, default FF\n"
        "       --map[=text]  : the memory map: sections in address order with their holes,\n"
        "                       the gaps between them and any overlap, a bar per section\n"
        "       --map=svg     : the memory map as an SVG picture\n"
        "       -o <file>     : write the image or the map to this file, not to the standard output\n"
        "       -             : as the module's name: read the module from the standard input\n"
        "       --            : end of the options; the module's name may then begin with -\n"
        "       --help        : show this text\n"
        "       --version     : show the version\n"
     << iquery_usage() << ivalues_usage() << "Exit code 0 on success, 1 for a usage error or a damaged or faulty module,\n"
         "3 when --sizes finds a budget or the growth limit exceeded.\n";
}

namespace {

// The defaults describe a plain listing. fill_given records that --fill was present, since the
// value alone cannot tell an explicit --fill=FF from the default.
struct Options {
  bool check = false, summary = false, image = false, binary = false, fill_given = false;
  MapForm map = MapForm::none;
  uint8_t fill = 0xFF;
  std::string out_path, path;
};

}  // namespace

static std::string fault_text(const WalkFault& f) { return format("offset 0x%llX: %s", (ull)f.at, f.text.c_str()); }

// Reads the words left to right, then checks the combination. The caller must pass why empty: the
// result is whether it is still empty at the end.
static bool parse_options(int argc, char** argv, Options& o, std::string& why) {
  bool names = false;  // after "--" every word is a file name
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--" && !names) {
      // Only the first -- is a marker; a second one is taken as the module's name.
      names = true;
    } else if (names || a.size() < 2 || a[0] != '-') {  // "-" is standard input
      // An empty word also comes here but leaves path empty, so with no other name the run ends in
      // "no module named".
      if (!o.path.empty()) {
        why = "more than one module named";
        return false;
      }
      o.path = a;
    } else if (a == "--check") {
      o.check = true;
    } else if (a == "--summary") {
      o.summary = true;
    } else if (a == "--image" || a == "--image=hex") {
      o.image = true;
      // The last --image form wins: --image=bin followed by --image gives hex, and a --fill beside
      // them is then refused below.
      o.binary = false;
    } else if (a == "--image=bin") {
      o.image = o.binary = true;
    } else if (a.rfind("--fill=", 0) == 0) {
      char* end = nullptr;
      unsigned long v = std::strtoul(a.c_str() + 7, &end, 16);
      // The digits start at index 7. The size test catches a bare --fill=, where strtoul stops at
      // the terminator and returns 0. 1G fails because parsing stops at G, and 100 fails because
      // 0x100 is above 0xFF.
      if (a.size() == 7 || *end != '\0' || v > 0xFF) {
        why = "--fill takes one byte in hex, for example --fill=00";
        return false;
      }
      o.fill = static_cast<uint8_t>(v);
      o.fill_given = true;
    } else if (a.rfind("--map", 0) == 0) {
      // Every word that begins with --map comes here, so rejecting a malformed one is up to
      // map_option, which reports through why.
      why = map_option(a, o.map);
      if (!why.empty()) return false;
    } else if (a == "-o") {
      if (++i >= argc || argv[i][0] == '\0') {  // an empty name is no file, not the standard output
        why = "-o needs a file name";
        return false;
      }
      // The word after -o is taken whatever it looks like, so a leading dash does not make it an
      // option here.
      o.out_path = argv[i];
    } else {
      why = "unknown option " + a;
      return false;
    }
  }
  // Checked after the loop so that the order of the options does not matter; only the first rule
  // broken is reported.
  if (o.path.empty())
    why = "no module named";
  else if (o.map != MapForm::none && (o.image || o.check || o.summary))
    why = "--map goes alone: not with --check, --summary or --image";
  else if (!o.out_path.empty() && !o.image && o.map == MapForm::none)
    why = "-o names the file of the image or the map: it goes with --image or --map";
  else if (o.fill_given && !o.binary)
    why = "--fill fills the gaps of a binary image: it goes with --image=bin";
  return why.empty();
}

static int failed(std::ostream& out, std::ostream& err, const std::string& text) {
  return dio_failed(out, err, "ieeedump", text);
}

// Handles help and version, then the value and query modes, and only then parses its own options.
// After that a run either draws the map and returns, or walks the module once and serves the
// listing, check, summary and image from that walk.
static int ieeedump_run(int argc, char** argv, std::ostream& out, std::ostream& err) {
  // Scanned ahead of all parsing, so --help works even beside a wrong option. Words after -- are
  // file names and are not looked at.
  for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h" || a == "-?") {
      usage(out);
      return 0;
    }
    if (a == "--version") {
      out << dump_version_line("ieeedump");
      return 0;
    }
  }
  // The value mode is asked first, so it takes a command line that both modes would accept.
  if (ivalues_wanted(argc, argv)) return ivalues_main(argc, argv, out, err, usage);
  if (iquery_wanted(argc, argv)) return iquery_main(argc, argv, nullptr, out, err, usage);
  Options o;
  std::string why;
  if (!parse_options(argc, argv, o, why)) {
    err << "ieeedump: " << why << "\n";
    usage(err);
    return 1;
  }
  const std::string name = dio_name(o.path);
  SeekableInput src;
  if (!src.open(o.path, why, iwalk_stream_bound)) return failed(out, err, "cannot read " + name + ": " + why);
  // A failed read is the cause of whatever the reading then found missing.
  auto read_error = [&] { return dio_read_error(src.read_error(), name); };
  // True when anything goes to the standard output. --image -o f alone makes it false, but adding
  // --check makes it true again, because the check prints its result line there.
  const bool to_stdout = o.out_path.empty() || o.check || o.summary || (!o.image && o.map == MapForm::none);
  if (to_stdout && src.is_stdout()) return failed(out, err, dio_stdout_is_input());
  DumpOut dest(out);
  if (o.map != MapForm::none) {
    MemoryMap m;
    std::string fault;
    bool ok = map_from_ieee(src, name, m, why, fault);
    if (src.read_error() != 0) return failed(out, err, read_error());
    if (!ok) return failed(out, err, name + ": " + why + dio_stopped(src));
    // Opened only once the map has been built, so a module that cannot be mapped never gets as far
    // as touching the output file.
    if (!o.out_path.empty() && !dest.open(o.out_path, src, why)) return failed(out, err, why);
    o.map == MapForm::svg ? map_svg(m, dest.stream()) : map_text(m, dest.stream());
    // Closed before success is reported, so that an error found on closing still fails the run.
    why = dest.close();
    if (!why.empty()) return failed(out, err, why);
    // The map shows what the module holds; a fault in it is still a fault.
    return fault.empty() ? 0 : failed(out, err, name + ": " + fault + dio_stopped(src));
  }
  bool dump = !o.check && !o.summary && !o.image;
  IeeeWalk w;
  ListingPrinter printer(out);
  std::string decode_error;
  uint64_t decode_at = 0;
  // The walk fills w whether or not a printer is attached. The listing is printed during the walk,
  // so the lines before a damaged record are already out when the failure is reported.
  bool complete = iwalk_run(w, src, dump ? &printer : nullptr, decode_error, decode_at);
  if (src.read_error() != 0) return failed(out, err, read_error());
  // Comes before the test for completeness, so --check names a structural fault in the same way
  // whether or not the walk reached the end.
  if (o.check && w.fault) return failed(out, err, name + ": " + fault_text(*w.fault) + dio_stopped(src));
  // The first fault, which may come before the record that cannot be decoded.
  auto damaged = [&] {
    return failed(out, err,
                  name + ": damaged module: " +
                      (w.fault ? fault_text(*w.fault) : format("offset 0x%llX: ", (ull)decode_at) + decode_error) +
                      dio_stopped(src));
  };
  // No fault can be pending here, since the check returned above if there was one.
  if (o.check && complete)
    out << format("%s: structure OK: %llu records, %zu sections, %zu public symbols, %zu debug units\n", name.c_str(),
                  (ull)w.records, w.sections.size(), w.publics.size(), w.units.size());
  // The summary shows the records before the damage, when they hold the
  // whole header (MB, AD, ASW0..ASW7); no image is made of them.
  if (o.summary && (complete || w.header_step >= 2 + kPartCount)) ilist_summary(w, src.size(), out);
  // Must stay ahead of the image code, which relies on the runs of a complete walk.
  if (!complete) return damaged();
  if (o.image) {
    if (!o.out_path.empty() && !dest.open(o.out_path, src, why)) return failed(out, err, why);
    bool ok = o.binary ? iimg_write_bin(src, w.runs, o.fill, dest.stream(), why)
                       : iimg_write_hex(src, w.runs, dest.stream(), why);
    // Closed even when writing failed, so the errors can be ranked: a failed read first, then a
    // failed close, then the writer's own message.
    std::string closed = dest.close();
    // The writers read the module again for the image bytes, so the test made after the walk does
    // not cover them.
    if (src.read_error() != 0) return failed(out, err, read_error());
    if (!closed.empty()) return failed(out, err, closed);
    if (!ok) return failed(out, err, (o.out_path.empty() ? std::string("image") : o.out_path) + ": " + why);
  }
  // Every view shows what it can of a faulty module, and then names the fault.
  if (w.fault) return failed(out, err, name + ": " + fault_text(*w.fault) + dio_stopped(src));
  return 0;
}

int ieeedump_main(int argc, char** argv, std::ostream& out, std::ostream& err) {
  // The run's code passes through dio_exit together with both streams, so every return path above
  // ends in the same final step.
  return dio_exit(ieeedump_run(argc, argv, out, err), out, err, "ieeedump");
}
