#include "Files/FileHash.h"

#include "Platform/FileStatus.h"
#include "Platform/UncachedRead.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <memory>

namespace velmora {
namespace {

constexpr std::int64_t kChunk = 1'048'576;
constexpr std::int64_t kStackChunk = 65'536;

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Set before anything else starts the library (a static initialiser runs
// before main): by default OpenSSL frees every thread's state when the
// process exits, and a hashing pool thread that ends at that moment frees
// its own state a second time, or loses it. The process is ending anyway;
// each thread frees its own state when it ends.
[[maybe_unused]] const bool kHashingLeavesCleanupToThreads =
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

// Looked up once: an implicit lookup by EVP_sha256() on every call costs
// about as much as hashing a small file. Kept for the life of the process.
const EVP_MD* sha256() {
    static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return algorithm;
}

bool sameContentStatus(const struct stat& opening, const struct stat& closing) {
    return opening.st_size == closing.st_size && opening.st_mtim.tv_sec == closing.st_mtim.tv_sec &&
           opening.st_mtim.tv_nsec == closing.st_mtim.tv_nsec;
}

// `fd` as openForReading() gave it. No status call came before the open:
// O_NOFOLLOW refuses a link and a missing entry fails the open, and no Linux
// file is cloud-only.
std::optional<FileHash> hashFile(const UniqueFd& fd, std::optional<std::int64_t> limit,
                                 const std::function<bool()>* cancelled) {
    if (!fd || (limit && *limit < 0)) return std::nullopt;

    struct stat opening {};
    if (::fstat(fd.get(), &opening) != 0 || (opening.st_mode & S_IFMT) != S_IFREG) return std::nullopt;
    UncachedReader reader(fd.get(), opening);

    const std::int64_t chunk = limit ? std::min(*limit, kChunk) : kChunk;
    // Every byte handed to the digest was read first, so the buffer needs no
    // zero fill. A chunk of the duplicate search's first stage lives on the
    // stack: a 64 KiB heap block per file, freed between small allocations
    // that stay, costs the allocator about a microsecond each time.
    std::array<unsigned char, static_cast<std::size_t>(kStackChunk)> onStack;
    std::unique_ptr<unsigned char[]> onHeap;
    unsigned char* const buffer =
        chunk <= kStackChunk ? onStack.data()
                             : (onHeap = std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(chunk))).get();

    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || !sha256() || EVP_DigestInit_ex(context.get(), sha256(), nullptr) != 1) return std::nullopt;

    std::int64_t total = 0;
    while (!limit || total < *limit) {
        if (cancelled && (*cancelled)()) return std::nullopt;
        // A limit above one chunk that is no multiple of it must not be overshot.
        const std::size_t want = static_cast<std::size_t>(limit ? std::min(chunk, *limit - total) : chunk);
        const ssize_t count = reader.read(buffer, want);
        if (count < 0) return std::nullopt;
        if (count == 0) break;
        if (EVP_DigestUpdate(context.get(), buffer, static_cast<std::size_t>(count)) != 1) return std::nullopt;
        total += count;
    }

    struct stat closing {};
    if (::fstat(fd.get(), &closing) != 0 || !sameContentStatus(opening, closing)) return std::nullopt;
    if (!limit && total != opening.st_size) return std::nullopt;

    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size()) return std::nullopt;
    return FileHash{hexDigest(digest), FileIdentity{deviceNumber(opening.st_dev), opening.st_ino}, total};
}

} // namespace

std::optional<FileHash> fileHash(const std::string& path, std::optional<std::int64_t> limit) {
    return hashFile(openForReading(path), limit, nullptr);
}

std::optional<FileHash> fileHash(const std::string& path, std::optional<std::int64_t> size,
                                 const std::function<bool()>& cancelled) {
    return hashFile(openForReading(path), size, cancelled ? &cancelled : nullptr);
}

std::optional<FileHash> fileHash(int folderFd, const std::string& name, std::optional<std::int64_t> size,
                                 const std::function<bool()>& cancelled) {
    return hashFile(openForReading(folderFd, name), size, cancelled ? &cancelled : nullptr);
}

std::string hexDigest(const std::array<std::uint8_t, 32>& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (std::uint8_t byte : digest) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0xF]);
    }
    return text;
}

} // namespace velmora
