// The running program's own file. On its own so that a program which needs only this (the
// first stage of a self-extracting file) links nothing else of the archive class.
#include "core/sfx/SelfExtractor.h"
#include "platform/SuiteFolders.h"

CString CSelfExtractor::GetModulePath() { return Tresora::Platform::OwnProgramFile(); }
