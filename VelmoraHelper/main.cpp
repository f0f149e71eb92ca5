// VelmoraHelper: the privileged helper daemon. It takes no arguments and
// reads no environment; HelperMain.h describes its start-up and exit statuses.
#include "Helper/HelperEndpoint.h"
#include "HelperMain.h"
#include "Installation.h"

int main() {
    return velmora::runHelper(velmora::HelperSettings{.storeRoot = "",
                                                      .allowedClient = std::string(velmora::kInstalledApp),
                                                      .helperGroup = std::string(velmora::kHelperGroup)});
}
