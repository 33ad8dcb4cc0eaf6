#pragma once

#include <optional>
#include <string>
#include <vector>

// The limit standards the program ships and the preparation of a working folder, so
// that an installed program is usable without its source tree.

// Where the shipped standards are: beside an installed program in share/ravur/sysdata,
// else in the source tree the program was built from. Nothing when neither is there.
std::optional<std::string> ShippedSysdataFolder();

// Prepares `folder` as a working folder: its `sysdata` folder with every shipped
// standard it does not hold yet. A shipped standard that is there exactly as an earlier
// version of the program shipped it is replaced by the present one ("updated
// sysdata/NAME.lmt" in `said`); one that differs from both was changed by the user and
// is kept ("kept sysdata/NAME.lmt: changed here, not replaced"). Nothing else is ever
// overwritten, and no link is followed to make a file; a `sysdata` that is a link is
// followed only as a save follows one (MayFollowLink). False, with `error` saying why,
// when the folder or a file cannot be made.
bool InitWorkingFolder(const std::string& folder, std::vector<std::string>& said,
                       std::string& error);
