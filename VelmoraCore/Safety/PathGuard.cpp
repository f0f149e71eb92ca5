#include "Safety/PathGuard.h"

#include "Platform/FileStatus.h"
#include "Platform/KernelPath.h"
#include "Support/Unicode.h"
#include "Platform/UniqueFd.h"
#include "Files/DirectoryTree.h"
#include "Safety/ProtectedPlaces.h"
#include "Support/PathText.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace velmora {
namespace {

// A folder reached with links followed; nothing when it cannot be opened.
UniqueFd openFolder(const std::string& path) {
    if (path.find('\0') != std::string::npos) return UniqueFd{};
    return UniqueFd{::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
}

// The kernel's path of a folder reached with links followed; nothing when
// it cannot be opened.
std::optional<std::string> kernelPathOfFolder(const std::string& path) {
    const UniqueFd folder = openFolder(path);
    if (!folder) return std::nullopt;
    return realPath(folder.get());
}

std::string canonicalFolder(std::string path) {
    if (auto kernelPath = kernelPathOfFolder(path)) return *kernelPath;
    return path;
}

bool hasDotComponent(const std::vector<std::string>& parts) {
    for (const std::string& part : parts)
        if (part == "." || part == "..") return true;
    return false;
}

// A name the system calls would read differently (a NUL byte ends it) or
// that is no UTF-8 can be neither journalled nor put back as it was.
bool isFaithfulText(std::string_view path) {
    return path.find('\0') == std::string_view::npos && isValidUtf8(path);
}

// The ancestors from the parent upwards to the topmost component; "/" itself is not one.
std::vector<std::string> ancestors(const std::vector<std::string>& parts) {
    std::vector<std::string> result;
    if (parts.size() < 2) return result;
    result.reserve(parts.size() - 1);
    std::string prefix;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        prefix += '/';
        prefix += parts[i];
        result.push_back(prefix);
    }
    std::ranges::reverse(result);
    return result;
}

} // namespace

PathGuard::PathGuard(std::string home, std::string applicationsDir, std::vector<std::string> exclusions)
    : m_home(canonicalFolder(std::move(home))),
      m_exclusions(std::move(exclusions)),
      m_appSupport(m_home + "/Library/Application Support/Velmora"),
      m_applicationsDir(canonicalFolder(std::move(applicationsDir))) {
    m_homeParts = pathComponents(normalized(m_home));
    auto place = [this](std::string text) {
        std::vector<std::string> parts = pathComponents(normalized(text));
        const bool underHome = parts.size() >= m_homeParts.size() &&
                               std::equal(m_homeParts.begin(), m_homeParts.end(), parts.begin());
        return Place{std::move(text), std::move(parts), underHome};
    };
    for (const std::string& entry : protectedPlaces::protectedSystem()) m_protected.push_back(place(entry));
    for (const std::string& entry : protectedPlaces::protectedHome()) m_protected.push_back(place(m_home + "/" + entry));
    for (const std::string& entry : m_exclusions) m_excluded.push_back(place(entry));
    for (const std::string& folder : protectedPlaces::appLibraryFolders())
        m_appFolders.push_back(place(m_home + "/" + folder));
    for (const std::string& zone : protectedPlaces::zoneNames()) m_zones.push_back(place(m_home + "/" + zone));
    m_zones.push_back(place(m_applicationsDir));
}

std::expected<ApprovedPath, Refusal> PathGuard::check(const std::string& path) const {
    // Taken anew for each path: a protected place may have been replaced since the last.
    Scope fresh = scope();
    return check(path, fresh);
}

PathGuard::Scope PathGuard::scope() const { return Scope(identityNames(), ::getuid()); }

PathGuard::Scope::Scope(const Scope& other)
    : m_names(other.m_names),
      m_user(other.m_user),
      m_home(other.m_home),
      m_kernelPaths(other.m_kernelPaths),
      m_folders(other.m_folders),
      m_ancestries(other.m_ancestries) {}

std::optional<FileInfo> PathGuard::lookUp(int folderFd, const std::string& name, const std::string& path) const {
    if (m_lookup) return m_lookup(path);
    return fileInfo(folderFd, name);
}

