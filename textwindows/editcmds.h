// The editor commands of the Edit menu and the text windows' context menu: whole lines of
// program text rewritten (comments are lines that begin with an asterisk). Each acts on
// the active text window and is one undo action named after it; without a selection it
// takes the caret's line, and a selection that ends at the start of a line leaves that
// line alone. Lines of any length are kept whole.
#pragma once
#include <string>

class ETextDocument;

// The rewrites, on text whose lines end with line feeds (carriage returns are dropped).
std::string CommentOutText(const std::string& text);
std::string UncommentText(const std::string& text);
// By indent blanks (at most 19).
std::string IndentText(const std::string& text, int indent);
// Up to indent blanks go from each line start; a tab there counts as a whole step.
std::string UnindentText(const std::string& text, int indent);
// The lines joined into one comment paragraph, re-broken into lines of at most width
// characters, each starting with the first line's indentation and "* ".
std::string FormatCommentText(const std::string& text, int width);
// A line in small letters, without trailing blanks, tabs and the bytes A0 and FE.
std::string LowerCaseLine(const std::string& line);

// The commands on a window (GUI thread).
void ConvertCase(ETextDocument* window);
void FormatComments(ETextDocument* window);
void CommentOutLines(ETextDocument* window);
void UncommentLines(ETextDocument* window);
void IndentLines(ETextDocument* window);
void UnindentLines(ETextDocument* window);

// The Edit menu's marker and line commands on the active text window (Cmd::SelectToTop,
// Cmd::SelectToMarker, Cmd::SetMarker, Cmd::GotoMarker and kLineCommands, the rewrites
// above); nothing without one.
void RunEditorCommand(int command);
