// The version line of the dump tools' --version.
#include "support/format.h"
#include "tools/dversion.h"

std::string dump_version_line(const char* program) {
  return format("%s v%s r%s\n", program, TOOL_VERSION, TOOL_REVISION);
}
