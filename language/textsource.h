// Text sources: where the interpreter and the instructions read their text from.
//
// A source hands out the characters of its text through GetChar, characters pushed back
// first (the last pushed is read first). A source of instructions applies the lexical rules
// of the command language while it reads a line:
//   - a line or a statement joined from "$" lines holds at most kMaxStatementLength
//     characters: a longer one is error 312 (the line is read to its end first);
//   - a "$" as the last non-blank character outside quotes joins the next line (the "$"
//     and the line end become one blank);
//   - text from "/*" to the next "*/" outside quotes is a comment (it may span lines; one
//     still open at the end of the text is error 313);
//   - ";" outside quotes ends a statement: GetChar hands out a line end there and the
//     rest of the line is the next statement.
// LF, CRLF and CR all end a line. Each line read is echoed to the output when the echo
// flag is on (as in batch runs).
//
// A text opens with its encoding: a UTF-8 byte-order mark is passed over, and a text that
// opens with a UTF-16 mark (either byte order) is read as UTF-16 and handed out as UTF-8.
// A file whose first bytes do not look like text (a binary file, /dev/zero) is error 1853
// before anything of it is read as instructions.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The longest line typed into the input window; program files take longer ones.
inline constexpr int kMaxLineLength = 255;
// The longest line or statement joined from "$" lines.
inline constexpr std::size_t kMaxStatementLength = 65536;

class TextSource {
public:
    TextSource();
    virtual ~TextSource();
    TextSource(const TextSource&) = delete;
    TextSource& operator=(const TextSource&) = delete;

    // The next character: -1 at the end (the end flag is set then), '\n' at the end of a
    // line or statement.
    int GetChar();
    // Hands back one character or a text (the text is read again from its first character).
    void PushChar(int c);
    void PushBackText(const char* text);
    // Skips blanks, tabs and no-break spaces and returns the next character, left unread.
    int NextNonBlank();
    // The next character, left unread.
    int PeekChar();
    // A name: a letter or "%" first, then letters, digits, "$", "%", "_"; upper-cased, the
    // first 16 characters kept (the rest skipped). out needs 17 bytes. Returns the length
    // (0 when no name starts here, nothing consumed then).
    int ReadName(char* out);
    // A word (as ReadName), keeping its first three characters in out (4 bytes).
    int ReadWord(char* out);
    // Peeks at up to n characters of the current statement (out needs n+1 bytes).
    int ReadChars(char* out, int n);
    // Reads the rest of the current statement, at most n characters, into out (n+1 bytes);
    // leading blanks are skipped, trailing ones dropped; the statement end is left unread.
    int ReadField(char* out, int n);
    // The next blank-delimited token (at most n characters; out needs n+1 bytes).
    int ReadToken(char* out, int n);
    void SkipWord();
    // The text of the character c just read or peeked, for messages: with the continuation
    // bytes of its UTF-8 sequence, which are left unread.
    std::string CharacterText(int c);
    // Drops the rest of the line, including statements after a ";", and pushed-back text.
    void SkipLine();
    // Reads up to and including the end of the current statement.
    void SkipToSeparator();
    // Forgets pushed-back characters and the line being read.
    void Reset();
    // Reads the opening of the text: its byte-order mark, and the test that a file is text
    // (error 1853). Done by the first read when not called before.
    void Begin();

    bool AtEnd() const { return atEnd_; }
    void SetEnd(bool on) { atEnd_ = on; }
    bool UpperCasing() const { return upperCase_; }
    void SetUpperCasing(bool on) { upperCase_ = on; }
    bool Continuation() const { return continuation_; }
    void SetContinuation(bool on) { continuation_ = on; }
    // The statement rules: ";", "/* */" (on for sources of instructions).
    bool StatementRules() const { return statementRules_; }
    void SetStatementRules(bool on) { statementRules_ = on; }
    bool Echo() const { return echo_; }
    void SetEcho(bool on) { echo_ = on; }
    bool LineEndHook() const { return lineEndHook_; }
    void SetLineEndHook(bool on) { lineEndHook_ = on; }

