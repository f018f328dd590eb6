#pragma once
// The photo set-up's unit (U_BildeInnlegging.h). Its record of one photo version, one IMAGE
// element of the process string, is held by the upload windows too, so it is declared with the
// contract.

#include "U_BildeInnlegging.h"
