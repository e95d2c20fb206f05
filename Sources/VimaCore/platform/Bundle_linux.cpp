/*
 * Gives the resource folder as the VIMA_RESOURCE_DIR macro names it.
 */
#include "platform/Bundle.h"

namespace Bundle {

std::filesystem::path resourceDirectory() { return VIMA_RESOURCE_DIR; }

}  // namespace Bundle
