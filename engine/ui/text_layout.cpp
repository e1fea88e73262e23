#include "engine/ui/text_layout.h"
#include "engine/render/font_metrics.h"
#include "engine/text/line_breaks.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine::ui {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
// What one measure call is given at most: no line of a box holds more.
constexpr std::size_t kMeasureBytes = 2048;

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The code point boundary at or before n.
std::size_t boundaryBefore(std::string_view s, std::size_t n) {
    n = std::min(n, s.size());
    while (n > 0 && n < s.size() && continuation(s[n])) --n;
    return n;
}

std::size_t nextBoundary(std::string_view s, std::size_t i) {
    if (i >= s.size()) return s.size();
    ++i;
    while (i < s.size() && continuation(s[i])) ++i;
    return i;
}

// Without fonts: every code point one fixed advance wide.
class EstimatedMetrics : public FontMetrics {
public:
    int width(std::string_view line, int px, bool bold) override {
        int n = 0;
        for (char c : line) n += continuation(c) ? 0 : 1;
        return n * advance(px, bold);
    }
    std::size_t fit(std::string_view line, int px, bool bold, int maxWidth) override {
        const int a = advance(px, bold);
        std::size_t i = 0;
        for (int w = a; i < line.size() && w <= maxWidth; w += a) i = nextBoundary(line, i);
        return i;
    }
    int lineSkip(int px, bool) override { return static_cast<int>(std::lround(px * 1.17)); }

private:
    static int advance(int px, bool bold) { return std::max(1, static_cast<int>(std::lround(px * (bold ? 0.62 : 0.56)))); }
};

EstimatedMetrics gEstimate;

enum class BreakKind {
    Space,  // the line may end before this blank
    After,  // the line may end here, after a hyphen or a dash
    Soft,   // a soft hyphen: the line may end here with a hyphen drawn
};

struct Break {
    std::size_t at;
    BreakKind kind;
};

// The text as it is drawn: control characters as blanks, soft hyphens gone, with the
// places where a line may end.
struct Prepared {
    std::string text;
    std::vector<Break> breaks;  // in order of position
    bool capped = false;
};

Prepared prepare(std::string_view in) {
    Prepared p;
    if (in.size() > kMaxTextBytes) {
        in = in.substr(0, boundaryBefore(in, kMaxTextBytes));
        p.capped = true;
    }
    p.text.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        const auto next = [&](std::size_t k) { return i + k < in.size() ? static_cast<unsigned char>(in[i + k]) : 0u; };
        if (c == '\r' && next(1) == '\n') continue;
        if (c == '\n') {
            p.text += '\n';
        } else if (c == ' ' || c < 0x20 || c == 0x7F) {
            p.breaks.push_back({p.text.size(), BreakKind::Space});
            p.text += ' ';
        } else if (c == 0xC2 && next(1) == 0xAD) {  // U+00AD
            p.breaks.push_back({p.text.size(), BreakKind::Soft});
            ++i;
            // A word hyphenated at the end of a printed line: the line break after the soft
            // hyphen (a blank once the text is cleaned) joins the word again.
            while (i + 1 < in.size() && (static_cast<unsigned char>(in[i + 1]) <= 0x20 || in[i + 1] == 0x7F)) ++i;
        } else if (c == 0xE2 && next(1) == 0x80 && next(2) == 0x8B) {  // U+200B, a break that draws nothing
            p.breaks.push_back({p.text.size(), BreakKind::After});
            i += 2;
        } else if (c == 0xE2 && next(1) == 0x80 && (next(2) == 0x93 || next(2) == 0x94)) {  // en and em dashes
            p.text.append(in.substr(i, 3));
            p.breaks.push_back({p.text.size(), BreakKind::After});
            i += 2;
        } else {
            p.text += static_cast<char>(c);
            if (c == '-') p.breaks.push_back({p.text.size(), BreakKind::After});
        }
    }
    // Blanks and line breaks at the very end draw nothing.
    std::size_t end = p.text.size();
    while (end > 0 && (p.text[end - 1] == ' ' || p.text[end - 1] == '\n')) --end;
    p.text.resize(end);
    while (!p.breaks.empty() && p.breaks.back().at >= end) p.breaks.pop_back();
    // Chinese, Japanese and Korean break between their characters too, as the platform says.
    static std::vector<std::size_t> between;
    text::lineBreaks(p.text, between);
    if (!between.empty()) {
        std::vector<Break> merged;
        merged.reserve(p.breaks.size() + between.size());
        auto it = p.breaks.begin();
        for (std::size_t at : between) {
            for (; it != p.breaks.end() && it->at <= at; ++it) merged.push_back(*it);
            if (merged.empty() || merged.back().at != at) merged.push_back({at, BreakKind::After});
        }
        merged.insert(merged.end(), it, p.breaks.end());
        p.breaks = std::move(merged);
    }
    return p;
}

