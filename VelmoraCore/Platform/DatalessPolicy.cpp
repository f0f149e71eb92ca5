#include "Platform/DatalessPolicy.h"

namespace velmora {

// Linux files always hold their data locally: there is no download to forbid.
NoDatalessDownloads::NoDatalessDownloads() = default;
NoDatalessDownloads::~NoDatalessDownloads() = default;

} // namespace velmora
