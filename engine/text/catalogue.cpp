/*
 * Reads translation catalogues in the PO format and works out which plural form a number takes.
 * parsePo() splits the text into entries and lifts the Plural-Forms line out of the header entry;
 * PluralRule::parse() takes such a line, and its Parser turns the expression into a tree of Nodes
 * that index() evaluates for a given n. formatArguments() stands apart and lists the printf-style
 * arguments of a message. Bad input is reported through an error string, not an exception.
 */
#include "engine/text/catalogue.h"

#include <cctype>
#include <cstdint>

namespace engine::text {

// A node of the plural expression: a number, n, or an operator over its operands.
struct PluralRule::Node {
    enum Kind { Number, N, Not, Binary, Choice } kind = Number;
    unsigned long value = 0;
    std::string op;
    // Not uses a, Binary uses a and b, Choice uses a as the condition and b or c as the result.
    // Nodes are const once linked, so copies of a tree's pointer can share it.
    std::shared_ptr<const Node> a, b, c;

    // Evaluates as C does on unsigned long: comparisons and logic give 1 or 0, and a subtraction
    // below zero wraps round to a huge value.
    unsigned long eval(unsigned long n) const {
        switch (kind) {
            case Number: return value;
            case N: return n;
            case Not: return !a->eval(n);
            case Choice: return a->eval(n) ? b->eval(n) : c->eval(n);
            case Binary: break;
        }
        // b is evaluated only after && and || have had their chance to stop at x, which keeps C's
        // short circuit.
        const unsigned long x = a->eval(n);
        if (op == "&&") return x && b->eval(n);
        if (op == "||") return x || b->eval(n);
        const unsigned long y = b->eval(n);
        if (op == "==") return x == y;
        if (op == "!=") return x != y;
        if (op == "<") return x < y;
        if (op == "<=") return x <= y;
        if (op == ">") return x > y;
        if (op == ">=") return x >= y;
        // A zero divisor gives 0 here and in the division below, since the expression comes from a
        // file and dividing by zero would be undefined behaviour.
        if (op == "%") return y ? x % y : 0;
        if (op == "/") return y ? x / y : 0;
        if (op == "*") return x * y;
        if (op == "+") return x + y;
        if (op == "-") return x - y;
        return 0;
    }
};

namespace {

using Node = PluralRule::Node;
using NodePtr = std::shared_ptr<const Node>;

// Recursive descent over C's precedence: ?:, ||, &&, equality, relation, additive,
// multiplicative, unary !, primary.
class Parser {
public:
    // Keeps only a view, so the text must outlive the parser. The position and the error are never
    // reset: use one Parser per expression.
    explicit Parser(std::string_view s) : s_(s) {}

