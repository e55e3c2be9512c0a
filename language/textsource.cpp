/*
 * Turns the raw bytes of a file, a string or an I/O unit into the characters an instruction reader
 * asks for, and hides passwords in the lines it echoes. Bytes climb through layers: RawChar,
 * TextByte for the encoding, RawNext for the byte held after a CR, ReadPhysicalLine for one line,
 * FillLine for comments and joined lines, and GetChar at the top. The name, token and field
 * readers use GetChar and hand back what they did not want through PushChar, so they share
 * pushBack_, the loaded line and lastChar_. SkipToSeparator relies on that state to tell whether a
 * statement end has already been passed.
 */
#include "language/textsource.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "core/errors.h"
#include "core/lexical.h"
#include "core/messages_3xx.h"
#include "core/messages_18xx.h"
#include "core/messages_6xx.h"
#include "core/units.h"
#include "eval/builtins.h"
#include "language/hooks.h"
#include "language/state.h"
#include "sources/formatio/printf.h"

namespace {

void DefaultEchoLine(const char* line) {
    std::string text(line);
    text += '\n';
    OutputText(text.c_str());
}


using lexical::IsBlank;
using lexical::IsNameChar;
using lexical::IsNameStart;

}  // namespace

namespace {

// Masks the field that starts at `from` after its bars-th bar, up to its end (the quote
// that opened it, or a blank for a field without quotes).
void MaskAfterBar(std::string& line, std::size_t from, int bars) {
    // `from` must lie inside the line, since it is read without a test. Zero stands for a field
    // without quotes and makes the loop stop at a blank.
    const char quote = (line[from] == '"' || line[from] == '\'') ? line[from] : 0;
    std::size_t i = quote ? from + 1 : from;
    int seen = 0;
    for (; i < line.size() && (quote ? line[i] != quote : !IsBlank(line[i])); ++i) {
        // The count is tested before the bar is looked at, so the bar that completes it stays
        // visible and what follows, further bars included, is masked: with bars = 2, db|joe|pw
        // becomes db|joe|**.
        if (seen == bars) line[i] = '*';
        else if (line[i] == '|') ++seen;
    }
}

}  // namespace

// Masks in place, one asterisk for each byte, so the text keeps its length and positions a caller
// holds in it stay valid; EchoedLine continues from such a position after each quoted text.
std::vector<std::string> MaskConnectionPasswords(std::string& text, std::size_t from, std::size_t to) {
    std::vector<std::string> masked;
    to = std::min(to, text.size());
    for (std::size_t k = from; k < to; ++k) {
        // A keyword counts only at the start of a name, so MYPWD= is passed over. At `from` itself
        // the character before is not looked at.
        if (k > from && IsNameChar(text[k - 1])) continue;
        std::size_t length = 0;
        if (strncasecmp(text.c_str() + k, "PWD", 3) == 0) length = 3;
        else if (strncasecmp(text.c_str() + k, "PASSWORD", 8) == 0) length = 8;
        if (length == 0) continue;
        std::size_t j = k + length;
        while (j < to && IsBlank(text[j])) ++j;
        // Longer names fail here too: in PWDX= the character after PWD is X, not "=".
        if (j >= to || text[j] != '=') continue;
        ++j;
        while (j < to && IsBlank(text[j])) ++j;
        // A value in braces may hold semicolons; another ends at the next one.
        const char close = j < to && text[j] == '{' ? '}' : ';';
        if (close == '}') ++j;
        // The entry is added before the value is read, so PWD=; still returns one, an empty
        // string.
        std::string& value = masked.emplace_back();
        for (; j < to && text[j] != close && text[j] != '"' && text[j] != '\''; ++j) {
            value += text[j];
            text[j] = '*';
        }
        // Leaves k on the character that ended the value, and the loop steps past it, so a masked
        // value is not searched for keywords.
        k = j;
    }
    return masked;
}

