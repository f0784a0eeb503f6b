// CvsHome.h - the folder the CVS client library sees as the user's home.
//   GetCvsHomeFolder  "<application data>\Pendra": where a login keeps the password file
#pragma once

#include <string>

// Every command runs with HOME set to this folder, the provider's own per-user folder under
// the user's application data: a login stores the password file (.cvspass) here, a logout
// removes it from here, and the library reads it here when the context knows no password.
// HOME is never a working copy: a password file there would be carried into the repository
// by the next add or import, or away with a copy of the folder.
// The folder is created when missing; empty when the system names no application-data folder
// (cvs then has no home, and a login fails instead of writing elsewhere).
std::string GetCvsHomeFolder();
