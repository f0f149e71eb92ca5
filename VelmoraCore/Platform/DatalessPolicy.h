// DatalessPolicy.h: the thread's policy against downloading cloud-only files.
//
// While a NoDatalessDownloads object lives, reads on this thread must fail on
// a cloud-only (dataless) file rather than fetch it; the previous policy is
// put back when it ends. Every hash and tree walk runs inside one. Linux has
// no cloud-only files, so on this platform the scope changes nothing.
#pragma once

namespace velmora {

class NoDatalessDownloads {
public:
    NoDatalessDownloads();
    ~NoDatalessDownloads();
    NoDatalessDownloads(const NoDatalessDownloads&) = delete;
    NoDatalessDownloads& operator=(const NoDatalessDownloads&) = delete;
};

} // namespace velmora
