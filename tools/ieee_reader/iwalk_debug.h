// The walk's rules for the records of the debug information part
// (iwalk_debug.cpp), which iwalk_record applies to its ATN, TY, BB and BE
// records.
#pragma once

#include "tools/ieee_reader/irec.h"
#include "tools/ieee_reader/iwalk_state.h"

void iwalk_atn(IeeeWalk& w, const Irec& r);
void iwalk_ty(IeeeWalk& w, const Irec& r);
void iwalk_bb(IeeeWalk& w, const Irec& r);
void iwalk_be(IeeeWalk& w, const Irec& r);