struct Line {
    std::size_t begin = 0, end = 0;
    bool hyphen = false;    // a hyphen is drawn after it (a soft hyphen it breaks at)
    bool ellipsis = false;  // cut short: an ellipsis after it (before it when keepEnd)
    std::size_t keptFrom = 0;  // keepEnd: where the shown end of the line starts
};

class Layouter {
public:
    Layouter(const Prepared& p, const TextBox& box, FontMetrics& m) : p_(p), box_(box), m_(m) {}

    struct Attempt {
        std::vector<Line> lines;
        bool complete = false;  // all the text is in lines
        bool widthOk = true;    // every line within the box's width
    };

    // The lines at a size; gives up after limit + 1 lines.
    Attempt lay(int px, std::size_t limit) {
        px_ = px;
        Attempt a;
        std::size_t s = 0;
        const std::string& t = p_.text;
        while (true) {
            std::size_t pe = t.find('\n', s);
            if (pe == std::string::npos) pe = t.size();
            if (!box_.wrap) {
                a.lines.push_back({s, pe});
                if (!fitsWhole(s, pe)) a.widthOk = false;
            } else {
                std::size_t b = s;
                bool first = true;
                do {
                    if (!first)
                        while (b < pe && t[b] == ' ') ++b;
                    if (!first && b >= pe) break;
                    Line line = fitLine(b, pe, a.widthOk);
                    a.lines.push_back(line);
                    if (a.lines.size() > limit) return a;
                    b = line.end;
                    first = false;
                } while (b < pe);
            }
            if (a.lines.size() > limit) return a;
            if (pe >= t.size()) break;
            s = pe + 1;
        }
        a.complete = true;
        return a;
    }

    // The line's own text as drawn (no ellipsis or hyphen added).
    std::string_view body(const Line& l) const {
        std::size_t e = l.end;
        while (e > l.begin && p_.text[e - 1] == ' ') --e;
        return std::string_view(p_.text).substr(l.begin, e - l.begin);
    }

    std::string shownLine(const Line& l) const {
        std::string out;
        if (l.ellipsis && box_.keepEnd) {
            out.append(kEllipsis);
            out.append(std::string_view(p_.text).substr(l.keptFrom, l.end - l.keptFrom));
            return out;
        }
        out.append(body(l));
        if (l.hyphen) out += '-';
        if (l.ellipsis) out.append(kEllipsis);
        return out;
    }

