#pragma once
// The password a CVSROOT may carry in its user part (":pserver:user:secret@host:/repo"):
// found once, by one grammar, for every place that stores, shows or uses a root.
//   RootPassword          the password written into a root, or ""
//   RootHasPassword       whether a root carries one (an empty one counts)
//   RootWithoutPassword   the root fit to be stored or shown: ":pserver:user@host:/repo"
//   RootWithMaskedPassword the root with its password replaced by "******"
//
// Portable: no windows.h.

#include <string>

namespace workcopy {

std::string RootPassword(const std::string& root);
bool RootHasPassword(const std::string& root);
std::string RootWithoutPassword(const std::string& root);
std::string RootWithMaskedPassword(const std::string& root);

} // namespace workcopy
