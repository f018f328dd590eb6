#pragma once
// The wrapper of the media_base package (OXA_OraclePackage_MediaBase.h), which the media-group
// frames call too, so it is declared with the contract.

#include "OXA_OraclePackage_MediaBase.h"
