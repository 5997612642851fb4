// State of the debug translation: type tables and type records (typ_).
#pragma once

struct TypState {};
