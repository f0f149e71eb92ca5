// Refusal.h: why a guard will not let the system touch a path.
//
// Guards answer with an approved value or one of sixteen refusals and never
// throw. explanation() is the Czech sentence for the user; the JSON form is
// the shared single-key form of CaseCoding.h and crosses to the helper's peers.
#pragma once

#include "Support/Error.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace velmora {

class Refusal final : public Error {
public:
    // Declaration order is the coding order.
    enum class Kind {
        notAbsolute,
        suspiciousPath,
        missing,
        outsideAllowedZones,
        zoneRoot,
        protected_,  // case name "protected"
        containsProtected,
        excluded,
        cloudOnly,
        otherOwner,
        otherVolume,
        containsCloudFiles,
        lastCopy,
        systemProtected,
        alreadyInTrash,
        unrecognisable,
    };

    // Only the three text cases take a payload; others ignore it.
    explicit Refusal(Kind kind, std::string payload = {});

    static Refusal notAbsolute() { return Refusal(Kind::notAbsolute); }
    static Refusal suspiciousPath() { return Refusal(Kind::suspiciousPath); }
    static Refusal missing() { return Refusal(Kind::missing); }
    static Refusal outsideAllowedZones() { return Refusal(Kind::outsideAllowedZones); }
    static Refusal zoneRoot() { return Refusal(Kind::zoneRoot); }
    static Refusal protectedBy(std::string text) { return Refusal(Kind::protected_, std::move(text)); }
    static Refusal containsProtected(std::string text) { return Refusal(Kind::containsProtected, std::move(text)); }
    static Refusal excluded(std::string text) { return Refusal(Kind::excluded, std::move(text)); }
    static Refusal cloudOnly() { return Refusal(Kind::cloudOnly); }
    static Refusal otherOwner() { return Refusal(Kind::otherOwner); }
    static Refusal otherVolume() { return Refusal(Kind::otherVolume); }
    static Refusal containsCloudFiles() { return Refusal(Kind::containsCloudFiles); }
    static Refusal lastCopy() { return Refusal(Kind::lastCopy); }
    static Refusal systemProtected() { return Refusal(Kind::systemProtected); }
    // A move into the Trash of what is already there would free nothing.
    static Refusal alreadyInTrash() { return Refusal(Kind::alreadyInTrash); }
    // Its file system keeps neither a birth nor a generation for it, so once
    // set aside it could never be told from a newcomer (Safety/StoredItem.h).
    static Refusal unrecognisable() { return Refusal(Kind::unrecognisable); }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const std::string& payload() const { return m_payload; }
    [[nodiscard]] static bool hasPayload(Kind kind);
    // "protected", "notAbsolute", …
    [[nodiscard]] std::string caseName() const;

    // The Czech sentence, through the translate hook; a payload follows its prefix unchanged.
    [[nodiscard]] std::string explanation() const override;
    // The case name with its payload: protected("/Library").
    [[nodiscard]] std::string technicalDescription() const override;

    [[nodiscard]] nlohmann::json toJson() const;
    // Throws DecodingError (CaseCoding.h).
    [[nodiscard]] static Refusal fromJson(const nlohmann::json& json);

    friend bool operator==(const Refusal& a, const Refusal& b) {
        return a.m_kind == b.m_kind && a.m_payload == b.m_payload;
    }

private:
    Kind m_kind;
    std::string m_payload;
};

} // namespace velmora
