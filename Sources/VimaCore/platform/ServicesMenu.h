#pragma once

// The Services menu that the file manager shows on a selected item, through
// which another program's action reaches this one ("Uninstall with Kelvra
// Vima" on an application).
namespace ServicesMenu {

// Whether this system's file manager has such a menu. A Mac's has;
// elsewhere an application is handed over by starting the program with
// "--uninstall PATH", and the settings say that instead.
bool available();

}  // namespace ServicesMenu
