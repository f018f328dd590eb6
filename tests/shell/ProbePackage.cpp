// Two small packages for the registration tests, built from this file: the base package, and a
// package that requires it (it links the base, so its file names the base as needed).
#include "OXA_VersionStamp.h"

#if defined(OXA_PROBE_REQUIRES_BASE)
OXA_VERSION_STAMP(3, 1, 0, 0, "ProductName=OXA prøvepakke\n")
extern "C" int oxaProbeBase();
extern "C" [[gnu::visibility("default")]] int oxaProbePackage() { return oxaProbeBase() + 1; }
#else
OXA_VERSION_STAMP(3, 0, 0, 7, "ProductName=OXA prøvegrunnpakke\n")
extern "C" [[gnu::visibility("default")]] int oxaProbeBase() { return 41; }
#endif