std::string EchoedLine(const std::string& line) {
    std::string out = line;
    std::size_t i = 0;
    while (i < out.size() && IsBlank(out[i])) ++i;
    // OPEN has to be a whole word: a name character right after it, as in OPENX, makes this an
    // ordinary line.
    const bool open = strncasecmp(out.c_str() + i, "OPEN", 4) == 0 && (i + 4 >= out.size() || !IsNameChar(out[i + 4]));
    // A connection string's password: anywhere on an OPEN line, elsewhere in quoted texts.
    if (open) {
        MaskConnectionPasswords(out, i + 4, out.size());
    } else {
        for (std::size_t k = 0; k < out.size(); ++k) {
            if (out[k] != '"' && out[k] != '\'') continue;
            // A quote without a partner gives npos, which MaskConnectionPasswords cuts to the size
            // of the text, so the quoted text runs to the end of the line.
            const std::size_t end = out.find(out[k], k + 1);
            MaskConnectionPasswords(out, k + 1, end);
            if (end == std::string::npos) break;
            k = end;
        }
    }
    // The two passes below mask only what follows a bar, so a line without one is finished.
    if (out.find('|') == std::string::npos) return out;
    if (open) {
        // Every field of the line holding two bars.
        for (std::size_t k = i + 4; k < out.size();) {
            while (k < out.size() && IsBlank(out[k])) ++k;
            const std::size_t start = k;
            const char quote = (k < out.size() && (out[k] == '"' || out[k] == '\'')) ? out[k++] : 0;
            int bars = 0;
            while (k < out.size() && (quote ? out[k] != quote : !IsBlank(out[k]))) bars += out[k++] == '|';
            if (quote && k < out.size()) ++k;
            // Starts again from the opening quote, not from k, so that MaskAfterBar finds the same
            // end of the field.
            if (bars >= 2) MaskAfterBar(out, start, 2);
        }
    }
    // SERVER= (or any abbreviation from SER) followed by a quoted text.
    for (std::size_t k = 0; k + 3 < out.size(); ++k) {
        // The word must start here, and the loop below passes over the rest of it, so SER=, SERV=
        // and SERVER= all reach the same test for "=".
        if (strncasecmp(out.c_str() + k, "SER", 3) != 0 || (k > 0 && IsNameChar(out[k - 1]))) continue;
        std::size_t j = k + 3;
        while (j < out.size() && IsNameChar(out[j])) ++j;
        while (j < out.size() && IsBlank(out[j])) ++j;
        if (j >= out.size() || out[j] != '=') continue;
        ++j;
        while (j < out.size() && IsBlank(out[j])) ++j;
        // With three bars to pass, svc|host|joe|pw becomes svc|host|joe|**.
        if (j < out.size()) MaskAfterBar(out, j, 3);
    }
    return out;
}

void SetInputEcho(bool on) {
    TheInterpreter().inputEcho = on;
}
bool InputEcho() {
    return TheInterpreter().inputEcho;
}

TextSource::TextSource() = default;
TextSource::~TextSource() = default;

int TextSource::RawNext() {
    // Nothing held is -2 because -1 is a real value here: when a CR is the last byte of the text,
    // the byte held after it is the end.
    if (rawHeld_ != -2) {
        const int c = rawHeld_;
        rawHeld_ = -2;
        return c;
    }
    return TextByte();
}

void TextSource::Begin() {
    if (encoding_ != Encoding::kNotRead) return;
    // Set before anything is read or an error raised, so a second call returns at once, even after
    // the error below.
    encoding_ = Encoding::kBytes;
    const std::string_view start = Preview();
    // The preview leaves its bytes unread, so a mark that matches must be consumed with RawChar or
    // it would reach the reader as text.
    const auto opensWith = [&](std::string_view mark) {
        if (start.substr(0, mark.size()) != mark) return false;
        for (std::size_t i = 0; i < mark.size(); ++i) RawChar();
        return true;
    };
    if (opensWith("\xEF\xBB\xBF")) return;
    if (opensWith("\xFF\xFE")) encoding_ = Encoding::kUtf16Little;
    else if (opensWith("\xFE\xFF")) encoding_ = Encoding::kUtf16Big;
    else if (!lexical::LooksLikeTextStart(start)) RaiseErrorHere(Msg::DoesNotLookLikeTextFile, Name());
}

int TextSource::Utf16Unit() {
    const int first = RawChar();
    const int second = first < 0 ? -1 : RawChar();
    if (second < 0) return -1;  // an odd byte at the end is no character
    // The bytes 41 00 give 0x0041 in little-endian order and 0x4100 in big-endian order.
    return encoding_ == Encoding::kUtf16Little ? first | second << 8 : first << 8 | second;
}

