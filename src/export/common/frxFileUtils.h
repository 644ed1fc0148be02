#pragma once
// Folder removal for the exports' temporary package folders, the MIME type of a file
// extension, and the file an export writes.

#include "platform/rtl/UnicodeString.h"

namespace vemora {

class TfrxCustomExportFilter;

// Deletes the folder with everything in it; nothing happens when it does not exist. What
// cannot be deleted stays, without an error. Symbolic links are removed, never followed.
void RemoveDirectoryTree(const UnicodeString& Path);
// The MIME type of Key ("." followed by an extension, letter case ignored) from the system's
// MIME table (/etc/mime.types); empty when it is not listed.
UnicodeString LookupMimeTypeOfExtension(const UnicodeString& Key);
// Settles the file Filter writes before it starts. A slave export given no file writes the
// report's file name with Ext in a new private folder of the temporary folder (mkdtemp), or a
// new empty "fr....Ext" file there (mkstemps) when the report has no name, so no other user
// can have placed anything under that name; a name without a folder goes into DefaultPath.
// False when the filter has neither a file nor a stream to write to.
bool frxSettleExportFileName(TfrxCustomExportFilter& Filter, const UnicodeString& Ext);

}  // namespace vemora
