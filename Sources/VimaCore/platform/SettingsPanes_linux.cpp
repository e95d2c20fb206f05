#include "platform/SettingsPanes.h"

namespace SettingsPanes {

// No desktop here knows the Mac's settings panes.
bool available() { return false; }

}  // namespace SettingsPanes
