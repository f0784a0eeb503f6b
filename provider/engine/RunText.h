// RunText.h - the texts a cvs run produces for people: the command echo, the error text
// taken out of cvs's output, and small text helpers. No windows.h here.
#pragma once

#include <string>
#include <vector>

// "cvs" and each argument after one blank, then a line feed. A CVSROOT that carries a
// password (after "-d", or given as "-d<root>") is shown with the password masked.
std::string FormatCommandEcho(const std::vector<const char*>& args);

// A CVSROOT text with any password between "user:" and "@" replaced by "******".
std::string MaskCvsRootPassword(const std::string& cvsroot);

// What a failed run has to say: the text after "cvs [checkout aborted]:" and the text
// after "cvs server:" when the output holds them, otherwise the standard-error text.
std::string ExtractErrorText(const std::string& output, const std::string& errors);

std::string TrimText(const std::string& text);

// The text after the last "\" or "/" (the whole text when there is none).
std::string FileNameOf(const std::string& path);