    // Cuts a line so that it and an ellipsis fit the width.
    void ellipsize(Line& l) {
        l.ellipsis = true;
        l.hyphen = false;
        const int room = box_.width - m_.width(kEllipsis, px_, box_.bold);
        const std::string_view t(p_.text);
        if (room <= 0) {
            l.end = l.keptFrom = l.begin;
            return;
        }
        if (box_.keepEnd) {
            // The shortest tail that still fits, found by halving.
            std::size_t lo = boundaryBefore(t, l.end > kMeasureBytes ? l.end - kMeasureBytes : 0);
            lo = std::max(lo, l.begin);
            std::size_t hi = l.end;
            if (m_.width(t.substr(lo, l.end - lo), px_, box_.bold) <= room) hi = lo;
            while (lo < hi) {
                std::size_t mid = boundaryBefore(t, lo + (hi - lo) / 2);
                if (mid <= lo) mid = nextBoundary(t, lo);
                if (mid >= hi) break;
                if (m_.width(t.substr(mid, l.end - mid), px_, box_.bold) <= room)
                    hi = mid;
                else
                    lo = mid;
            }
            l.keptFrom = hi;
            return;
        }
        const std::string_view rest = t.substr(l.begin, l.end - l.begin);
        const std::size_t n = fitPrefix(rest, room);
        std::size_t e = l.begin + n;
        if (box_.wrap) {
            // Wrapped text is cut after a whole word when one ends in the line's second half.
            auto it = std::upper_bound(p_.breaks.begin(), p_.breaks.end(), e,
                                       [](std::size_t at, const Break& br) { return at < br.at; });
            while (it != p_.breaks.begin()) {
                --it;
                if (it->at <= l.begin + (e - l.begin) / 2) break;
                if (it->kind == BreakKind::Space) {
                    e = it->at;
                    break;
                }
            }
        }
        while (e > l.begin && t[e - 1] == ' ') --e;
        l.end = e;
    }

    // The whole of [b, e) fits the width on one line.
    bool fitsWhole(std::size_t b, std::size_t e) {
        const std::string_view rest = std::string_view(p_.text).substr(b, e - b);
        if (rest.empty()) return true;
        return fitPrefix(rest, box_.width) >= rest.size();
    }

private:
    // How many bytes of rest fit width. Measuring shapes all it is given, so it is given a
    // little more than a line of the narrowest glyphs could hold, and more only when all fit.
    std::size_t fitPrefix(std::string_view rest, int width) {
        std::size_t points = static_cast<std::size_t>(std::max(1, width) * 4 / std::max(1, px_)) + 8;
        while (true) {
            std::size_t end = 0;
            for (std::size_t k = 0; k < points && end < rest.size(); ++k) end = nextBoundary(rest, end);
            end = std::min(end, boundaryBefore(rest, kMeasureBytes));
            const std::size_t n = m_.fit(rest.substr(0, end), px_, box_.bold, width);
            if (n < end || end >= rest.size() || end >= kMeasureBytes - 4) return n;
            points *= 2;
        }
    }

    Line fitLine(std::size_t b, std::size_t pe, bool& widthOk) {
        const std::string_view t(p_.text);
        const std::string_view rest = t.substr(b, pe - b);
        const std::size_t n = fitPrefix(rest, box_.width);
        if (n >= rest.size()) return {b, pe};
        const std::size_t limit = b + n;
        auto it = std::upper_bound(p_.breaks.begin(), p_.breaks.end(), limit,
                                   [](std::size_t at, const Break& br) { return at < br.at; });
        while (it != p_.breaks.begin()) {
            --it;
            if (it->at <= b) break;
            switch (it->kind) {
                case BreakKind::Space: {
                    std::size_t e = it->at;
                    while (e > b && t[e - 1] == ' ') --e;
                    if (e > b) return {b, it->at};
                    break;
                }
                case BreakKind::After: return {b, it->at};
                case BreakKind::Soft: {
                    hyphened_.assign(t.substr(b, it->at - b));
                    hyphened_ += '-';
                    if (m_.width(hyphened_, px_, box_.bold) <= box_.width) return {b, it->at, true};
                    break;
                }
            }
        }
        // A word longer than the line is cut where the line ends; a line holds at least
        // one character, even one wider than the box.
        if (n > 0) return {b, limit};
        widthOk = false;
        return {b, std::min(nextBoundary(t, b), pe)};
    }

    const Prepared& p_;
    const TextBox& box_;
    FontMetrics& m_;
    int px_ = 0;
    std::string hyphened_;
};

}  // namespace

