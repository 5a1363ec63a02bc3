// ---- FTP module -----------------------------------------------------------------------
// Lifecycle   Constructor (makes the client, on the engine's clock), Destructor (closes a
//             connection left open, a download under way included), SetErrorHandler,
//             PassCoreData. Module table row "ftp": set-up 12, tear-down 12, not refreshed.
// CoreData    reads  AllocString, ResolveMediaPath, UnlockMediaFile, RelockMediaFile
//                    (FtpPutFile)
//             writes nothing
// Calls       nothing of other modules
// Offers      ModuleLink only
// Threads     none: every transfer runs on the engine thread, the step-by-step download
//             one step per FtpProceed (docs/architecture.md, "FTP transfers")
// -------------------------------------------------------------------------------------
//
// The FTP module (its commands are in include/vexlor/ftp.h). Its filler, fillFtpLink, is
// named in core/link_table.h.
#pragma once

#include "core/link_table.h"