    NodePtr parse(std::string& error) {
        NodePtr e = choice();
        skip();
        // A tree alone is not success: "n 1" parses n and stops, and the remaining "1" must be
        // reported. If e is null, fail() has already recorded the reason.
        if (e && i_ != s_.size()) fail("unexpected \"" + std::string(s_.substr(i_, 8)) + "\"");
        if (!error_.empty()) {
            error = error_;
            return nullptr;
        }
        return e;
    }

private:
    void skip() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    // Consumes op if it comes next. Leading white space is consumed even when op does not match,
    // which is harmless as no token depends on it.
    bool take(std::string_view op) {
        skip();
        if (s_.substr(i_, op.size()) != op) return false;
        // "<" is not the start of "<=", nor "!" of "!=".
        if (op.size() == 1 && i_ + 1 < s_.size() && s_[i_ + 1] == '=' &&
            (op == "<" || op == ">" || op == "!" || op == "="))
            return false;
        i_ += op.size();
        return true;
    }
    void fail(std::string why) {
        // The first failure wins. Callers further up may fail again as the recursion unwinds, and
        // their message would hide the real cause.
        if (error_.empty()) error_ = std::move(why);
    }
    static NodePtr binary(std::string op, NodePtr a, NodePtr b) {
        auto n = std::make_shared<Node>();
        n->kind = Node::Binary;
        n->op = std::move(op);
        n->a = std::move(a);
        n->b = std::move(b);
        return n;
    }
    NodePtr choice() {
        NodePtr c = orExpr();
        if (!c || !take("?")) return c;
        // Both branches recurse into choice(), so chains group to the right: "n==1 ? 0 : n==2 ? 1
        // : 2" has the second choice as the else branch of the first.
        NodePtr yes = choice();
        if (!take(":")) {
            fail("a ? without its :");
            return nullptr;
        }
        NodePtr no = choice();
        if (!yes || !no) return nullptr;
        auto n = std::make_shared<Node>();
        n->kind = Node::Choice;
        n->a = c;
        n->b = yes;
        n->c = no;
        return n;
    }
    // One precedence level: operands come from next, the tighter level, and the loop folds them to
    // the left, so 10-3-2 becomes (10-3)-2, which is 5. A missing right operand returns null, with
    // the error already set further down.
    template <class Next>
    NodePtr level(Next next, std::initializer_list<std::string_view> ops) {
        NodePtr left = (this->*next)();
        while (left) {
            bool found = false;
            for (std::string_view op : ops)
                if (take(op)) {
                    NodePtr right = (this->*next)();
                    if (!right) return nullptr;
                    left = binary(std::string(op), left, right);
                    found = true;
                    break;
                }
            if (!found) break;
        }
        return left;
    }
    NodePtr orExpr() { return level(&Parser::andExpr, {"||"}); }
    NodePtr andExpr() { return level(&Parser::equality, {"&&"}); }
    NodePtr equality() { return level(&Parser::relation, {"==", "!="}); }
    NodePtr relation() { return level(&Parser::additive, {"<=", ">=", "<", ">"}); }
    NodePtr additive() { return level(&Parser::multiplicative, {"+", "-"}); }
    NodePtr multiplicative() { return level(&Parser::unary, {"*", "/", "%"}); }
    NodePtr unary() {
        // Recursing into unary() allows "!!n", and the operand binds tighter than any binary
        // operator: "!n==0" means (!n)==0.
        if (take("!")) {
            NodePtr a = unary();
            if (!a) return nullptr;
            auto n = std::make_shared<Node>();
            n->kind = Node::Not;
            n->a = a;
            return n;
        }
        return primary();
    }
    NodePtr primary() {
        skip();
        if (take("(")) {
            NodePtr e = choice();
            if (!take(")")) {
                fail("a ( without its )");
                return nullptr;
            }
            return e;
        }
        if (i_ < s_.size() && s_[i_] == 'n') {
            // Takes a single character, so in "nn" the second n is left over for parse() to
            // reject.
            ++i_;
            auto n = std::make_shared<Node>();
            n->kind = Node::N;
            return n;
        }
        if (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
            auto n = std::make_shared<Node>();
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_])))
                n->value = n->value * 10 + static_cast<unsigned long>(s_[i_++] - '0');
            return n;
        }
        fail(i_ < s_.size() ? "unexpected \"" + std::string(s_.substr(i_, 8)) + "\"" : "the expression ends early");
        return nullptr;
    }

    std::string_view s_;
    std::size_t i_ = 0;
    std::string error_;
};

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The value of "key=value;" in a header.
std::optional<std::string_view> field(std::string_view header, std::string_view key) {
    // Tries each occurrence until one is the whole key. In "nplurals=2; plural=n != 1;" the search
    // for "plural" first hits inside "nplurals", is turned down for the letter before it, and goes
    // on to the real one.
    for (std::size_t at = header.find(key); at != std::string_view::npos; at = header.find(key, at + 1)) {
        if (at > 0 && std::isalnum(static_cast<unsigned char>(header[at - 1]))) continue;
        std::string_view rest = trim(header.substr(at + key.size()));
        if (rest.empty() || rest.front() != '=') continue;
        rest.remove_prefix(1);
        // Without a closing semicolon end is npos and the value runs to the end of the header. The
        // result is a view into header.
        const std::size_t end = rest.find(';');
        return trim(rest.substr(0, end));
    }
    return std::nullopt;
}

}  // namespace