int TextSource::TextByte() {
    if (encoding_ == Encoding::kNotRead) Begin();
    if (encoding_ == Encoding::kBytes) return RawChar();
    // Hands out the remaining bytes of a character decoded by an earlier call before another unit
    // is read.
    if (decodedNext_ < decodedCount_) return static_cast<unsigned char>(decoded_[decodedNext_++]);
    int code = Utf16Unit();
    if (code < 0) return -1;
    if (code >= 0xD800 && code <= 0xDBFF) {
        const int low = Utf16Unit();
        // Joins the two halves of a pair: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600. A first half without its second becomes U+FFFD.
        code = low >= 0xDC00 && low <= 0xDFFF ? 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00) : 0xFFFD;
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
        code = 0xFFFD;  // half of a pair
    }
    if (code < 0x80) return code;
    // Byte 0 is returned by this call, so the next one starts at index 1. U+20AC gives E2 now,
    // then 82 and AC from the buffer.
    decodedNext_ = 1;
    if (code < 0x800) {
        decodedCount_ = 2;
        decoded_[0] = static_cast<char>(0xC0 | code >> 6);
    } else if (code < 0x10000) {
        decodedCount_ = 3;
        decoded_[0] = static_cast<char>(0xE0 | code >> 12);
        decoded_[1] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    } else {
        decodedCount_ = 4;
        decoded_[0] = static_cast<char>(0xF0 | code >> 18);
        decoded_[1] = static_cast<char>(0x80 | (code >> 12 & 0x3F));
        decoded_[2] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    }
    decoded_[decodedCount_ - 1] = static_cast<char>(0x80 | (code & 0x3F));
    return static_cast<unsigned char>(decoded_[0]);
}

bool TextSource::ReadPhysicalLine(std::string& out) {
    out.clear();
    int c = RawNext();
    // False means that no byte was left at all: an empty line returns true, and so does a last
    // line without a line end.
    if (c < 0) return false;
    bool tooLong = false;
    while (c >= 0 && c != '\n' && c != '\r') {
        // A zero byte becomes a blank; kept as it is, it would end the C string passed to the echo
        // early.
        if (out.size() < kMaxStatementLength) out += c == 0 ? ' ' : static_cast<char>(c);
        else tooLong = true;
        c = RawNext();
    }
    if (c == '\r') {
        const int next = RawNext();
        // The byte after a lone CR belongs to the next line, so it is held for RawNext. The end of
        // the text is held the same way.
        if (next != '\n') rawHeld_ = next;
    }
    ++lineNumber_;
    // Echoed before comments are stripped and before the length error, so the output shows the
    // line as written apart from masked passwords and anything over the limit. Both the source's
    // own flag and the program-wide one must be on.
    if (echo_ && TheInterpreter().inputEcho) (Language().echoLine ? Language().echoLine : DefaultEchoLine)(EchoedLine(out).c_str());
    if (tooLong) RaiseErrorHere(Msg::LineLongerThanCharacters, static_cast<long>(kMaxStatementLength));
    return true;
}

// The comment state is a member because a comment may run over several lines, while the quote
// state is local: an open quote ends with its physical line.
void TextSource::StripComments(std::string& text) {
    std::string kept;
    kept.reserve(text.size());
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inComment_) {
            if (c == '*' && i + 1 < text.size() && text[i + 1] == '/') {
                inComment_ = false;
                ++i;
            }
            continue;
        }
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            inComment_ = true;
            kept += ' ';
            ++i;
            continue;
        }
        kept += c;
    }
    text.swap(kept);
}

// Blanks after the "$" do not matter, but a "$" inside a quote still open is plain text. `dollar`
// is set only when the result is true.
bool TextSource::EndsWithContinuation(const std::string& text, std::size_t& dollar) {
    char quote = 0;
    std::size_t lastNonBlank = std::string::npos;
    bool lastOutsideQuotes = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsBlank(static_cast<unsigned char>(c))) continue;
        const bool outside = quote == 0;
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        }
        lastNonBlank = i;
        lastOutsideQuotes = outside;
    }
    if (lastNonBlank == std::string::npos || text[lastNonBlank] != '$' || !lastOutsideQuotes) return false;
    dollar = lastNonBlank;
    return true;
}

