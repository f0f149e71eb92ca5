#include "System/SystemError.h"

#include "Support/CaseCoding.h"
#include "Support/ErrorPhrase.h"
#include "Support/JsonText.h"
#include "Support/Localization.h"

#include <fmt/format.h>

#include <array>
#include <limits>
#include <nlohmann/json.hpp>

namespace velmora {
namespace {

constexpr std::array<std::string_view, 9> kCaseNames{
    "refused", "changed", "destinationExists", "notRestorable", "unsafeStore",
    "notAllowed", "rejected", "posix", "system"};

struct StepText {
    std::string_view raw;
    std::string_view title;
};

constexpr std::array<StepText, 5> kSteps{{
    {"quarantine", "karanténa"},
    {"move", "přesun"},
    {"restore", "obnova"},
    {"delete", "smazání"},
    {"store", "systémová karanténa"},
}};

// The fixed sentences of the cases without payload, by Kind.
std::string_view fixedSentence(SystemError::Kind kind) {
    switch (kind) {
    case SystemError::Kind::changed: return "Položka se mezitím změnila.";
    case SystemError::Kind::destinationExists: return "Na původním místě už něco je, nic jsem nepřepsal.";
    case SystemError::Kind::notRestorable: return "Položka v systémové karanténě není.";
    case SystemError::Kind::unsafeStore: return "Systémová karanténa nemá bezpečná práva.";
    case SystemError::Kind::notAllowed: return "Tuhle položku pomocník nesmí měnit.";
    case SystemError::Kind::rejected: return "Systém změnu nepřijal.";
    default: return {};
    }
}

const nlohmann::json& payloadValue(const nlohmann::json& payload, const char* key) {
    const auto it = payload.find(key);
    if (it == payload.end()) throw DecodingError(std::string("No value associated with key \"") + key + "\".");
    return *it;
}

std::int32_t payloadInt32(const nlohmann::json& payload, const char* key) {
    const nlohmann::json& value = payloadValue(payload, key);
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return static_cast<std::int32_t>(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(number);
    }
    throw DecodingError("Expected to decode Int32 but found another type instead.");
}

} // namespace

SystemError SystemError::refused(Refusal refusal) {
    SystemError error(Kind::refused);
    error.m_refusal = std::move(refusal);
    return error;
}

SystemError SystemError::posix(Step step, std::int32_t errorNumber) {
    SystemError error(Kind::posix);
    error.m_step = step;
    error.m_errorNumber = errorNumber;
    return error;
}

SystemError SystemError::system(std::string text) {
    SystemError error(Kind::system);
    error.m_text = std::move(text);
    return error;
}

std::string SystemError::caseName() const { return std::string(kCaseNames[static_cast<std::size_t>(m_kind)]); }

std::string_view SystemError::rawValue(Step step) { return kSteps[static_cast<std::size_t>(step)].raw; }

std::optional<SystemError::Step> SystemError::stepFromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < kSteps.size(); ++i)
        if (kSteps[i].raw == raw) return static_cast<Step>(i);
    return std::nullopt;
}

std::string SystemError::title(Step step) { return localized(kSteps[static_cast<std::size_t>(step)].title); }

std::string SystemError::explanation() const {
    switch (m_kind) {
    case Kind::refused: return m_refusal->explanation();
    case Kind::posix:
        return title(m_step) + ": " +
               (m_step == Step::delete_ ? deletionPhrase(m_errorNumber) : errorPhrase(m_errorNumber));
    case Kind::system: return m_text;
    default: return localized(fixedSentence(m_kind));
    }
}

std::string SystemError::technicalDescription() const {
    switch (m_kind) {
    case Kind::refused: return "refused(" + m_refusal->technicalDescription() + ")";
    case Kind::posix: return fmt::format("posix({}, {})", rawValue(m_step), m_errorNumber);
    case Kind::system: return "system(\"" + m_text + "\")";
    default: return caseName();
    }
}

nlohmann::json SystemError::toJson() const {
    nlohmann::json payload = nlohmann::json::object();
    switch (m_kind) {
    case Kind::refused: payload["_0"] = m_refusal->toJson(); break;
    case Kind::posix:
        payload["_0"] = std::string(rawValue(m_step));
        payload["_1"] = m_errorNumber;
        break;
    case Kind::system: payload["_0"] = m_text; break;
    default: break;
    }
    return nlohmann::json{{caseName(), payload}};
}

SystemError SystemError::fromJson(const nlohmann::json& json) {
    const DecodedCase decoded = decodeCase(json, {kCaseNames[0], kCaseNames[1], kCaseNames[2], kCaseNames[3],
                                                  kCaseNames[4], kCaseNames[5], kCaseNames[6], kCaseNames[7],
                                                  kCaseNames[8]});
    std::size_t index = 0;
    while (kCaseNames[index] != decoded.name) ++index;
    const auto kind = static_cast<Kind>(index);
    const nlohmann::json& payload = *decoded.payload;
    switch (kind) {
    case Kind::refused: return refused(Refusal::fromJson(payloadValue(payload, "_0")));
    case Kind::posix: {
        const std::string raw = payloadText(payload, "_0");
        const std::optional<Step> step = stepFromRawValue(raw);
        if (!step) throw DecodingError("Cannot initialize Step from invalid String value " + raw);
        return posix(*step, payloadInt32(payload, "_1"));
    }
    case Kind::system: return system(payloadText(payload, "_0"));
    default: return SystemError(kind);
    }
}

std::string SystemError::wire() const {
    try {
        // Repairing invalid UTF-8 mirrors the peer's encoder, whose texts are always valid.
        return escapeSlashes(toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    } catch (const std::exception&) {
        return technicalDescription();
    }
}

std::string SystemError::explanation(std::string_view fromWire) {
    try {
        return fromJson(nlohmann::json::parse(fromWire)).explanation();
    } catch (const std::exception&) {
        return std::string(fromWire);
    }
}

} // namespace velmora