// Returns no rule on any fault; error may be null when the caller does not want the reason.
std::optional<PluralRule> PluralRule::parse(std::string_view header, std::string* error) {
    const auto say = [&](std::string why) {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    const auto count = field(header, "nplurals");
    const auto expression = field(header, "plural");
    if (!count || !expression) return say("no nplurals= and plural= in \"" + std::string(header) + "\"");
    PluralRule rule;
    rule.count_ = 0;
    for (char c : *count) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return say("nplurals is not a number");
        rule.count_ = rule.count_ * 10 + (c - '0');
        // Checked after each digit, so a long run of digits stops here before the int can
        // overflow. An empty value skips the loop and falls to the check for below 1.
        if (rule.count_ > 10) return say("nplurals is above 10");
    }
    if (rule.count_ < 1) return say("nplurals is below 1");
    std::string why;
    rule.root_ = Parser(*expression).parse(why);
    if (!rule.root_) return say("plural: " + why);
    return rule;
}

// The result is always usable as an index into count_ forms: a value out of range, or a rule
// without an expression, gives form 0. With "nplurals=2; plural=n != 1", 1 gives form 0 and 5
// gives form 1.
int PluralRule::index(unsigned long n) const {
    const unsigned long k = root_ ? root_->eval(n) : 0;
    return k < static_cast<unsigned long>(count_) ? static_cast<int>(k) : 0;
}

namespace {

// A quoted PO string's contents, its escapes undone; none when it is not one.
std::optional<std::string> unquote(std::string_view s) {
    s = trim(s);
    // The size check matters for a lone quote, which is both front and back of the string.
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        char c = s[i];
        // A bare quote inside means more than one string on the line, or an unescaped quote; both
        // are refused.
        if (c == '"') return std::nullopt;
        if (c != '\\') {
            out += c;
            continue;
        }
        // The escaped character must lie before the closing quote. In "a\" the backslash would
        // escape the last quote itself, leaving the string unclosed.
        if (++i + 1 > s.size() - 1) return std::nullopt;
        switch (s[i]) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            default: return std::nullopt;
        }
    }
    return out;
}

}  // namespace

