#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

// The app's own texts in the language shown: English in the code is the message, the
// catalogue of the language (po/<code>.po, compiled into the resources' Locale/<code>.json)
// its translation. A message the catalogue lacks shows in English.
namespace app::language {

// A message, marked for the catalogues: what a descriptor takes to show it translated, and
// to show it again in another language when the player changes it.
struct Message {
    std::string_view id;
};
constexpr Message msg(std::string_view id) { return {id}; }
// A message named where it is not yet shown (a table's caption), for the catalogues; it is
// translated where it shows.
constexpr const char* marked(const char* id) { return id; }

// The translation of a message in the language shown. Valid until the language changes.
const std::string& tr(std::string_view id);
inline const std::string& tr(Message m) { return tr(m.id); }

// A message with a count: the form the language's plural rule gives for n, with each "%d"
// in it written as n ("%d monsters").
std::string trn(std::string_view one, std::string_view many, long n);

// A message with its "%s" written as the arguments in turn ("Level %s"), or "%2$s" as the
// second (a translation may order them otherwise); "%%" is a "%".
std::string format(std::string_view message, std::initializer_list<std::string_view> args);
inline std::string format(std::string_view message, std::string_view a) { return format(message, {a}); }
inline std::string format(std::string_view message, std::string_view a, std::string_view b) {
    return format(message, {a, b});
}

}  // namespace app::language