bool TextSource::FillLine() {
    std::string text;
    if (!ReadPhysicalLine(text)) {
        // The flag is cleared before the error is raised, so another read at the end returns false
        // instead of raising it again.
        if (inComment_ && statementRules_) {
            // The rest of the text was taken for a comment: say so rather than end quietly.
            inComment_ = false;
            const char* name = Name();
            const char* slash = std::strrchr(name, '/');
            RaiseErrorHere(Msg::CommentOpenedWithNotClosed, slash ? slash + 1 : name);
        }
        return false;
    }
    // Each physical line is stripped and tested on its own: a continued line ends outside
    // quotes and comments, so the next one starts fresh, and a statement of many lines is
    // read in time proportional to its length.
    if (statementRules_) StripComments(text);
    std::size_t lastStart = 0;
    for (;;) {
        std::size_t dollar = 0;
        const std::string last = text.substr(lastStart);
        if (!continuation_ || !EndsWithContinuation(last, dollar)) break;
        // `dollar` counts from the start of the last piece, hence the sum. Cutting there also
        // drops blanks after the "$": "x = a$" followed by "b" becomes "x = a b".
        text.resize(lastStart + dollar);
        text += ' ';
        std::string next;
        // A "$" on the last line of the text joins nothing; what has been collected becomes the
        // line.
        if (!ReadPhysicalLine(next)) break;
        if (statementRules_) StripComments(next);
        // ReadPhysicalLine limits one physical line; this test limits the sum, which many short
        // lines could exceed.
        if (text.size() + next.size() > kMaxStatementLength) RaiseErrorHere(Msg::LineLongerThanCharacters, static_cast<long>(kMaxStatementLength));
        lastStart = text.size();
        text += next;
    }
    line_.swap(text);
    pos_ = 0;
    quote_ = 0;
    lineLoaded_ = true;
    return true;
}

int TextSource::GetChar() {
    // Pushed-back characters skip the quote, ";" and upper-case steps below. Those read before
    // have been through them, and a quote counted twice would upset quote_.
    if (!pushBack_.empty()) {
        const int c = pushBack_.back();
        pushBack_.pop_back();
        lastChar_ = c;
        return c;
    }
    if (atEnd_) {
        lastChar_ = -1;
        return -1;
    }
    if (!lineLoaded_ && !FillLine()) {
        atEnd_ = true;
        lastChar_ = -1;
        return -1;
    }
    // Only the loaded flag and the quote are reset. line_ and pos_ keep their values, by which
    // PushChar recognises this line end if it comes back.
    if (pos_ >= line_.size()) {
        lineLoaded_ = false;
        quote_ = 0;
        lastChar_ = '\n';
        return '\n';
    }
    int c = static_cast<unsigned char>(line_[pos_++]);
    if (quote_) {
        if (c == quote_) quote_ = 0;
    } else if (c == '\'' || c == '"') {
        quote_ = static_cast<char>(c);
    } else if (statementRules_ && c == ';') {
        // The line stays loaded, so the next call goes on with the character after the ";".
        lastChar_ = '\n';
        return '\n';
    } else if (upperCase_) {
        c = lexical::ToUpper(c);
    }
    lastChar_ = c;
    return c;
}

void TextSource::PushChar(int c) {
    // The end needs no storing: atEnd_ makes GetChar return it again.
    if (c < 0) return;
    // A line end made from ";" fails this test, since its line is still loaded, and goes to
    // pushBack_ like other characters.
    if (c == '\n' && pushBack_.empty() && !lineLoaded_ && pos_ >= line_.size()) {
        // The line end just handed out: hand it out again from the line itself.
        lineLoaded_ = true;
        return;
    }
    pushBack_.push_back(static_cast<std::uint16_t>(c));
}

void TextSource::PushBackText(const char* text) {
    if (!text) return;
    // Pushed from last to first because pushBack_ is read from its back: for "ab", b goes in first
    // and a comes out first.
    for (std::size_t n = std::strlen(text); n > 0; --n) pushBack_.push_back(static_cast<unsigned char>(text[n - 1]));
}

int TextSource::PeekChar() {
    // Restored afterwards so that a peek does not look like a read to SkipToSeparator and
    // LastChar. The end flag, however, stays set when the peek meets the end.
    const int saved = lastChar_;
    const int c = GetChar();
    if (c >= 0) {
        PushChar(c);
    } else {
        atEnd_ = true;
    }
    lastChar_ = saved;
    return c;
}

// Unlike PeekChar, this leaves lastChar_ at the character handed back.
int TextSource::NextNonBlank() {
    for (;;) {
        const int c = GetChar();
        if (!IsBlank(c)) {
            if (c >= 0) PushChar(c);
            return c;
        }
    }
}

