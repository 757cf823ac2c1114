/*
 * Turns a PageIndex into JSON text and back, in memory or through a file. Reading is strict:
 * ParsePageIndex checks the document's own fields first, then each page against its field ranges,
 * the mode catalog, the page before it and the stream's length. NumberField does the presence,
 * type and range checks for all numbers, and every failure passes through Fail, which sets the
 * caller's `error` and returns false. The file functions add only the path and the system's reason
 * to what the text functions do.
 */
#include "kit/page_index.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "kit/mode_catalog.h"

namespace inkband::kit {

namespace {

constexpr const char* kFormat = "inkband page index";
constexpr int kVersion = 1;

using Json = nlohmann::json;

bool Fail(std::string& error, const std::string& what) {
    error = what;
    return false;
}

// A whole number field of `object` within [low, high].
bool NumberField(const Json& object, const char* name, int64_t low, int64_t high, int64_t& value,
                 std::string& error, const std::string& where) {
    const auto field = object.find(name);
    if (field == object.end()) return Fail(error, where + " has no \"" + name + "\"");
    if (!field->is_number_integer()) return Fail(error, where + ": \"" + name + "\" is not a whole number");
    // The library stores a parsed number without a minus sign as unsigned, so it can exceed what
    // `value` holds. It is compared with `high` before the cast: 9223372036854775808 would
    // otherwise turn negative and be reported as a number that the text does not contain. This
    // needs a `high` that is not negative. Negative numbers take the other branch and meet `low`
    // further down.
    if (field->is_number_unsigned()) {
        const uint64_t unsignedValue = field->get<uint64_t>();
        if (unsignedValue > static_cast<uint64_t>(high)) {
            return Fail(error, where + ": \"" + name + "\" " + std::to_string(unsignedValue) + " is out of range");
        }
        value = static_cast<int64_t>(unsignedValue);
    } else {
        value = field->get<int64_t>();
    }
    if (value < low || value > high) {
        return Fail(error, where + ": \"" + name + "\" " + std::to_string(value) + " is out of range");
    }
    return true;
}

}  // namespace

std::string PageIndexText(const PageIndex& index) {
    Json pages = Json::array();
    // The entry is written as a one-letter string, because a bare char would become a number, 75
    // for 'K'. It has to be an ASCII letter, since dump throws on text that is not valid UTF-8.
    for (const IndexedPage& page : index.pages) {
        pages.push_back({{"offset", page.offset},
                         {"entry", std::string(1, page.entry)},
                         {"width", page.width},
                         {"lines", page.lines}});
    }
    Json document = {{"format", kFormat}, {"version", kVersion}, {"formFeed", index.formFeed}};
    if (index.length) document["length"] = *index.length;
    document["pages"] = pages;
    return document.dump(2) + "\n";
}

bool ParsePageIndex(const std::string& text, PageIndex& index, std::string& error) {
    // With exceptions switched off, a syntax error comes back as a discarded value, so bad text
    // ends in `error` like the other failures.
    const Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded()) return Fail(error, "not a JSON document");
    if (!document.is_object()) return Fail(error, "not a JSON object");
    const auto format = document.find("format");
    if (format == document.end() || !format->is_string() || format->get<std::string>() != kFormat) {
        return Fail(error, "not an inkband page index (\"format\" is missing or another)");
    }
    int64_t version = 0;
    // Equal bounds make this one call refuse a missing version, a mistyped one and any number but
    // `kVersion`; a version of 2 is reported as out of range.
    if (!NumberField(document, "version", kVersion, kVersion, version, error, "the index")) return false;
    const auto formFeed = document.find("formFeed");
    if (formFeed == document.end() || !formFeed->is_boolean()) return Fail(error, "\"formFeed\" is not true or false");
    const auto pages = document.find("pages");
    if (pages == document.end() || !pages->is_array()) return Fail(error, "\"pages\" is not a list");

    // Filled on the side and moved to `index` only at the end, so a failure on a later page leaves
    // the caller's index as it was.
    PageIndex result;
    result.formFeed = formFeed->get<bool>();
    // Read before the pages, because each page's offset is compared with it. Without a length that
    // comparison is skipped.
    if (document.contains("length")) {
        int64_t length = 0;
        if (!NumberField(document, "length", 0, INT64_MAX, length, error, "the index")) return false;
        result.length = static_cast<uint64_t>(length);
    }
    for (std::size_t i = 0; i < pages->size(); ++i) {
        const Json& page = (*pages)[i];
        const std::string where = "page " + std::to_string(i + 1);
        if (!page.is_object()) return Fail(error, where + " is not an object");
        int64_t offset = 0;
        int64_t width = 0;
        int64_t lines = 0;
        if (!NumberField(page, "offset", 0, INT64_MAX, offset, error, where) ||
            !NumberField(page, "width", 0, 32767, width, error, where) ||
            !NumberField(page, "lines", 0, INT32_MAX, lines, error, where)) {
            return false;
        }
        const auto entry = page.find("entry");
        // The size is tested before the first character is taken, so an empty string is refused
        // without a lookup.
        if (entry == page.end() || !entry->is_string() || entry->get<std::string>().size() != 1 ||
            FindCatalogEntry(entry->get<std::string>()[0]) == nullptr) {
            return Fail(error, where + ": \"entry\" is not a mode entry letter A to N");
        }
        // Equal offsets pass, so a page may begin where the previous one does; after a page at
        // 500, an offset of 500 is accepted and 499 is refused.
        if (!result.pages.empty() && static_cast<uint64_t>(offset) < result.pages.back().offset) {
            return Fail(error, where + ": offset " + std::to_string(offset) + " lies before the previous page's");
        }
        // An offset equal to the length is still accepted: with a length of 1000, a page at 1000
        // passes and one at 1001 does not.
        if (result.length && static_cast<uint64_t>(offset) > *result.length) {
            return Fail(error, where + ": offset " + std::to_string(offset) + " lies past the stream's length " +
                                   std::to_string(*result.length));
        }
        result.pages.push_back({static_cast<uint64_t>(offset), entry->get<std::string>()[0],
                                static_cast<int32_t>(width), static_cast<int32_t>(lines)});
    }
    index = std::move(result);
    return true;
}

bool WritePageIndex(const std::string& path, const PageIndex& index, std::string& error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return Fail(error, "cannot write " + path + ": " + std::strerror(errno));
    file << PageIndexText(index);
    // The text may still sit in the stream's buffer, so a full disk can show only when it is
    // flushed. Closing before the test lets that failure be reported; left to the destructor, it
    // would be lost.
    file.close();
    if (!file) return Fail(error, "cannot write " + path + ": " + std::strerror(errno));
    return true;
}

bool ReadPageIndex(const std::string& path, PageIndex& index, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return Fail(error, "cannot read " + path + ": " + std::strerror(errno));
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) return Fail(error, "cannot read " + path + ": " + std::strerror(errno));
    // A separate string, so that the path can be put in front of the parser's reason. An empty
    // file ends here too, as "not a JSON document".
    std::string reason;
    if (!ParsePageIndex(text.str(), index, reason)) return Fail(error, path + ": " + reason);
    return true;
}

}  // namespace inkband::kit
