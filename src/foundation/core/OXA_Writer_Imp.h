#pragma once
// The in-memory text writers' unit (OXA_Writer.h). Other libraries create the writers themselves,
// so the classes are declared with the contracts.

#include "OXA_Writer.h"
