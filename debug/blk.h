// State of the debug translation: block records, line numbers and stack adjustments (blk_).
#pragma once

struct BlkState {};
