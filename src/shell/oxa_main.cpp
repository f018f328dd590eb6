// The program: every module starts in its order, the main routine runs, the modules end.
#include "OXA_ProgramModules.h"
#include "OXA_VersionStamp.h"

OXA_VERSION_STAMP(0, 1, 0, 0,
                  "ProductName=OXA\n"
                  "FileDescription=OXA samlingsforvaltning\n"
                  "InternalName=oxa\n"
                  "OriginalFileName=oxa\n")

int main(int argc, char** argv) { return oxa::RunProgram(argc, argv); }
