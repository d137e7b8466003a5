#include "app/Host.h"

namespace host {

void setPlatformOptions(const Options&, bool) {}

} // namespace host
