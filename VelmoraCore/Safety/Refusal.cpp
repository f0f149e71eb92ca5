/*
 * Turns a refusal into the user's sentence, a technical text and JSON, and reads the JSON back.
 * One constant table joins each kind to its coded name and its sentence: the writers reach a row
 * by the kind's number, the reader finds it by name. Three kinds carry a text payload; the
 * constructor drops it for the others, and hasPayload() is the one place that decides which they
 * are.
 */
#include "Safety/Refusal.h"

#include "Support/CaseCoding.h"
#include "Support/Localization.h"

#include <array>
#include <nlohmann/json.hpp>

namespace velmora {
namespace {

struct CaseText {
    Refusal::Kind kind;
    std::string_view name;
    std::string_view sentence;
};

// Rows must stand in the order of `Refusal::Kind`, because caseOf() uses the kind as the index.
// The size is set by hand: with a row too few the table still compiles and its last row is left
// empty. A sentence that takes a payload ends where the payload is to follow.
constexpr std::array<CaseText, 16> kCases{{
    {Refusal::Kind::notAbsolute, "notAbsolute", "Neplatná cesta."},
    {Refusal::Kind::suspiciousPath, "suspiciousPath", "Cesta obsahuje nebezpečné znaky nebo části."},
    {Refusal::Kind::missing, "missing", "Položka neexistuje nebo ji nelze přečíst."},
    {Refusal::Kind::outsideAllowedZones, "outsideAllowedZones", "Je mimo místa, kde aplikace smí uklízet."},
    {Refusal::Kind::zoneRoot, "zoneRoot", "Celou hlavní složku nelze odstranit."},
    {Refusal::Kind::protected_, "protected", "Chráněno: "},
    {Refusal::Kind::containsProtected, "containsProtected", "Uvnitř je chráněná složka: "},
    {Refusal::Kind::excluded, "excluded", "Na tvém seznamu „nikdy nemazat“: "},
    {Refusal::Kind::cloudOnly, "cloudOnly", "Soubor je jen v iCloudu."},
    {Refusal::Kind::otherOwner, "otherOwner", "Položka patří systému nebo jinému uživateli."},
    {Refusal::Kind::otherVolume, "otherVolume", "Položka je na jiném disku."},
    {Refusal::Kind::containsCloudFiles, "containsCloudFiles", "Uvnitř jsou soubory uložené jen v iCloudu."},
    {Refusal::Kind::lastCopy, "lastCopy", "Poslední kopie musí zůstat."},
    {Refusal::Kind::systemProtected, "systemProtected", "Chráněno systémem (SIP)."},
    {Refusal::Kind::alreadyInTrash, "alreadyInTrash", "Položka už je v koši, přesunem by se nic neuvolnilo."},
    {Refusal::Kind::unrecognisable, "unrecognisable",
     "Disk neuchovává, kdy položka vznikla, takže by ji aplikace později nepoznala. Zůstává na místě."},
}};

const CaseText& caseOf(Refusal::Kind kind) { return kCases[static_cast<std::size_t>(kind)]; }

} // namespace

// Dropping an unused payload also keeps comparison simple: two `missing` refusals are equal
// whatever text they were given.
Refusal::Refusal(Kind kind, std::string payload)
    : m_kind(kind), m_payload(hasPayload(kind) ? std::move(payload) : std::string{}) {}

bool Refusal::hasPayload(Kind kind) {
    return kind == Kind::protected_ || kind == Kind::containsProtected || kind == Kind::excluded;
}

std::string Refusal::caseName() const { return std::string(caseOf(m_kind).name); }

std::string Refusal::explanation() const {
    const CaseText& c = caseOf(m_kind);
    if (!hasPayload(m_kind)) return localized(c.sentence);
    // The whole sentence is the key, with the payload as its one argument.
    const std::string key = std::string(c.sentence) + "%@";
    const std::string translated = localized(key);
    const auto at = translated.find("%@");
    if (at == std::string::npos) return translated;
    // The payload is spliced in rather than run through a formatter, so a `%` in a path stays as
    // it is.
    return translated.substr(0, at) + m_payload + translated.substr(at + 2);
}

std::string Refusal::technicalDescription() const {
    if (!hasPayload(m_kind)) return caseName();
    return caseName() + "(\"" + m_payload + "\")";
}

nlohmann::json Refusal::toJson() const {
    // A kind without a payload still writes an empty object, as in `{"missing":{}}`; one with a
    // payload gives `{"protected":{"_0":"/Library"}}`.
    nlohmann::json payload = nlohmann::json::object();
    if (hasPayload(m_kind)) payload["_0"] = m_payload;
    return nlohmann::json{{caseName(), payload}};
}

Refusal Refusal::fromJson(const nlohmann::json& json) {
    // This list does not grow with the table, so a new kind needs its entry here as well.
    std::initializer_list<std::string_view> names = {
        kCases[0].name, kCases[1].name, kCases[2].name,  kCases[3].name,  kCases[4].name,
        kCases[5].name, kCases[6].name, kCases[7].name,  kCases[8].name,  kCases[9].name,
        kCases[10].name, kCases[11].name, kCases[12].name, kCases[13].name, kCases[14].name,
        kCases[15].name};
    const DecodedCase decoded = decodeCase(json, names);
    for (const CaseText& c : kCases) {
        if (c.name != decoded.name) continue;
        if (!hasPayload(c.kind)) return Refusal(c.kind);
        return Refusal(c.kind, payloadText(*decoded.payload, "_0"));
    }
    // Only a name outside the list handed to decodeCase() would get this far.
    throw DecodingError("Invalid number of keys found, expected one.");
}

} // namespace velmora
