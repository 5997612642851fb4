// State of the debug translation: register table and local-to-register map.
#pragma once

struct RegMapState {};