    // Number of physical lines read so far.
    std::int64_t LineNumber() const { return lineNumber_; }
    void SetLineNumber(std::int64_t n) { lineNumber_ = n; }
    // The logical line being read and how much of it has been handed out (for the "<<<<"
    // mark of a syntax error).
    const std::string& CurrentLine() const { return line_; }
    std::size_t Column() const { return pos_; }
    // The last character GetChar handed out.
    int LastChar() const { return lastChar_; }
    virtual const char* Name() const { return ""; }

protected:
    // The next byte of the underlying text, or -1 at its end.
    virtual int RawChar() = 0;
    // The first bytes of a file's text, left unread (up to lexical::kTextTestLength of
    // them), for Begin; empty for a source that is not a file.
    virtual std::string_view Preview() { return {}; }

private:
    enum class Encoding : unsigned char { kNotRead, kBytes, kUtf16Little, kUtf16Big };
    // The next byte of the text in UTF-8.
    int TextByte();
    // One UTF-16 code unit, or -1 at the end.
    int Utf16Unit();
    bool FillLine();
    bool ReadPhysicalLine(std::string& out);
    int RawNext();
    void StripComments(std::string& text);
    static bool EndsWithContinuation(const std::string& text, std::size_t& dollar);

    std::vector<std::uint16_t> pushBack_;
    std::string line_;
    std::size_t pos_ = 0;
    bool lineLoaded_ = false;
    char quote_ = 0;  // the open quote while handing out the line
    bool inComment_ = false;
    int rawHeld_ = -2;  // a byte read ahead after a CR
    int lastChar_ = '\n';
    std::int64_t lineNumber_ = 0;
    bool atEnd_ = false;
    bool upperCase_ = false;
    bool continuation_ = true;
    bool statementRules_ = true;
    bool echo_ = false;
    bool lineEndHook_ = false;
    Encoding encoding_ = Encoding::kNotRead;
    char decoded_[4] = {};  // the UTF-8 bytes of the character decoded last
    int decodedCount_ = 0, decodedNext_ = 0;
};

// A source over a file.
class FileSource : public TextSource {
public:
    FileSource() = default;
    ~FileSource() override;
    // Opens the file for reading; false when it cannot be opened.
    bool Open(const std::string& path);
    bool IsOpen() const { return file_ != nullptr; }
    const char* Name() const override { return path_.c_str(); }

protected:
    int RawChar() override;
    std::string_view Preview() override;

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    std::string ahead_;  // the bytes read at the opening for Preview
    std::size_t aheadNext_ = 0;
};

// A source over a text held by the source.
class StringSource : public TextSource {
public:
    explicit StringSource(std::string text, std::string name = "");
    const char* Name() const override { return name_.c_str(); }

protected:
    int RawChar() override;

private:
    std::string text_;
    std::string name_;
    std::size_t next_ = 0;
};

class UNIT;

// A source over an I/O unit (its final target), read through UnitSourceNextChar, which
// counts the unit's lines and polls the break at each line end.
class UnitSource : public TextSource {
public:
    explicit UnitSource(UNIT& unit) : unit_(&unit) {}
    UNIT& Unit() const { return *unit_; }
    const char* Name() const override;

protected:
    int RawChar() override;
    std::string_view Preview() override;

private:
    UNIT* unit_;
};

// Echo of input lines on or off for the whole program (ENV ECHO/NOECHO); on by default.
void SetInputEcho(bool on);
bool InputEcho();
// A line as it is echoed: the password of a database login written in it is shown as
// asterisks (on an OPEN line, what follows the second bar of "source|user|password"; in a
// SERVER option, what follows the third bar of "service|host|user|password"; the value of
// PWD= or PASSWORD= of a connection string anywhere on an OPEN line and in quoted texts).
std::string EchoedLine(const std::string& line);
// Shows the values of PWD= and PASSWORD= (any case) in text[from, to) as asterisks: up to
// the next semicolon, or the closing brace of a value in braces, or a quote. Returns the
// values masked.
std::vector<std::string> MaskConnectionPasswords(std::string& text, std::size_t from = 0, std::size_t to = std::string::npos);

// A name written with more than 16 characters, of which the first 16 (kept) count: warning
// 624 at the first use of each such name, and 625 when another name written was cut to the
// same 16 before it (the two now name one object). A built-in function's name is cut
// without a word: only its first 16 characters count, as documented.
void NoteCutName(const std::string& kept, const std::string& written);
