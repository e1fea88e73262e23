/*
 * Turns the JSON text of a sprite sheet into a list of named rectangles in one pass, without
 * building a tree. A cursor class moves through the text token by token; the functions after it
 * steer that cursor over the outer object, the sprite list and each sprite, and have values under
 * other keys read and dropped. Failure travels up the calls as a plain false while the cursor
 * keeps the message. The caller gets either the whole list or an empty one with an error text.
 */
#include "engine/core/sheet_json.h"

#include <cmath>
#include <cstdlib>

namespace engine::detail {

namespace {

// Holds a view, not a copy, so the text must outlive the reader. pos_ never passes the end of t_,
// which keeps the substr() calls from throwing.
class Reader {
public:
    explicit Reader(std::string_view text) : t_(text) {}

    // Returns false so that callers can report and leave in one statement. The first message wins:
    // when string() fails inside readRect(), the later "expected a key" is dropped and the more
    // exact reason survives.
    bool fail(const char* what) {
        if (error_.empty()) error_ = std::string(what) + " at byte " + std::to_string(pos_);
        return false;
    }
    const std::string& error() const { return error_; }

    void skipSpace() {
        while (pos_ < t_.size() && (t_[pos_] == ' ' || t_[pos_] == '\n' || t_[pos_] == '\r' || t_[pos_] == '\t'))
            ++pos_;
    }
    // Blanks are consumed even when ch does not match, so a following fail() names the byte of the
    // unexpected token.
    bool eat(char ch) {
        skipSpace();
        if (pos_ < t_.size() && t_[pos_] == ch) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool peek(char ch) {
        skipSpace();
        return pos_ < t_.size() && t_[pos_] == ch;
    }
    bool atEnd() {
        skipSpace();
        return pos_ == t_.size();
    }

    bool string(std::string& out) {
        out.clear();
        if (!eat('"')) return fail("expected a string");
        while (pos_ < t_.size()) {
            char ch = t_[pos_++];
            if (ch == '"') return true;
            if (static_cast<unsigned char>(ch) < 0x20) return fail("control character in a string");
            if (ch != '\\') {
                out += ch;
                continue;
            }
            if (pos_ >= t_.size()) break;
            char esc = t_[pos_++];
            switch (esc) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned cp = 0;
                    if (!hex4(cp)) return fail("bad \\u escape");
                    // Characters above U+FFFF come as two escapes of ten bits each. For D83D and
                    // DE00 the halves give 0x3D << 10 = 0xF400 and 0x200; with 0x10000 added that
                    // is 0x1F600.
                    if (cp >= 0xD800 && cp < 0xDC00 && t_.substr(pos_, 2) == "\\u") {
                        pos_ += 2;
                        unsigned lo = 0;
                        if (!hex4(lo) || lo < 0xDC00 || lo > 0xDFFF) return fail("bad surrogate pair");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    }
                    utf8(cp, out);
                    break;
                }
                default: return fail("bad escape");
            }
        }
        return fail("unterminated string");
    }

    // Collects every character that can occur in a number and leaves their order to strtod(),
    // which must use up the whole run: for "1-2" it stops after the 1, so the text is refused.
    bool number(double& out) {
        skipSpace();
        const std::size_t start = pos_;
        if (pos_ < t_.size() && t_[pos_] == '-') ++pos_;
        while (pos_ < t_.size() && ((t_[pos_] >= '0' && t_[pos_] <= '9') || t_[pos_] == '.' || t_[pos_] == 'e' ||
                                    t_[pos_] == 'E' || t_[pos_] == '+' || t_[pos_] == '-'))
            ++pos_;
        if (pos_ == start) return fail("expected a number");
        std::string digits(t_.substr(start, pos_ - start));
        char* end = nullptr;
        out = std::strtod(digits.c_str(), &end);
        if (end != digits.c_str() + digits.size() || !std::isfinite(out)) {
            // Going back makes the message name the number's first byte.
            pos_ = start;
            return fail("bad number");
        }
        return true;
    }

