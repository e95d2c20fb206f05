import QtQuick

// The Menu tab on a desktop without a tray.
ShotPage { tab: 3; tray: false }
