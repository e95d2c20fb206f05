import QtQuick

ShotPage { tab: 3 }