    // Any value, thrown away.
    bool skipValue(int depth = 0) {
        // Each nested container is one more recursive call, so this limit bounds the stack a text
        // can use.
        if (depth > 64) return fail("nested too deeply");
        skipSpace();
        if (pos_ >= t_.size()) return fail("unexpected end");
        const char ch = t_[pos_];
        if (ch == '"') {
            std::string s;
            return string(s);
        }
        if (ch == '{') {
            ++pos_;
            // Empty containers are taken here because the loop demands a member first, which also
            // makes a comma before the closing bracket an error.
            if (eat('}')) return true;
            do {
                std::string key;
                if (!string(key) || !eat(':')) return fail("expected a key");
                if (!skipValue(depth + 1)) return false;
            } while (eat(','));
            return eat('}') || fail("expected }");
        }
        if (ch == '[') {
            ++pos_;
            if (eat(']')) return true;
            do {
                if (!skipValue(depth + 1)) return false;
            } while (eat(','));
            return eat(']') || fail("expected ]");
        }
        for (std::string_view word : {"true", "false", "null"})
            if (t_.substr(pos_, word.size()) == word) {
                pos_ += word.size();
                return true;
            }
        double d;
        return number(d);
    }

private:
    // Reads exactly four hex digits, most significant first: "00e9" gives 0xE9. On false, pos_ may
    // already have moved, so the caller has to give up.
    bool hex4(unsigned& out) {
        if (pos_ + 4 > t_.size()) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = t_[pos_++];
            out <<= 4;
            if (c >= '0' && c <= '9') out |= c - '0';
            else if (c >= 'a' && c <= 'f') out |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') out |= c - 'A' + 10;
            else return false;
        }
        return true;
    }
    // The first byte carries the length and the top bits, each later byte six more bits. 0xE9
    // becomes 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    static void utf8(unsigned cp, std::string& out) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    std::string_view t_;
    std::size_t pos_ = 0;
    std::string error_;
};

// Clamps before converting, so the result fits an int. Halves round away from zero: 2.5 gives 3,
// -2.5 gives -3.
int toInt(double d) {
    if (d > 1e9) return 1000000000;
    if (d < -1e9) return -1000000000;
    return static_cast<int>(std::lround(d));
}

// Keys may come in any order, and a repeated one overwrites the earlier value. A coordinate that
// is not a number fails the whole parse, whereas a name of another type is skipped.
bool readRect(Reader& r, SheetRect& rect) {
    if (!r.eat('{')) return r.fail("expected a sprite object");
    if (r.eat('}')) return true;
    do {
        std::string key;
        if (!r.string(key) || !r.eat(':')) return r.fail("expected a key");
        if (key == "name" && r.peek('"')) {
            if (!r.string(rect.name)) return false;
        } else if (key == "x" || key == "y" || key == "w" || key == "h") {
            double d;
            if (!r.number(d)) return false;
            (key == "x" ? rect.x : key == "y" ? rect.y : key == "w" ? rect.w : rect.h) = toInt(d);
        } else if (!r.skipValue()) {
            return false;
        }
    } while (r.eat(','));
    return r.eat('}') || r.fail("expected }");
}

}  // namespace

bool parseSheet(std::string_view text, std::vector<SheetRect>& out, std::string& error) {
    out.clear();
    Reader r(text);
    bool ok = [&] {
        if (!r.eat('{')) return r.fail("expected {");
        if (r.eat('}')) return true;
        do {
            std::string key;
            if (!r.string(key) || !r.eat(':')) return r.fail("expected a key");
            if (key == "sprites") {
                if (!r.eat('[')) return r.fail("expected [");
                // In a do-while, continue jumps to the condition, so the comma after an empty list
                // is still looked for.
                if (r.eat(']')) continue;
                do {
                    SheetRect rect;
                    if (!readRect(r, rect)) return false;
                    out.push_back(std::move(rect));
                } while (r.eat(','));
                if (!r.eat(']')) return r.fail("expected ]");
            } else if (!r.skipValue()) {
                return false;
            }
        } while (r.eat(','));
        if (!r.eat('}')) return r.fail("expected }");
        return r.atEnd() || r.fail("text after the document");
    }();
    if (!ok) {
        error = r.error();
        // Sprites read before the fault are dropped, so no caller sees half a sheet.
        out.clear();
    }
    return ok;
}

}  // namespace engine::detail
