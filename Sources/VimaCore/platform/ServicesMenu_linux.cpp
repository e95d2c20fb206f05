#include "platform/ServicesMenu.h"

namespace ServicesMenu {

// The desktops here let a file manager's action start a program with the
// file's path; none has a menu that other programs add their services to.
bool available() { return false; }

}  // namespace ServicesMenu
