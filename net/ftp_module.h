// The FTP module (its commands are in include/vexlor/ftp.h).
//
// Lifecycle: Constructor and Destructor (the latter closes a connection left open),
// SetErrorHandler, PassCoreData. Reads CoreData's AllocString and the media hooks
// (ResolveMediaPath, UnlockMediaFile, RelockMediaFile, for FtpPutFile). Offers no link
// entries beyond these and calls none.
#pragma once

#include "core/core_data.h"

namespace vexlor {

void fillFtpLink(ModuleLink& link);

}  // namespace vexlor
