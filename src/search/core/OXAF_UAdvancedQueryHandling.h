#pragma once
// The advanced string constraint: beyond equality and LIKE, a sound-alike search ({hansen}), a
// search on a normalised form ([aasen]), an exact case-sensitive pattern ("Hansen") and a search on
// the end of the value (%sen) that can use an index on the reversed column. Registered by the
// application's start-up (RegisterAdvancedQueryHandling), after the built-in kinds.

#include "oxa_search_core_export.h"

namespace oxa {

// The handler, then the reader.
OXA_SEARCH_CORE_EXPORT void RegisterAdvancedQueryHandling();

}  // namespace oxa
