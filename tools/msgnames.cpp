// Writes the named message constants of the message file as C++ headers.
// Usage: msgnames <data/voskerrs.msg> <output folder>
//
// Each line "NUMBER. text" of the file becomes
//     inline constexpr MessageId<NUMBER, PLACES> Name{};
// in namespace Msg, where PLACES is the number of arguments the text takes (one for each
// conversion of the formatter, d i u x X o f F e E g G s c p, and one more for each width
// or precision written "*"), so that RaiseError(Msg::Name, ...) with the wrong number of
// arguments does not compile.
//
// The constants go into one header for each hundred of numbers, core/messages_<H>xx.h
// (core/messages_18xx.h holds 1800-1899). Messages are numbered by subsystem (1xx the
// language, 5xx the ranges and samples, 18xx and 19xx the data files, ...), so a source
// includes the headers of the hundreds it raises, and a new or changed text rebuilds only
// those sources. core/messagenames.h includes every one of them and lists every name with
// its number for the tests and tools that read the raise sites; a text changes it only
// when it changes a name.
//
// The name is made from the text by one rule:
//   1. The places (%s, %ld, ...) and anything in braces or parentheses are taken out;
//      "can't" reads as "cannot", other apostrophes and what follows them in the word
//      ("procedure's") go.
//   2. The text is cut into clauses at : ; , and at a full stop followed by a blank or the
//      end. The name starts at the first clause that holds a word and takes clause after
//      clause until it has two words; a first clause that is a single word in capitals
//      followed by a colon (an instruction's name, "DLM: ...") always takes the next.
//   3. The words a, an, the, is, are, its, their, there and x (of "%ld x %ld") are
//      dropped, and so is a word that repeats the one before it ("DISCOUNT=%lg: the
//      discount factor"); of the rest at most six are kept, and connecting words at the
//      end (to, and, or, of, by, for, with, as, at, in, on, from, than, but, not, that,
//      which, when, where, can, it, this, these) are dropped again.
//   4. Each word is written with its first letter in capitals; a word all in capitals
//      (an instruction or option name) has the rest in small letters (DSGE -> Dsge), any
//      other keeps the rest as written ("already declared" -> AlreadyDeclared). A name
//      that would begin with a digit is prefixed with N.
//   5. When two texts give the same name, each of them takes more words of its clause (and
//      then of the texts after it), one at a time, until the names differ; names that are
//      still equal with every word taken get their number appended ("_1234"), in the order
//      of the file.
//   6. The override table below replaces the names that come out badly; it is consulted
//      first and its names take part in the collision check like the others.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Names given by hand where the rule reads badly.
const std::map<int, std::string> kOverrides = {
    {105, "SettingNeedsValue"},
    {122, "OperandTypesCannotBeCombined"},
    {125, "WrongKindOfObject"},
    {127, "ProcedureNotValue"},
    {134, "IdentifierNotDefinedDeclareFirst"},
    {135, "ReservedVariableNotAssignable"},
    {136, "EntryNameCannotNameSeries"},
    {209, "OptionsCannotBeUsedTogether"},
    {310, "FileCannotBeOpened"},
    {505, "RangeStartsBeforeFirstEntry"},
    {621, "OperandsDoNotFit"},
    {514, "RangeFor"},
    {706, "CardItemWrongKind"},
    {908, "NlsystemTakesFormulas"},
    {1030, "StepOfDoZero"},
    {1301, "EquationsBothDetermineSeries"},
    {1502, "IntegerValueNotAllowed"},
    {1505, "RealValueNotAllowed"},
    {1523, "OutOfMemorySizeUnknown"},
    {1703, "DlmGNeedsAAndSw"},
    {1803, "FileCannotBeOpenedBecause"},
    {1809, "ValueAtLineCannotBeStored"},
    {1813, "NotDateAtLine"},
    {1818, "ItemCannotBeRead"},
    {1884, "DeditNewWouldReplace"},
    {1885, "DbfFieldNamesClash"},
    {1886, "GsaveNoGraphExtension"},
    {2031, "MemberAfterArrowNotSeries"},
};

