// Colour and vectors are header-only; this unit keeps the engine library non-empty from the start.
#include "engine/core/Colour.h"