int TextSource::ReadName(char* out) {
    out[0] = '\0';
    int c = PeekChar();
    if (!IsNameStart(c)) return 0;
    int n = 0;
    std::string written;
    for (;;) {
        c = GetChar();
        if (!IsNameChar(c)) {
            PushChar(c);
            break;
        }
        const char upper = static_cast<char>(lexical::ToUpper(c));
        // `written` stays empty up to 16 characters. The 17th copies the 16 kept so far into it,
        // by explicit length as out has no terminator yet, and from then on it collects the full
        // name for the warning.
        if (n < 16) out[n++] = upper;
        else if (written.empty()) written.assign(out, 16);
        if (!written.empty()) written += upper;
    }
    out[n] = '\0';
    if (!written.empty()) NoteCutName(out, written);
    return n;
}

void NoteCutName(const std::string& kept, const std::string& written) {
    if (FindBuiltins(kept.c_str(), nullptr, 0) > 0) return;
    auto& cut = TheInterpreter().cutNames;
    // insert reports whether the name is new, so each spelling is warned about once however often
    // it is read.
    if (!cut.warned.insert(written).second) return;
    // emplace leaves an existing entry alone, so `first` is the earlier name cut to the same 16
    // characters, and the second message can name both.
    const auto [first, isNew] = cut.firstWritten.emplace(kept, written);
    if (isNew) ReportWarning(Msg::NameLongerThan16Characters, written.c_str(), kept.c_str());
    else ReportWarning(Msg::NamesAndBothCut, first->second.c_str(), written.c_str(), kept.c_str());
}

// Returns the length ReadName kept, not the length of out: PRINT puts PRI in out and returns 5.
int TextSource::ReadWord(char* out) {
    char name[17];
    const int n = ReadName(name);
    std::memcpy(out, name, 3);
    out[n < 3 ? n : 3] = '\0';
    return n;
}

int TextSource::ReadChars(char* out, int n) {
    std::vector<int> got;
    for (int i = 0; i < n; ++i) {
        const int c = GetChar();
        if (c < 0) break;
        got.push_back(c);
        // The line end is stored before stopping, so it is handed back with the rest, and the next
        // statement is not touched.
        if (c == '\n') break;
    }
    int k = 0;
    for (int c : got)
        if (c != '\n') out[k++] = static_cast<char>(c);
    out[k] = '\0';
    // Handing back in reverse keeps the reading order. A line end goes first and so comes out
    // after the characters before it.
    for (auto it = got.rbegin(); it != got.rend(); ++it) PushChar(*it);
    return k;
}

std::string TextSource::CharacterText(int c) {
    std::string text(1, static_cast<char>(c));
    const int length = c >= 0xF0 && c <= 0xF7 ? 4 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xC0 && c <= 0xDF ? 2 : 1;
    if (length == 1) return text;
    // A peeked lead byte is still ahead; a read one is not (a lead byte is never a
    // continuation byte). Only the bytes of the character are looked at.
    char ahead[5] = {};
    // After C3 A9 has been peeked at, the next byte is C3 itself; after C3 has been read, it is
    // A9. The comparison with c tells the two apart and decides how many bytes to look at.
    const bool peeked = ReadChars(ahead, 1) == 1 && static_cast<unsigned char>(ahead[0]) == c;
    const int n = ReadChars(ahead, peeked ? length : length - 1);
    for (int i = peeked ? 1 : 0; i < n && static_cast<int>(text.size()) < length; ++i) {
        const unsigned char b = static_cast<unsigned char>(ahead[i]);
        // A broken sequence stops here, so the message does not take in the character after it.
        if (b < 0x80 || b > 0xBF) break;
        text += static_cast<char>(b);
    }
    return text;
}

int TextSource::ReadField(char* out, int n) {
    NextNonBlank();
    int k = 0;
    for (;;) {
        const int c = GetChar();
        if (c < 0 || c == '\n') {
            PushChar(c);
            break;
        }
        // Characters beyond n are still read but dropped, so the whole statement is consumed
        // whatever the size of out.
        if (k < n) out[k++] = static_cast<char>(c);
    }
    while (k > 0 && IsBlank(static_cast<unsigned char>(out[k - 1]))) --k;
    out[k] = '\0';
    return k;
}

