// ServiceError.h: why a call to the privileged helper failed.
//
// `text` is the Czech sentence shown in the error banner. `connection` is
// true only when no reply came back (the connection itself failed); only
// such a failure is worth a second attempt.
#pragma once

#include <QString>

namespace velmora {

struct ServiceError {
    QString text;
    bool connection = false;

    friend bool operator==(const ServiceError&, const ServiceError&) = default;
};

} // namespace velmora
