import QtQuick

ShotPage { tab: 0 }
