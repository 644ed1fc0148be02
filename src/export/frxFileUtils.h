#pragma once
// Folder removal for the exports' temporary package folders, and the MIME type of a file
// extension.

#include "platform/rtl/UnicodeString.h"

namespace vemora {

// Deletes the folder with everything in it; nothing happens when it does not exist. What
// cannot be deleted stays, without an error. Symbolic links are removed, never followed.
void RemoveDirectoryTree(const UnicodeString& Path);
// The MIME type of Key ("." followed by an extension, letter case ignored) from the system's
// MIME table (/etc/mime.types); empty when it is not listed.
UnicodeString LookupMimeTypeOfExtension(const UnicodeString& Key);

}  // namespace vemora
