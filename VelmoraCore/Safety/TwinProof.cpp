/*
 * Rereads both files of a pair, the kept one first, so that when it fails the copy is not hashed
 * at all.
 */
#include "Safety/TwinProof.h"

#include "Platform/DatalessPolicy.h"
#include "Support/Unicode.h"
#include "Files/FileHash.h"

namespace velmora {
namespace {

// A file that cannot be hashed counts as not holding the content.
bool holds(const std::string& path, const FileIdentity& identity, const std::string& hash) {
    const NoDatalessDownloads noDownloads;
    const auto result = fileHash(path, std::nullopt);
    return result && result->identity == identity && result->digest == hash;
}

} // namespace

bool TwinProof::verify(const std::string& path, const FileIdentity& identity) const {
    if (identity == keepIdentity) return false;
    if (normalized(keep) == normalized(path)) return false;
    return holds(keep, keepIdentity, hash) && holds(path, identity, hash);
}

} // namespace velmora
