#pragma once
// The copy set-ups' unit (OXA_Kopieringsoppsett.h). The set-up editor of the search window works
// on the type, the set-up and its entries itself, so the classes are declared with the contract.

#include "OXA_Kopieringsoppsett.h"
