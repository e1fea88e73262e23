#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Message catalogues in gettext's PO form: what the catalogue tool reads at build time and
// the check of the catalogues tests. English is the source: a message's id is its English.
namespace engine::text {

// A catalogue's plural rule, from its Plural-Forms header ("nplurals=2; plural=(n > 1);"):
// the C expression over n, evaluated as gettext does.
class PluralRule {
public:
    // None, with why in error, for a header that is not such a rule.
    static std::optional<PluralRule> parse(std::string_view header, std::string* error = nullptr);
    int count() const { return count_; }
    // The form for n, from 0 to count() - 1.
    int index(unsigned long n) const;

    struct Node;

private:
    int count_ = 1;
    std::shared_ptr<const Node> root_;
};

struct PoEntry {
    std::string id;
    std::string idPlural;              // empty unless the message has plural forms
    std::vector<std::string> strings;  // msgstr, or msgstr[0..]
    bool fuzzy = false;
    int line = 0;  // of its msgid
};

struct PoFile {
    std::string pluralForms;       // the header's Plural-Forms value
    std::vector<PoEntry> entries;  // the header entry left out
};

// False, with the line and why in error, for a text that is not a PO file.
bool parsePo(std::string_view text, PoFile& out, std::string& error);

// The printf conversions a message takes, in order ("%d", "%s", "%1$s"; "%%" is none).
std::vector<std::string> formatArguments(std::string_view message);

}  // namespace engine::text
