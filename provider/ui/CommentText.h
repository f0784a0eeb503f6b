// CommentText.h - the texts of check-in comments and comment templates, without Win32.
//   TemplateBody       the body of a template: everything after its title line
//   TextForEdit        line ends as a multi-line edit shows them (CR LF)
//   TextFromEdit       line ends as cvs stores them in the log (LF)
//   StartsWithNoCase   the combo box's prefix search
#pragma once

#include <string>

// A template is its title, "\n", then the body; leading "\n" before the title are
// skipped. A template without a line feed after its title has an empty body.
std::string TemplateBody(const std::string& templateText);

// Every line end (LF, CR LF or a lone CR) as CR LF: a multi-line edit shows a bare
// LF as no line break at all.
std::string TextForEdit(const std::string& text);

// Every line end (CR LF, lone CR or LF) as LF: the lines the user saw, as cvs keeps
// them in the log (a CR would reach the log as a stray character).
std::string TextFromEdit(const std::string& text);

bool StartsWithNoCase(const std::string& text, const std::string& prefix);
