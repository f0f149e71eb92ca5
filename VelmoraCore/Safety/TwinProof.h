// TwinProof.h: the proof that removing a duplicate leaves its twin in place.
//
// A proof names the copy that stays (its path and identity when the proof
// was made) and the SHA-256 of the content the group shares. verify() is the
// engine's last test before it moves a copy: true only when the copy is not
// the kept file (by identity or by normalised path) and both files, hashed
// whole, still have the proof's content and their planned identities.
#pragma once

#include "Platform/FileIdentity.h"

#include <string>

namespace velmora {

struct TwinProof {
    std::string keep;
    FileIdentity keepIdentity;
    std::string hash;

    // `path` is the copy to remove, `identity` what the plan recorded for it.
    [[nodiscard]] bool verify(const std::string& path, const FileIdentity& identity) const;

    friend bool operator==(const TwinProof&, const TwinProof&) = default;
};

} // namespace velmora
