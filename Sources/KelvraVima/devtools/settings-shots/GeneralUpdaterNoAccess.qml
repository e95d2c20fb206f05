import QtQuick

ShotPage { tab: 0; updater: true; access: false }