int TextSource::ReadToken(char* out, int n) {
    NextNonBlank();
    int k = 0;
    for (;;) {
        const int c = GetChar();
        if (c < 0 || c == '\n' || IsBlank(c)) {
            PushChar(c);
            break;
        }
        // As in ReadField, the excess of a long token is dropped, not left for the next read.
        if (k < n) out[k++] = static_cast<char>(c);
    }
    out[k] = '\0';
    return k;
}

// Leading blanks are not skipped: standing on a blank, this consumes nothing.
void TextSource::SkipWord() {
    for (;;) {
        const int c = GetChar();
        if (c < 0 || c == '\n' || IsBlank(c)) {
            PushChar(c);
            return;
        }
    }
}

void TextSource::SkipLine() {
    pushBack_.clear();
    // When the line end has already been handed out, no line is loaded and the next one is left
    // alone. Moving pos_ to the end and setting lastChar_ below makes a following SkipToSeparator
    // return at once.
    if (lineLoaded_) {
        lineLoaded_ = false;
        pos_ = line_.size();
    }
    quote_ = 0;
    lastChar_ = '\n';
}

void TextSource::SkipToSeparator() {
    // Done when the statement end was the last character read, unless it was handed back
    // (PushChar of a line end makes the line hand it out again).
    const bool lineEndHandedBack = lineLoaded_ && pos_ >= line_.size();
    // Without this test, a caller that had already read the statement end would lose the whole
    // next statement.
    if (pushBack_.empty() && !lineEndHandedBack && (lastChar_ == '\n' || lastChar_ < 0)) return;
    for (;;) {
        const int c = GetChar();
        if (c < 0 || c == '\n') return;
    }
}

// The decoding state, the held byte and the line number are kept, so reading goes on with the next
// physical line of the text.
void TextSource::Reset() {
    pushBack_.clear();
    line_.clear();
    pos_ = 0;
    lineLoaded_ = false;
    quote_ = 0;
    inComment_ = false;
    lastChar_ = '\n';
    atEnd_ = false;
}

FileSource::~FileSource() {
    if (file_) std::fclose(file_);
}

bool FileSource::Open(const std::string& path) {
    if (file_) std::fclose(file_);
    path_ = path;
    ahead_.clear();
    aheadNext_ = 0;
    file_ = std::fopen(path.c_str(), "rb");
    // A folder opens like a file on some systems but reads as nothing: it is no source.
    struct stat info;
    if (file_ && (fstat(fileno(file_), &info) != 0 || S_ISDIR(info.st_mode))) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (file_) {
        ahead_.resize(lexical::kTextTestLength);
        // The buffer is sized for the longest preview, then cut to the bytes really read, so a
        // short file leaves no padding to be handed out as text.
        ahead_.resize(std::fread(ahead_.data(), 1, ahead_.size(), file_));
    }
    return file_ != nullptr;
}

int FileSource::RawChar() {
    // The file position is already behind the bytes in ahead_, so these must run out before fgetc
    // is used.
    if (aheadNext_ < ahead_.size()) return static_cast<unsigned char>(ahead_[aheadNext_++]);
    if (!file_) return -1;
    const int c = std::fgetc(file_);
    return c == EOF ? -1 : c;
}

std::string_view FileSource::Preview() {
    return std::string_view(ahead_).substr(aheadNext_);
}

StringSource::StringSource(std::string text, std::string name) : text_(std::move(text)), name_(std::move(name)) {}

// The size marks the end, not a zero byte, so a text may contain zeros.
int StringSource::RawChar() {
    if (next_ >= text_.size()) return -1;
    return static_cast<unsigned char>(text_[next_++]);
}

// A unit without a file name, such as a keyboard, goes by the name of its final target.
const char* UnitSource::Name() const {
    const UNIT* target = unit_->FinalTarget();
    return target->HasFileName() ? target->FileName() : target->Name();
}

int UnitSource::RawChar() {
    return UnitSourceNextChar(*unit_);
}

std::string_view UnitSource::Preview() {
    // Only a file is looked at ahead: a keyboard hands out a line when it is typed.
    if (!unit_->FinalTarget()->HasFileName()) return {};
    const char* data = nullptr;
    const std::size_t count = UnitSourcePeek(*unit_, &data);
    // The unit may offer more than the text test needs, so the view is limited to kTextTestLength;
    // no data gives an empty one.
    return data ? std::string_view(data, std::min(count, lexical::kTextTestLength)) : std::string_view();
}
