#include "Controls/HomeRelative.h"

#include <string_view>

namespace velmora {

QString homeRelative(const std::string& path, const std::string& home) {
    std::string_view prefix = home;
    while (prefix.size() > 1 && prefix.back() == '/') prefix.remove_suffix(1);
    // A home of "/" would turn every path into "~…"; it stands for nothing useful.
    if (prefix.empty() || prefix == "/" || !std::string_view(path).starts_with(prefix))
        return QString::fromStdString(path);
    const std::string_view rest = std::string_view(path).substr(prefix.size());
    if (!rest.empty() && rest.front() != '/') return QString::fromStdString(path);
    return QStringLiteral("~") + QString::fromUtf8(rest.data(), static_cast<qsizetype>(rest.size()));
}

} // namespace velmora
