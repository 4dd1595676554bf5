#include "service/ServiceRoutes.h"

#include <httplib.h>

namespace wobble::service {

void MountRoutes(httplib::Server&, const ServiceOptions&) {}

}  // namespace wobble::service