std::optional<FileInfo> PathGuard::lookUp(Scope& scope, const std::string& folder, const std::string& name,
                                          const std::string& path, std::optional<HeldLook>* held) const {
    if (m_lookup) return m_lookup(path);
    if (!scope.m_heldFd || scope.m_heldFolder != folder) {
        // Opened by its kernel path, it is the folder the path names now, as
        // a look by the full path would reach it.
        scope.m_heldFd = openFolder(folder);
        scope.m_heldFolder = scope.m_heldFd ? folder : std::string();
        if (!scope.m_heldFd) return fileInfo(path);
    }
    if (!held) return fileInfo(scope.m_heldFd.get(), name);
    // What a look by name shows, but for a generation, which is read through the hold.
    const auto shown = entryStatus(scope.m_heldFd.get(), name);
    if (!shown) return std::nullopt;
    if (shown->info.born || !(shown->isRegular || shown->info.isDirectory)) return shown->info;
    auto look = holdAndLook(scope.m_heldFd.get(), name, *shown);
    if (!look) return std::nullopt;
    FileInfo info = look->info;
    *held = std::move(look);
    return info;
}

std::expected<ApprovedPath, Refusal> PathGuard::check(const std::string& path, Scope& scope) const {
    return checkEntry(path, scope, nullptr);
}

std::expected<ApprovedPath, Refusal> PathGuard::check(const std::string& path, Scope& scope,
                                                      std::optional<HeldLook>& held) const {
    held.reset();
    auto approved = checkEntry(path, scope, &held);
    if (!approved) held.reset();
    return approved;
}

std::expected<ApprovedPath, Refusal> PathGuard::checkEntry(const std::string& path, Scope& scope,
                                                           std::optional<HeldLook>* held) const {
    if (!path.starts_with('/')) return std::unexpected(Refusal::notAbsolute());
    const std::vector<std::string> parts = pathComponents(path);
    if (parts.empty() || hasDotComponent(parts) || hasControlCharacters(path) || !isValidUtf8(path))
        return std::unexpected(Refusal::suspiciousPath());

    // The parent may be reached through links; the kernel says where it is.
    const std::string parentText = parentPath(path);
    auto known = scope.m_kernelPaths.find(parentText);
    if (known == scope.m_kernelPaths.end()) {
        UniqueFd folder = openFolder(parentText);
        std::optional<std::string> kernelPath = folder ? realPath(folder.get()) : std::nullopt;
        // The folder just opened is the one its items are looked up in.
        if (kernelPath) {
            scope.m_heldFolder = *kernelPath;
            scope.m_heldFd = std::move(folder);
        }
        known = scope.m_kernelPaths.emplace(parentText, std::move(kernelPath)).first;
    }
    if (!known->second) return std::unexpected(Refusal::missing());
    const std::string resolved = (*known->second == "/" ? std::string() : *known->second) + "/" + parts.back();
    if (!isValidUtf8(resolved)) return std::unexpected(Refusal::suspiciousPath());

    // The item itself is never followed: a link is examined, and moved, as the link.
    const auto info = lookUp(scope, *known->second, parts.back(), resolved, held);
    if (!info) return std::unexpected(Refusal::missing());

    // The given text is held to the protected places even where it resolves
    // elsewhere; the zones are its own only when it is the resolved path.
    const bool asResolved = path == resolved;
    if (auto refusal = protectionRefusal(path, asResolved || canonicallyEqual(path, resolved)))
        return std::unexpected(*refusal);
    if (!asResolved) {
        if (auto refusal = protectionRefusal(resolved, true)) return std::unexpected(*refusal);
    }
    if (auto refusal = identityRefusal(resolved, *info, scope)) return std::unexpected(*refusal);
    if (info->isDataless) return std::unexpected(Refusal::cloudOnly());

    if (!scope.m_home) scope.m_home = lookUp(AT_FDCWD, m_home, m_home);
    const auto& homeInfo = scope.m_home;
    if (!homeInfo || homeInfo->identity.device != info->identity.device)
        return std::unexpected(Refusal::otherVolume());
    if (info->owner != scope.m_user) return std::unexpected(Refusal::otherOwner());
    if (info->isDirectory && !info->isSymlink && containsDataless(resolved))
        return std::unexpected(Refusal::containsCloudFiles());

    return ApprovedPath{resolved, FileIdentity{homeInfo->identity.device, info->identity.inode}, info->isDirectory,
                        markOf(*info), info->allocatedBytes, info->links};
}

