// ImmutableFlag.h: the file system's immutable attribute for one scope.
//
// Sets the attribute on `path` (not following a final link) and always
// clears it again; isSet() is false where the caller is not root or the
// file system keeps no such attribute.
#pragma once

#include <string>

namespace velmora::test {

class ImmutableFlag {
public:
    explicit ImmutableFlag(const std::string& path);
    ImmutableFlag(const ImmutableFlag&) = delete;
    ImmutableFlag& operator=(const ImmutableFlag&) = delete;
    ~ImmutableFlag();
    [[nodiscard]] bool isSet() const { return m_set; }

private:
    std::string m_path;
    bool m_set;
};

} // namespace velmora::test
