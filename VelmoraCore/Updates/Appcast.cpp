#include "Updates/Appcast.h"

#include "Platform/SingleByteEncoding.h"
#include "Support/TextPieces.h"
#include "Updates/Version.h"

#include <expat.h>

#include <algorithm>
#include <memory>

namespace velmora {
namespace {

constexpr std::string_view kVersion = "sparkle:version";
constexpr std::string_view kShortVersion = "sparkle:shortVersionString";
constexpr std::string_view kMinimumSystem = "sparkle:minimumSystemVersion";
constexpr std::string_view kMaximumSystem = "sparkle:maximumSystemVersion";
constexpr std::string_view kChannel = "sparkle:channel";
constexpr std::string_view kDeltas = "sparkle:deltas";

} // namespace

void Appcast::elementStarted(std::string_view name, const Attributes& attributes) {
    text.clear();
    if (name == "item") {
        now = Item{};
    } else if (name == kDeltas) {
        inDeltas = true;
    } else if (name == "enclosure" && !inDeltas && now) {
        for (const auto& [key, value] : attributes) {
            if (key == kVersion) now->build = value;
            if (key == kShortVersion) now->shortVersion = value;
        }
    }
}

void Appcast::charactersFound(std::string_view characters) { text.append(characters); }

void Appcast::elementEnded(std::string_view name) {
    const std::string value(trimmedWhiteSpace(text));
    text.clear();
    if (name == "item") {
        if (now && !now->build.empty()) items.push_back(std::move(*now));
        now.reset();
    } else if (name == kDeltas) {
        inDeltas = false;
    } else if (!now) {
        return;
    } else if (name == kVersion) {
        if (!inDeltas) now->build = value;
    } else if (name == kShortVersion) {
        if (!inDeltas) now->shortVersion = value;
    } else if (name == kMinimumSystem) {
        now->minOS = value;
    } else if (name == kMaximumSystem) {
        now->maxOS = value;
    } else if (name == kChannel) {
        now->channel = value;
    }
}

namespace {

// What expat's callbacks reach: the reader, and whether a CDATA section is
// open, whose characters the reader never sees.
struct Reading {
    XML_Parser parser = nullptr;
    Appcast appcast;
    bool inCdata = false;
};

// expat is C: nothing may be thrown through it, so a failure stops the parse.
template <typename Step>
void guarded(void* user, Step step) {
    auto* reading = static_cast<Reading*>(user);
    try {
        step(*reading);
    } catch (...) {
        XML_StopParser(reading->parser, XML_FALSE);
    }
}

void XMLCALL started(void* user, const XML_Char* name, const XML_Char** attributes) {
    guarded(user, [&](Reading& reading) {
        Appcast::Attributes pairs;
        for (const XML_Char** at = attributes; at[0] != nullptr && at[1] != nullptr; at += 2) {
            pairs.emplace_back(at[0], at[1]);
        }
        reading.appcast.elementStarted(name, pairs);
    });
}

void XMLCALL ended(void* user, const XML_Char* name) {
    guarded(user, [&](Reading& reading) { reading.appcast.elementEnded(name); });
}

void XMLCALL characters(void* user, const XML_Char* data, int length) {
    guarded(user, [&](Reading& reading) {
        if (!reading.inCdata) reading.appcast.charactersFound(std::string_view(data, static_cast<std::size_t>(length)));
    });
}

void XMLCALL cdataStarted(void* user) { static_cast<Reading*>(user)->inCdata = true; }
void XMLCALL cdataEnded(void* user) { static_cast<Reading*>(user)->inCdata = false; }

// expat reads UTF-8, UTF-16, ISO-8859-1 and US-ASCII by itself and asks
// here for any other declared encoding. Single-byte ones are read through
// ICU's table for them; expat itself refuses a table that disagrees with
// ASCII, and a refusal here fails the parse as any unknown encoding does.
int XMLCALL unknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    try {
        const auto table = singleByteEncoding(name);
        if (!table) return XML_STATUS_ERROR;
        std::ranges::copy(*table, info->map);
    } catch (...) {
        return XML_STATUS_ERROR;
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

struct ParserFree {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

// expat takes lengths as int; larger inputs go in pieces.
constexpr std::size_t kPiece = 1 << 20;

} // namespace

std::optional<std::vector<Appcast::Item>> Appcast::parse(std::string_view bytes) {
    // No namespace processing: the names seen are the qualified names as written.
    const std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
    if (!parser) return std::nullopt;
    Reading reading;
    reading.parser = parser.get();
    XML_SetUserData(parser.get(), &reading);
    XML_SetElementHandler(parser.get(), &started, &ended);
    XML_SetCharacterDataHandler(parser.get(), &characters);
    XML_SetCdataSectionHandler(parser.get(), &cdataStarted, &cdataEnded);
    XML_SetUnknownEncodingHandler(parser.get(), &unknownEncoding, nullptr);
    // expat reads nothing by itself; without an external entity handler and
    // with parameter entities off, no outside document is ever consulted.
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    do {
        const std::string_view piece = bytes.substr(0, kPiece);
        bytes.remove_prefix(piece.size());
        if (XML_Parse(parser.get(), piece.data(), static_cast<int>(piece.size()), bytes.empty()) != XML_STATUS_OK) {
            return std::nullopt;
        }
    } while (!bytes.empty());
    return std::move(reading.appcast.items);
}

std::optional<Appcast::Offer> Appcast::offered(const std::vector<Item>& items, std::string_view os) {
    const Item* chosen = nullptr;
    for (const Item& item : items) {
        if (!item.channel.empty()) continue;
        // A limit that cannot be compared with the system version rules the item out.
        if (!item.minOS.empty() && Version::isNewer(item.minOS, os) != false) continue;
        if (!item.maxOS.empty() && Version::isNewer(os, item.maxOS) != false) continue;
        if (!Version::parse(item.build)) continue;
        // Only a strictly greater build replaces the choice, so the first of equals stays.
        if (chosen == nullptr || Version::isNewer(item.build, chosen->build) == true) chosen = &item;
    }
    if (chosen == nullptr) return std::nullopt;
    return Offer{chosen->build, chosen->shortVersion.empty() ? chosen->build : chosen->shortVersion};
}

} // namespace velmora