std::optional<Refusal> PathGuard::destinationRefusal(const std::string& path) const {
    if (!path.starts_with('/')) return Refusal::notAbsolute();
    const std::vector<std::string> parts = pathComponents(path);
    if (parts.empty() || hasDotComponent(parts) || !isFaithfulText(path)) return Refusal::suspiciousPath();
    if (auto refusal = protectionRefusal(path, true)) return refusal;

    for (const std::string& ancestor : ancestors(parts)) {
        if (!fileInfo(ancestor)) continue;
        // The nearest existing folder must be reached under its own name,
        // not through a link or another spelling of the way there.
        const auto kernelPath = kernelPathOfFolder(ancestor);
        if (!kernelPath || normalized(*kernelPath) != normalized(ancestor)) return Refusal::suspiciousPath();
        return std::nullopt;
    }
    return Refusal::missing();
}

PathGuard::IdentityNames PathGuard::identityNames() const {
    IdentityNames names;
    for (const Place& place : m_protected)
        if (auto status = statFollowing(place.text)) names[status->identity] = place.text;
    for (const std::string& entry : m_exclusions)
        if (auto status = statFollowing(entry)) names[status->identity] = entry;
    return names;
}

std::optional<Refusal> PathGuard::identityRefusal(const std::string& path, const FileInfo& info) const {
    Scope fresh = scope();
    return identityRefusal(path, info, fresh);
}

std::optional<Refusal> PathGuard::identityRefusal(const std::string& path, const FileInfo& info,
                                                  Scope& scope) const {
    const IdentityNames& protectedNames = scope.m_names;
    if (!info.isSymlink) {
        if (auto hit = protectedNames.find(info.identity); hit != protectedNames.end())
            return Refusal::protectedBy(hit->second);
    }
    const std::string parent = parentPath(path);
    if (const auto answered = scope.m_ancestries.find(parent); answered != scope.m_ancestries.end())
        return answered->second;
    std::optional<Refusal> refusal;
    for (const std::string& ancestor : ancestors(pathComponents(path))) {
        auto known = scope.m_folders.find(ancestor);
        if (known == scope.m_folders.end()) {
            const auto status = fileInfo(ancestor);
            known = scope.m_folders.emplace(ancestor, status ? std::optional(status->identity) : std::nullopt).first;
        }
        if (!known->second) continue;
        if (auto hit = protectedNames.find(*known->second); hit != protectedNames.end()) {
            refusal = Refusal::protectedBy(hit->second);
            break;
        }
    }
    scope.m_ancestries.emplace(parent, refusal);
    return refusal;
}

bool PathGuard::isProtected(const FileInfo& info) const { return isProtected(info, ownIdentities()); }

bool PathGuard::isProtected(const FileInfo& info, const std::unordered_set<FileIdentity>& own) const {
    return !info.isSymlink && own.contains(info.identity);
}

std::unordered_set<FileIdentity> PathGuard::ownIdentities() const {
    std::unordered_set<FileIdentity> own;
    for (const Place& place : m_protected)
        if (auto status = fileInfo(place.text)) own.insert(status->identity);
    for (const std::string& entry : m_exclusions)
        if (auto status = fileInfo(entry)) own.insert(status->identity);
    return own;
}

bool PathGuard::containsDataless(const std::string& folder) const {
    // Folders are listed and entered through descriptors, never by path
    // text, so a link swapped in mid-walk cannot lead elsewhere; each entry is
    // examined with the lookup. The walk crosses volumes on purpose.
    struct Pending {
        std::shared_ptr<const UniqueFd> parent;  // empty for the start
        std::string name;
        std::string path;
    };
    std::vector<Pending> stack{{nullptr, folder, folder}};
    while (!stack.empty()) {
        const Pending current = std::move(stack.back());
        stack.pop_back();
        UniqueFd fd = current.parent ? openChildDirectory(current.parent->get(), current.name)
                                     : openDirectory(current.path);
        const auto names = fd ? directoryEntries(fd.get()) : std::nullopt;
        if (!names) continue;  // an unlistable folder counts as empty
        const auto shared = std::make_shared<const UniqueFd>(std::move(fd));
        for (const std::string& name : *names) {
            std::string child = current.path + "/" + name;
            const auto info = lookUp(shared->get(), name, child);
            if (!info) continue;
            if (info->isDataless) return true;
            if (info->isDirectory && !info->isSymlink) stack.push_back({shared, name, std::move(child)});
        }
    }
    return false;
}

bool hasControlCharacters(std::string_view text) {
    // In UTF-8 these bytes only ever stand for themselves.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

} // namespace velmora