void setFontMetrics(FontMetrics* metrics) { render::setFonts(metrics); }
FontMetrics& fontMetrics() { return render::fonts() ? *render::fonts() : gEstimate; }
bool fontMetricsInstalled() { return render::fonts() != nullptr; }

TextLayout layoutText(std::string_view text, const TextBox& box, FontMetrics& m) {
    TextLayout out;
    const Prepared p = prepare(text);
    out.capped = p.capped;
    const int top = std::max(1, box.pixelSize);
    const int low = std::clamp(box.minPixelSize, 1, top);
    out.pixelSize = top;
    if (p.text.empty()) return out;

    Layouter layouter(p, box, m);
    std::vector<Line> lines;
    // The lines at a size when they fit the box.
    const auto fitsAt = [&](int size, std::vector<Line>& into) {
        const int skip = m.lineSkip(size, box.bold);
        const std::size_t maxLines = skip > 0 && box.height > 0 ? static_cast<std::size_t>(box.height / skip) : 0;
        Layouter::Attempt a = layouter.lay(size, std::max<std::size_t>(maxLines, 1));
        if (!a.complete || !a.widthOk || a.lines.size() > maxLines) return false;
        into = std::move(a.lines);
        return true;
    };
    int px = top;
    bool fitted = fitsAt(top, lines);
    if (!fitted && low < top && fitsAt(low, lines)) {
        // The largest size that fits, halving between one that fits and one that does not.
        int fits = low, fails = top;
        std::vector<Line> tried;
        while (fails - fits > 1) {
            const int mid = fits + (fails - fits) / 2;
            if (fitsAt(mid, tried)) {
                fits = mid;
                lines = std::move(tried);
            } else {
                fails = mid;
            }
        }
        px = fits;
        fitted = true;
    }
    if (fitted && p.capped && !lines.empty()) {
        // The text goes on past what is laid out: its last line says so.
        Line& last = lines.back();
        const std::string_view body = layouter.body(last);
        if (m.width(body, px, box.bold) + m.width(kEllipsis, px, box.bold) > box.width) {
            layouter.ellipsize(last);
        } else {
            last.ellipsis = true;
            last.hyphen = false;
        }
        out.ellipsis = true;
    }
    if (!fitted) {
        // At the smallest size: what fits, ended with an ellipsis.
        px = low;
        const int skip = m.lineSkip(px, box.bold);
        const std::size_t maxLines = std::max<std::size_t>(skip > 0 ? static_cast<std::size_t>(box.height / skip) : 0, 1);
        Layouter::Attempt a = layouter.lay(px, maxLines);
        lines = std::move(a.lines);
        const bool more = lines.size() > maxLines || !a.complete;
        if (lines.size() > maxLines) lines.resize(maxLines);
        for (Line& l : lines)
            if (!box.wrap && !layouter.fitsWhole(l.begin, l.end)) {
                layouter.ellipsize(l);
                out.ellipsis = true;
            }
        if (more && !lines.empty() && !lines.back().ellipsis) {
            Line& last = lines.back();
            // The last line runs on into the text it stands for.
            std::size_t pe = p.text.find('\n', last.begin);
            last.end = pe == std::string::npos ? p.text.size() : pe;
            const std::string_view body = layouter.body(last);
            if (body.size() > kMeasureBytes ||
                m.width(body, px, box.bold) + m.width(kEllipsis, px, box.bold) > box.width) {
                layouter.ellipsize(last);
            } else {
                last.ellipsis = true;
                last.hyphen = false;
            }
            out.ellipsis = true;
        }
    }

    out.pixelSize = px;
    out.lines = static_cast<int>(lines.size());
    out.height = out.lines * m.lineSkip(px, box.bold);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = layouter.shownLine(lines[i]);
        out.width = std::max(out.width, m.width(line, px, box.bold));
        if (i) out.shown += '\n';
        out.shown += line;
    }
    out.overflow = out.width > box.width || out.height > box.height;
    return out;
}

}  // namespace engine::ui