struct Message {
    int number = 0;
    std::string text;
    int places = 0;
    std::vector<std::string> words;  // every significant word, the chosen clause first
    std::size_t taken = 0;           // how many of them the name uses
    std::string name;
};

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// The arguments a message text takes, counted as the formatter reads its places.
int Places(const std::string& text) {
    int places = 0;
    const char* s = text.c_str();
    for (; *s; ++s) {
        if (*s != '%') continue;
        if (*++s == '%') continue;
        while (*s && std::strchr("-^+ 0#", *s)) ++s;
        if (*s == '*') ++places, ++s;
        while (*s >= '0' && *s <= '9') ++s;
        if (*s == '.') {
            if (*++s == '*') ++places, ++s;
            while (*s >= '0' && *s <= '9') ++s;
        }
        while (*s && (std::strchr("hlLqjz", *s) || (*s == 'F' && s[1] == 's') ||
                      (*s == 'Z' && s[1] && std::strchr("fFeEgG", s[1]))))
            ++s;
        if (!*s) break;
        if (std::strchr("diuxXofFeEgGscp", *s)) ++places;
    }
    return places;
}

// The text without its places, its braces and its apostrophes (step 1).
std::string Plain(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            std::size_t j = i + 1;
            if (j < text.size() && text[j] == '%') {
                i = j;
                continue;
            }
            while (j < text.size() && std::strchr("-^+ 0#*.0123456789hlLqjzFZ", text[j])) ++j;
            i = j;  // the conversion letter
            out += ' ';
        } else if (c == '{') {
            const std::size_t close = text.find('}', i);
            i = close == std::string::npos ? text.size() : close;
            out += ' ';
        } else if (c == '(') {
            int depth = 0;
            for (; i < text.size(); ++i) {
                if (text[i] == '(') ++depth;
                if (text[i] == ')' && --depth == 0) break;
            }
            out += ' ';
        } else if (c == '\'') {
            if (i >= 2 && text.compare(i - 2, 4, "an't") == 0) out += "not";  // "can't" -> "cannot"
            while (i + 1 < text.size() && IsWordChar(text[i + 1])) ++i;
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<std::string> Words(const std::string& clause) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : clause + " ") {
        if (IsWordChar(c)) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

bool IsCapitals(const std::string& word) {
    return std::none_of(word.begin(), word.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const std::set<std::string> kDropped = {"a", "an", "the", "is", "are", "its", "their", "there", "x"};
const std::set<std::string> kConnecting = {"to", "and", "or", "of", "by", "for", "with", "as",
                                           "at", "in", "on", "from", "than", "but", "not", "that",
                                           "which", "when", "where", "can", "it", "this", "these"};

// Steps 2 and 3: the significant words from the first clause that has one on, and how
// many of them the name takes at first.
struct Split {
    std::vector<std::string> words;
    std::size_t taken = 0;
};

Split SplitText(const std::string& text) {
    const std::string plain = Plain(text);
    std::vector<std::pair<std::vector<std::string>, char>> clauses;  // words, separator after
    std::string clause;
    for (std::size_t i = 0; i <= plain.size(); ++i) {
        const char c = i < plain.size() ? plain[i] : '\0';
        const bool stop = c == '\0' || std::strchr(":;,", c) ||
                          (c == '.' && (i + 1 == plain.size() || plain[i + 1] == ' '));
        if (!stop) {
            clause += c;
            continue;
        }
        std::vector<std::string> words;
        for (const std::string& w : Words(clause))
            if (!kDropped.count(Lower(w))) words.push_back(w);
        clause.clear();
        if (!words.empty() || !clauses.empty()) clauses.emplace_back(words, c);
    }
    Split split;
    bool counting = true;
    for (std::size_t k = 0; k < clauses.size(); ++k) {
        for (const std::string& w : clauses[k].first)
            if (split.words.empty() || Lower(split.words.back()) != Lower(w)) split.words.push_back(w);
        if (!counting) continue;
        split.taken = split.words.size();
        const bool prefix = k == 0 && clauses[k].second == ':' && clauses[k].first.size() == 1 &&
                            IsCapitals(clauses[k].first[0]);
        if (!prefix && split.taken >= 2) counting = false;
    }
    split.taken = std::max<std::size_t>(std::min<std::size_t>(split.taken, 6), 1);
    return split;
}

std::string NameOf(const std::vector<std::string>& words, std::size_t taken) {
    std::vector<std::string> used(words.begin(), words.begin() + static_cast<long>(std::min(taken, words.size())));
    while (used.size() > 1 && kConnecting.count(Lower(used.back()))) used.pop_back();
    std::string name;
    for (std::string w : used) {
        if (w.size() > 1 && IsCapitals(w))
            for (std::size_t i = 1; i < w.size(); ++i) w[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(w[i])));
        w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
        name += w;
    }
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) name = "N" + name;
    return name;
}

// Writes only when the text changes, so that the sources are not rebuilt for nothing.
bool WriteIfChanged(const std::string& path, const std::string& text) {
    std::string old;
    if (std::ifstream prev(path); prev) {
        std::stringstream s;
        s << prev.rdbuf();
        old = s.str();
    }
    if (old == text) return true;
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file) {
        std::cerr << "msgnames: cannot write " << path << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: msgnames <message file> <output folder>\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "msgnames: cannot open " << argv[1] << "\n";
        return 1;
    }
    std::vector<Message> messages;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::size_t dot = line.find(". ");
        if (dot == std::string::npos || dot == 0 ||
            !std::all_of(line.begin(), line.begin() + static_cast<long>(dot), [](char c) { return c >= '0' && c <= '9'; })) {
            std::cerr << "msgnames: " << argv[1] << ": not a numbered message: " << line << "\n";
            return 1;
        }
        Message m;
        m.number = std::stoi(line.substr(0, dot));
        m.text = line.substr(dot + 2);
        m.places = Places(m.text);
        Split split = SplitText(m.text);
        m.words = std::move(split.words);
        m.taken = split.taken;
        messages.push_back(m);
    }

    // Step 5: widen colliding names until they differ, then number what is left.
    for (auto& m : messages) m.name = kOverrides.count(m.number) ? kOverrides.at(m.number) : NameOf(m.words, m.taken);
    for (bool changed = true; changed;) {
        changed = false;
        std::map<std::string, std::vector<Message*>> byName;
        for (auto& m : messages) byName[m.name].push_back(&m);
        for (auto& [name, group] : byName) {
            if (group.size() < 2) continue;
            for (Message* m : group) {
                if (kOverrides.count(m->number) || m->taken >= m->words.size()) continue;
                ++m->taken;
                m->name = NameOf(m->words, m->taken);
                changed = true;
            }
        }
    }
    std::map<std::string, int> uses;
    for (const auto& m : messages) ++uses[m.name];
    for (auto& m : messages)
        if (uses[m.name] > 1) m.name += "_" + std::to_string(m.number);

    // One header for each hundred, in the order of the file.
    std::map<int, std::vector<const Message*>> hundreds;
    for (const auto& m : messages) hundreds[m.number / 100].push_back(&m);
    const std::string folder = argv[2];
    std::ostringstream all;
    all << "// Generated by tools/msgnames.cpp from data/voskerrs.msg: do not edit.\n"
           "// Every named message: the headers of the hundreds, and the list of the names.\n"
           "#pragma once\n\n";
    for (const auto& [hundred, group] : hundreds) {
        const std::string header = "messages_" + std::to_string(hundred) + "xx.h";
        std::ostringstream out;
        out << "// Generated by tools/msgnames.cpp from data/voskerrs.msg: do not edit.\n"
               "// The messages " << hundred * 100 << "-" << hundred * 100 + 99
            << ": one constant for each, carrying its number and the count of\n"
               "// its places; raise it by name: RaiseError(Msg::IdentifierNotDefined, name).\n"
               "#pragma once\n\n"
               "#include \"core/messageid.h\"\n\n"
               "namespace Msg {\n";
        for (const Message* m : group) {
            std::string shown = m->text;
            if (shown.size() > 90) shown = shown.substr(0, 87) + "...";
            out << "inline constexpr MessageId<" << m->number << ", " << m->places << "> " << m->name << "{};  // "
                << shown << "\n";
        }
        out << "}  // namespace Msg\n";
        if (!WriteIfChanged(folder + "/" + header, out.str())) return 1;
        all << "#include \"core/" << header << "\"\n";
    }
    all << "\n// Every name with its number and places, in the order of the file.\n"
           "inline constexpr MessageName kMessageNames[] = {\n";
    for (const auto& m : messages)
        all << "    {\"" << m.name << "\", " << m.number << ", " << m.places << "},\n";
    all << "};\n";
    if (!WriteIfChanged(folder + "/messagenames.h", all.str())) return 1;
    return 0;
}
