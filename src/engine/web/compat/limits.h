// The web build's C library names the memory page size PAGE_SIZE in <limits.h>, a name the
// engine's own code uses for its own sizes; the web build has no use for the C library's.
#pragma once

#include_next <limits.h>

#undef PAGE_SIZE
