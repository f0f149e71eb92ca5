// PathGuard.h: the gate every user path passes before anything acts on it.
//
// check() answers with an ApprovedPath (canonical path, identity, kind) or a
// Refusal. It never throws and never changes the disk. The tree can change
// between check() and the act, so the engine checks again just before acting.
//
// Two layers decide: the text rules (protected places, the never-delete
// list, protected package types, Apple's own data, the allowed zones), which
// look only at the path text, and the disk rules (the item and its parent
// exist, the parent is resolved by the kernel, no protected place is reached
// under another name, nothing is cloud-only, the item is on the home's volume
// and belongs to this user). A path that is not valid UTF-8 is refused: it
// could be neither journalled nor put back faithfully.
#pragma once

#include "Safety/ApprovedPath.h"
#include "Platform/FileInfo.h"
#include "Platform/HeldEntry.h"
#include "Platform/UniqueFd.h"
#include "Safety/Refusal.h"

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velmora {

class PathGuard {
public:
    using Lookup = std::function<std::optional<FileInfo>(const std::string&)>;

    // Home and applications folder are made canonical by the kernel (links
    // followed); one that cannot be opened is kept as given.
    PathGuard(std::string home, std::string applicationsDir, std::vector<std::string> exclusions);

    // The protected places and never-delete entries by identity (links
    // followed), each with its text: what the identity rules compare with.
    using IdentityNames = std::unordered_map<FileIdentity, std::string>;

    // What one operation that checks many paths reads only once: the
    // protected identities at its start, and the home's identity, each
    // folder's kernel path and each ancestor's identity as first read (and so
    // what a folder's ancestry answers, once for all the items in it).
    // The item itself is read anew by every check, through the descriptor
    // of the folder it lies in, which the scope holds until a check in
    // another folder (so a caller checks one folder's items together).
    // Such an operation must not change the folders it has checked
    // through: a move changes only the items, never a folder that holds a
    // later one. A scope serves one thread; a copy, for another thread of
    // the same operation, takes what was read so far and holds no folder.
    class Scope {
    public:
        Scope(const Scope& other);
        Scope(Scope&&) noexcept = default;
        Scope& operator=(const Scope&) = delete;
        Scope& operator=(Scope&&) noexcept = default;
        ~Scope() = default;

    private:
        friend class PathGuard;
        Scope(IdentityNames names, unsigned user) : m_names(std::move(names)), m_user(user) {}

        IdentityNames m_names;
        unsigned m_user;
        std::optional<FileInfo> m_home;
        std::unordered_map<std::string, std::optional<std::string>> m_kernelPaths;
        std::unordered_map<std::string, std::optional<FileIdentity>> m_folders;
        // For each folder an item was checked in, what its own identity and its ancestors' answered.
        std::unordered_map<std::string, std::optional<Refusal>> m_ancestries;
        // The folder last checked in, by its kernel path, and its descriptor.
        std::string m_heldFolder;
        UniqueFd m_heldFd;
    };

    [[nodiscard]] std::expected<ApprovedPath, Refusal> check(const std::string& path) const;
    // The same check with what the operation's scope has read already.
    [[nodiscard]] std::expected<ApprovedPath, Refusal> check(const std::string& path, Scope& scope) const;
    // The same check, which keeps hold of an entry known by its generation
    // rather than its birth: `held` takes the descriptor that generation was
    // read through (Platform/HeldEntry.h), so the act that follows proves
    // the same entry without reading it again. Left empty for any other
    // entry, and where the check looked the entry up by its full path.
    [[nodiscard]] std::expected<ApprovedPath, Refusal> check(const std::string& path, Scope& scope,
                                                             std::optional<HeldLook>& held) const;
    [[nodiscard]] IdentityNames identityNames() const;
    // A scope for one operation, with the protected identities taken now.
    [[nodiscard]] Scope scope() const;

    // Empty when an item may be put back at `path`.
    [[nodiscard]] std::optional<Refusal> destinationRefusal(const std::string& path) const;

    // The text rules with the zones, without touching the disk: for greying out.
    [[nodiscard]] std::optional<Refusal> quickRefusal(const std::string& path) const;

    // The text rules: protected places, never-delete entries, package types,
    // Apple's data and, when `zones` is set, the allowed zones.
    [[nodiscard]] std::optional<Refusal> protectionRefusal(const std::string& path, bool zones) const;

    // A protected place or never-delete entry reached under another name: the
    // item itself (unless a link) or one of its ancestors has its identity.
    [[nodiscard]] std::optional<Refusal> identityRefusal(const std::string& path, const FileInfo& info) const;

    // Whether the entry is itself a protected place or never-delete entry
    // (compared without following links; a link is never protected).
    [[nodiscard]] bool isProtected(const FileInfo& info) const;
    // The same test against identities taken by ownIdentities(), once for
    // an operation that tests many entries.
    [[nodiscard]] bool isProtected(const FileInfo& info, const std::unordered_set<FileIdentity>& own) const;
    // The protected places' and never-delete entries' own identities (links not followed).
    [[nodiscard]] std::unordered_set<FileIdentity> ownIdentities() const;

    // Whether a cloud-only entry lies anywhere below the folder.
    [[nodiscard]] bool containsDataless(const std::string& folder) const;

    // The protected system places, then the protected home places under the
    // canonical home: what the app shows as its protected places, in order.
    [[nodiscard]] std::vector<std::string> protectedPaths() const;

    [[nodiscard]] static const std::vector<std::string>& zoneNames();
    [[nodiscard]] static const std::vector<std::string>& protectedHome();
    [[nodiscard]] static const std::vector<std::string>& protectedSystem();

    [[nodiscard]] const std::string& home() const { return m_home; }
    [[nodiscard]] const std::vector<std::string>& exclusions() const { return m_exclusions; }
    [[nodiscard]] const std::string& appSupport() const { return m_appSupport; }
    [[nodiscard]] const std::string& applicationsDir() const { return m_applicationsDir; }

    // Tests replace how the guard examines a path by its full text. By
    // default each entry is examined without following it, relative to the
    // descriptor of a folder already open where there is one.
    void setLookup(Lookup lookup) { m_lookup = std::move(lookup); }

private:
    // The entry `name` of the open folder `folderFd`, whose full path is `path`.
    [[nodiscard]] std::optional<FileInfo> lookUp(int folderFd, const std::string& name, const std::string& path) const;
    // The entry `name` of the folder whose kernel path is `folder`, through
    // the folder the scope holds, opened now when it holds another; held
    // into `held`, when given, as check() with a hold keeps it.
    [[nodiscard]] std::optional<FileInfo> lookUp(Scope& scope, const std::string& folder, const std::string& name,
                                                 const std::string& path, std::optional<HeldLook>* held) const;
    [[nodiscard]] std::expected<ApprovedPath, Refusal> checkEntry(const std::string& path, Scope& scope,
                                                                  std::optional<HeldLook>* held) const;
    [[nodiscard]] std::optional<Refusal> identityRefusal(const std::string& path, const FileInfo& info,
                                                         Scope& scope) const;

    // A place with its text as shown and its normalised components, worked
    // out once so that each test normalises only the path under test.
    struct Place {
        std::string text;
        std::vector<std::string> parts;
        // Its parts begin with the home's: a path inside the home need not
        // compare those again.
        bool underHome = false;
    };

    std::string m_home;
    std::vector<std::string> m_exclusions;
    std::string m_appSupport;
    std::string m_applicationsDir;
    Lookup m_lookup;

    std::vector<std::string> m_homeParts;
    std::vector<Place> m_protected;
    std::vector<Place> m_excluded;
    std::vector<Place> m_appFolders;
    std::vector<Place> m_zones;
};

// True when any scalar is below U+0020 or is U+007F; C1 controls do not count.
[[nodiscard]] bool hasControlCharacters(std::string_view text);

} // namespace velmora