// Works line by line, collecting the current message in entry until a blank line, the next msgid
// or the end of the text hands it to finish(). On failure error names the line, and out may
// already hold the entries finished before it.
bool parsePo(std::string_view text, PoFile& out, std::string& error) {
    out = PoFile{};
    PoEntry entry;
    std::string* target = nullptr;  // what a continued string adds to
    bool fuzzy = false, started = false, headerSeen = false;
    int lineNo = 0;
    // Closes the current entry, if one was started, and resets the state for the next. An empty id
    // marks the header, which is searched for its plural rule and not stored among the entries.
    const auto finish = [&]() -> bool {
        if (!started) return true;
        if (entry.id.empty()) {
            if (headerSeen) {
                error = "line " + std::to_string(entry.line) + ": a second header";
                return false;
            }
            headerSeen = true;
            const std::string& header = entry.strings.empty() ? std::string() : entry.strings[0];
            // The header is one string whose lines are split by the newlines that unquote()
            // restored from its \n escapes.
            for (std::size_t b = 0; b < header.size();) {
                std::size_t e = header.find('\n', b);
                if (e == std::string::npos) e = header.size();
                const std::string_view line = std::string_view(header).substr(b, e - b);
                if (line.substr(0, 13) == "Plural-Forms:") out.pluralForms = std::string(trim(line.substr(13)));
                b = e + 1;
            }
        } else {
            entry.fuzzy = fuzzy;
            out.entries.push_back(std::move(entry));
        }
        entry = PoEntry{};
        // target points into entry, so it must not outlast it; a quoted line after a blank one is
        // then an error.
        target = nullptr;
        fuzzy = false;
        started = false;
        return true;
    };
    // The bound is <= so that a final newline, or an empty text, still yields one last empty line.
    // trim() also drops the carriage return of CRLF files.
    for (std::size_t b = 0; b <= text.size();) {
        std::size_t e = text.find('\n', b);
        if (e == std::string_view::npos) e = text.size();
        std::string_view line = trim(text.substr(b, e - b));
        b = e + 1;
        ++lineNo;
        const auto bad = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        };
        if (line.empty()) {
            if (!finish()) return false;
            if (e >= text.size()) break;
            continue;
        }
        if (line.front() == '#') {
            if (line.substr(0, 2) == "#," && line.find("fuzzy") != std::string_view::npos) fuzzy = true;
            // Comments leave the entry open, so they may stand between its lines.
            continue;
        }
        if (line.front() == '"') {
            const auto s = unquote(line);
            if (!s) return bad("not a quoted string");
            if (!target) return bad("a string continues nothing");
            *target += *s;
            continue;
        }
        const std::size_t space = line.find_first_of(" \t");
        const std::string_view keyword = line.substr(0, space);
        const auto value = space == std::string_view::npos ? std::nullopt : unquote(line.substr(space));
        if (!value) return bad("\"" + std::string(keyword) + "\" without a quoted string");
        if (keyword == "msgctxt") return bad("contexts are not used");
        if (keyword == "msgid") {
            // A msgid may follow a complete entry with no blank line between. finish() clears
            // started, so the check below only catches an entry that has no msgstr yet.
            if (started && !entry.strings.empty() && !finish()) return false;
            if (started && entry.strings.empty()) return bad("a msgid without its msgstr before it");
            started = true;
            entry.line = lineNo;
            entry.id = *value;
            target = &entry.id;
        } else if (keyword == "msgid_plural") {
            if (!started || !entry.strings.empty()) return bad("msgid_plural out of place");
            entry.idPlural = *value;
            target = &entry.idPlural;
        } else if (keyword == "msgstr" || keyword.substr(0, 7) == "msgstr[") {
            if (!started) return bad("msgstr without its msgid");
            const bool plural = keyword != "msgstr";
            // The form of msgstr must match whether msgid_plural was given, which is why
            // msgid_plural has to come first.
            if (plural != !entry.idPlural.empty())
                return bad(plural ? "msgstr[] for a message without plural forms"
                                  : "msgstr for a message with plural forms");
            // The number must equal the count of strings so far, so forms run 0, 1, 2 without gaps
            // or repeats, and strings[k] is form k.
            if (plural && keyword != "msgstr[" + std::to_string(entry.strings.size()) + "]")
                return bad(std::string(keyword) + " out of order");
            entry.strings.push_back(*value);
            // Taken anew after each push_back, which may move the strings and leave older pointers
            // dangling.
            target = &entry.strings.back();
        } else {
            return bad("unknown keyword \"" + std::string(keyword) + "\"");
        }
    }
    if (!finish()) return false;
    return true;
}

// Returns the arguments as written and in order: "%d of %1$s, 50%%" gives "%d" and "%1$s", as %%
// is only a literal percent sign.
std::vector<std::string> formatArguments(std::string_view message) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message[i] != '%') continue;
        std::size_t j = i + 1;
        if (j < message.size() && message[j] == '%') {
            i = j;
            continue;
        }
        while (j < message.size() && (std::isdigit(static_cast<unsigned char>(message[j])) || message[j] == '$' ||
                                      message[j] == '-' || message[j] == '.' || message[j] == 'l'))
            ++j;
        // Whatever character ends the run of digits, flags and l counts as the conversion, so
        // "100% sure" yields "% ". A % with nothing to end it yields no argument.
        if (j < message.size()) out.emplace_back(message.substr(i, j - i + 1));
        i = j;
    }
    return out;
}

}  // namespace engine::text
