// State of the debug translation: variables and their attributes (gen_).
#pragma once

struct GenState {};
