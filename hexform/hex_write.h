// hexform's selection of what to write (hex_convert) and the writer that
// encodes it (hex_writer); the records come from the writer, through
// ImageWriter.
#pragma once

#include <cstdint>

#include "hexform/hex_run.h"

void hex_convert(HexRun& r, uint32_t section_count);
void hex_end(HexRun& r);
ImageWriter<ImageSource>& hex_writer(HexRun& r);  // the run's writer (Intel hex), made from its options
